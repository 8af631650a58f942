#pragma once

// The recording device for tests: it validates every call as the OpenGL device does, draws
// nothing, and keeps each draw with its states, vertices, indices and the pixels of the bound
// textures. Clears and copies do reach a back-buffer pixel array, so snapshots read back the
// clear colour. It can be told to lose the device, to await a reset, and to fail any call.
//
// Tests own a RecAdapter (the adapter's answers and the device made last) and hand the driver
// out through set_driver_factory:
//     RecAdapter adapter;
//     set_driver_factory([&] { return create_rec_driver(adapter); });
//     ... adapter.device->lose();

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/devicecore.h"

namespace tev::gfx {

class RecDevice;

struct RecAdapter {
    AdapterIdentifier identifier{"rec", "Recording device", 0, 0, 0, 0, 0, 0};
    Result identifier_result = Result::ok;
    DisplayMode desktop{1024, 768, 60, Format::x8r8g8b8};
    Result desktop_result = Result::ok;
    std::vector<DisplayMode> modes{{1024, 768, 60, Format::x8r8g8b8}};
    bool fail_create_device = false;
    // Whether presentation waits for the display when the parameters ask for it.
    bool vertical_sync = true;
    // The device made last while it lives.
    RecDevice* device = nullptr;
    std::uint32_t devices_made = 0;
};

std::unique_ptr<Driver> create_rec_driver(RecAdapter& adapter);

// A texture as a draw saw it.
struct RecTextureImage {
    const Texture* handle = nullptr; // the bound object at the time of the draw
    std::uint64_t serial = 0;        // unique per texture made on the device
    Format format = Format::a8r8g8b8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> pixels;

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return (*pixels)[std::size_t(y) * width + x]; }
};

struct DrawRecord {
    PrimitiveType type = PrimitiveType::triangle_list;
    bool indexed = false;
    std::uint32_t primitive_count = 0;
    std::uint32_t start_vertex = 0;
    std::uint32_t min_index = 0;
    std::uint32_t num_vertices = 0; // vertices drawn, or the indexed vertex range
    std::uint32_t start_index = 0;
    std::uint32_t base_vertex = 0;
    // Not indexed: the vertices drawn, in order. Indexed: the range from base_vertex + min_index.
    std::vector<DeviceVertex> vertices;
    std::vector<std::uint32_t> indices; // indexed: the indices used
    std::array<std::uint32_t, kRenderStateSlots> render{};
    std::array<std::array<std::uint32_t, kStageStateSlots>, kStageCount> stage{};
    std::array<std::optional<RecTextureImage>, kStageCount> textures;
    Matrix4 world;
    Matrix4 view;
    Matrix4 projection;
    Viewport viewport;
    std::uint64_t target = 0; // serial of the back buffer drawn into
    bool main_target = true;

    std::uint32_t render_state(RenderState s) const { return render[static_cast<std::uint32_t>(s)]; }
    std::uint32_t stage_state(int stage_index, StageState s) const
    {
        return stage[stage_index][static_cast<std::uint32_t>(s)];
    }
    // The vertices of the primitives in drawing order, indices resolved.
    std::vector<DeviceVertex> primitive_vertices() const;
};

struct RecCall {
    Call call;
    Result result;
};

class RecDevice final : public CoreDevice {
public:
    static std::unique_ptr<RecDevice> create(RecAdapter* adapter, const PresentParameters& params);
    ~RecDevice() override;

    // Loss: lose() makes test_cooperative_level report device_lost and present fail;
    // make_resettable() moves a lost device on to device_not_reset. fail_next(Call::reset, code)
    // makes resets fail; a failed reset leaves the device awaiting another.
    void lose();
    void make_resettable();
    bool is_lost() const { return m_coop == Coop::lost; }
    bool awaits_reset() const { return m_coop == Coop::not_reset; }
    // The next `times` calls of this kind fail with `code` (render_target and back_buffer give
    // none, creations give none, locks and the rest return the code).
    void fail_next(Call call, Result code = Result::fail, int times = 1);
    void clear_faults() { m_faults.clear(); }
    void set_texture_formats(std::vector<Format> formats) { m_formats = std::move(formats); }
    void set_max_texture_side(std::uint32_t side) { m_max_side = side; }

    const std::vector<DrawRecord>& draws() const { return m_draws; }
    // Forgets the kept draws; their memory serves the next ones.
    void clear_draws();
    // Off: draws are counted but not kept (long runs, benchmarks).
    void set_keep_draws(bool keep) { m_keep_draws = keep; }
    const std::vector<RecCall>& calls() const { return m_calls; }
    void clear_calls() { m_calls.clear(); }
    // The calls' names joined with spaces, failures as "Name=<code>".
    std::string call_names() const;
    std::uint64_t draw_count() const { return m_draw_count; }
    std::uint64_t vertex_count() const { return m_vertex_count; }
    std::uint64_t present_count() const { return m_present_count; }
    std::uint32_t held_default_objects() const { return m_link->default_objects; }
    const PresentParameters& present_parameters() const { return params(); }
    // The main back buffer as clears and copies left it (ARGB).
    std::uint32_t back_buffer_pixel(std::uint32_t x, std::uint32_t y) const;

    std::uint32_t max_texture_side() const override { return m_max_side; }
    bool supports_texture_format(Format format) const override;
    bool vertical_sync() const override;

private:
    explicit RecDevice(RecAdapter* adapter);

    Result fault(Call call) override;
    void note(Call call, Result r) override;
    std::shared_ptr<BackBufferData> remake_back_buffer(const PresentParameters& params) override;
    std::shared_ptr<BackBufferData> make_chain_buffer(const PresentParameters& params) override;
    Result show(BackBufferData& bb) override;
    void fill(BackBufferData& bb, const RectI& area, std::uint32_t argb) override;
    Result read(BackBufferData& bb, const RectI& area, std::uint32_t* out, std::size_t pitch) override;
    void draw(const DrawCall& call) override;
    std::shared_ptr<BackBufferData> make_buffer(const PresentParameters& params);

    struct Fault {
        Result code;
        int times;
    };
    RecAdapter* m_adapter;
    std::map<Call, Fault> m_faults;
    std::vector<Format> m_formats{Format::a8r8g8b8, Format::x8r8g8b8};
    std::uint32_t m_max_side = 8192;
    std::vector<DrawRecord> m_draws;
    std::vector<std::vector<DeviceVertex>> m_spare_vertices;
    std::vector<std::vector<std::uint32_t>> m_spare_indices;
    bool m_keep_draws = true;
    std::vector<RecCall> m_calls;
    std::uint64_t m_draw_count = 0;
    std::uint64_t m_vertex_count = 0;
    std::uint64_t m_present_count = 0;
};

} // namespace tev::gfx
