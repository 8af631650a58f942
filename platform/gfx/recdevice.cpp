/*
 * A driver and device that work in memory and record what is asked of them. RecDriver answers from
 * the RecAdapter it was given and makes RecDevice objects, which keep their back buffer as a pixel
 * array. Each draw is counted and, when records are kept, copied with its vertices, indices,
 * textures and state, so that later changes to the buffers do not alter it. Other calls go into a
 * list with their results, and faults can be set up in advance to make chosen calls fail.
 */
#include "platform/gfx/recdevice.h"

#include <algorithm>
#include <cstring>

namespace tev::gfx {
namespace {

class RecDriver final : public Driver {
public:
    // Holds a reference, so the adapter must outlive the driver. Changes made to the adapter later
    // show in the answers.
    explicit RecDriver(RecAdapter& adapter) : m_adapter(adapter) {}

    Result adapter_identifier(AdapterIdentifier& out) override
    {
        // A failing result leaves out untouched.
        if (succeeded(m_adapter.identifier_result)) {
            out = m_adapter.identifier;
        }
        return m_adapter.identifier_result;
    }
    Result adapter_display_mode(DisplayMode& out) override
    {
        if (succeeded(m_adapter.desktop_result)) {
            out = m_adapter.desktop;
        }
        return m_adapter.desktop_result;
    }
    std::uint32_t adapter_mode_count() override { return static_cast<std::uint32_t>(m_adapter.modes.size()); }
    Result enum_adapter_mode(std::uint32_t index, DisplayMode& out) override
    {
        if (index >= m_adapter.modes.size()) {
            return Result::invalid_call;
        }
        out = m_adapter.modes[index];
        return Result::ok;
    }
    std::unique_ptr<Device> create_device(const PresentParameters& params) override
    {
        if (m_adapter.fail_create_device) {
            return nullptr;
        }
        return RecDevice::create(&m_adapter, params);
    }

private:
    RecAdapter& m_adapter;
};

} // namespace

std::unique_ptr<Driver> create_rec_driver(RecAdapter& adapter)
{
    return std::make_unique<RecDriver>(adapter);
}

// Gives the vertices in drawing order, repeated wherever an index repeats. The record's copy
// starts at min_index, hence the subtraction: with min_index 4, index 6 is slot 2.
std::vector<DeviceVertex> DrawRecord::primitive_vertices() const
{
    if (!indexed) {
        return vertices;
    }
    std::vector<DeviceVertex> out;
    out.reserve(indices.size());
    for (std::uint32_t i : indices) {
        out.push_back(vertices[i - min_index]);
    }
    return out;
}

// Null when a depth buffer is asked for or the back buffer cannot be made. The adapter is told of
// the device after both checks, so a failed attempt changes neither its pointer nor its count.
// That pointer does not own the device.
std::unique_ptr<RecDevice> RecDevice::create(RecAdapter* adapter, const PresentParameters& params)
{
    std::unique_ptr<RecDevice> dev(new RecDevice(adapter));
    if (params.enable_auto_depth_stencil) {
        return nullptr;
    }
    auto bb = dev->make_buffer(params);
    if (!bb) {
        return nullptr;
    }
    dev->start(params, std::move(bb));
    if (adapter) {
        adapter->device = dev.get();
        ++adapter->devices_made;
    }
    return dev;
}

RecDevice::RecDevice(RecAdapter* adapter) : CoreDevice(std::make_shared<DeviceLink>()), m_adapter(adapter) {}

RecDevice::~RecDevice()
{
    // Another device may have taken the adapter's pointer since, so it is cleared only if it still
    // names this one.
    if (m_adapter && m_adapter->device == this) {
        m_adapter->device = nullptr;
    }
}

void RecDevice::lose()
{
    m_coop = Coop::lost;
}

// Moves on from lost alone; in another state the call does nothing.
void RecDevice::make_resettable()
{
    if (m_coop == Coop::lost) {
        m_coop = Coop::not_reset;
    }
}

// Replaces a fault already set for the same call. With times 2, the next two fault() queries for
// it return code and the third returns ok; zero or less sets no failure.
void RecDevice::fail_next(Call call, Result code, int times)
{
    m_faults[call] = Fault{code, times};
}

Result RecDevice::fault(Call call)
{
    auto it = m_faults.find(call);
    if (it == m_faults.end() || it->second.times <= 0) {
        return Result::ok;
    }
    const Result code = it->second.code;
    // The code was copied out above because erasing the entry ends the life of what it refers to.
    if (--it->second.times == 0) {
        m_faults.erase(it);
    }
    return code;
}

void RecDevice::note(Call call, Result r)
{
    if (call == Call::draw) {
        return; // draws are kept in their own list
    }
    m_calls.push_back(RecCall{call, r});
}

// Keeps the storage of old records for draw() to reuse, up to 256 vectors of each kind; the rest
// is freed with the records.
void RecDevice::clear_draws()
{
    constexpr std::size_t kKeep = 256;
    for (DrawRecord& d : m_draws) {
        if (m_spare_vertices.size() < kKeep && d.vertices.capacity() > 0) {
            m_spare_vertices.push_back(std::move(d.vertices));
        }
        if (m_spare_indices.size() < kKeep && d.indices.capacity() > 0) {
            m_spare_indices.push_back(std::move(d.indices));
        }
    }
    m_draws.clear();
}

// Joins the names with spaces and adds the result code to failed calls alone, as in name=code.
std::string RecDevice::call_names() const
{
    std::string out;
    for (const RecCall& c : m_calls) {
        if (!out.empty()) {
            out += ' ';
        }
        out += call_name(c.call);
        if (failed(c.result)) {
            out += '=';
            out += std::to_string(code(c.result));
        }
    }
    return out;
}

bool RecDevice::supports_texture_format(Format format) const
{
    return std::find(m_formats.begin(), m_formats.end(), format) != m_formats.end();
}

std::uint32_t RecDevice::back_buffer_pixel(std::uint32_t x, std::uint32_t y) const
{
    const BackBufferData& bb = *main_buffer();
    if (x >= bb.width || y >= bb.height) {
        return 0;
    }
    return bb.pixels[std::size_t(y) * bb.width + x];
}

// Null for a side of zero or above 16384, or a format without a bit count. An unknown format is
// filled in from the desktop just for a windowed device; full screen must name one. Each buffer
// takes a new serial from the shared link and starts opaque black.
std::shared_ptr<BackBufferData> RecDevice::make_buffer(const PresentParameters& params)
{
    if (params.back_buffer_width == 0 || params.back_buffer_height == 0 || params.back_buffer_width > 16384 ||
        params.back_buffer_height > 16384) {
        return nullptr;
    }
    Format format = params.back_buffer_format;
    if (format == Format::unknown && params.windowed) {
        format = m_adapter ? m_adapter->desktop.format : Format::x8r8g8b8;
    }
    if (format_bits(format) == 0) {
        return nullptr;
    }
    auto bb = std::make_shared<BackBufferData>();
    bb->link = m_link;
    bb->serial = m_link->next_serial++;
    bb->width = params.back_buffer_width;
    bb->height = params.back_buffer_height;
    bb->format = format;
    bb->window = params.device_window;
    bb->pixels.assign(std::size_t(bb->width) * bb->height, 0xFF000000u);
    return bb;
}

std::shared_ptr<BackBufferData> RecDevice::remake_back_buffer(const PresentParameters& params)
{
    return make_buffer(params);
}

std::shared_ptr<BackBufferData> RecDevice::make_chain_buffer(const PresentParameters& params)
{
    return make_buffer(params);
}

// A window asks through its swap effect, full screen through its presentation interval. Without an
// adapter the request alone decides.
bool RecDevice::vertical_sync() const
{
    const PresentParameters& p = params();
    const bool asked = p.windowed ? p.swap_effect == SwapEffect::copy_vsync
                                  : p.full_screen_presentation_interval == present_interval::one;
    return asked && (!m_adapter || m_adapter->vertical_sync);
}

Result RecDevice::show(BackBufferData&)
{
    ++m_present_count;
    return Result::ok;
}

// area is half-open and must already lie within the buffer, since nothing is clipped here.
void RecDevice::fill(BackBufferData& bb, const RectI& area, std::uint32_t argb)
{
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::fill_n(bb.pixels.begin() + std::ptrdiff_t(std::size_t(y) * bb.width + std::size_t(area.left)),
                    area.width(), argb);
    }
}

Result RecDevice::read(BackBufferData& bb, const RectI& area, std::uint32_t* out, std::size_t pitch)
{
    for (std::int32_t y = 0; y < area.height(); ++y) {
        // pitch counts bytes, not pixels, so the row is found through a byte pointer. It may be
        // wider than the area.
        auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) + std::size_t(y) * pitch);
        const std::uint32_t* from = bb.pixels.data() + std::size_t(area.top + y) * bb.width + std::size_t(area.left);
        for (std::int32_t x = 0; x < area.width(); ++x) {
            row[x] = from[x] | 0xFF000000u; // the back buffer keeps no alpha
        }
    }
    return Result::ok;
}

// The counters move even when records are not kept. An indexed draw adds its index count, so
// shared vertices count once per use.
void RecDevice::draw(const DrawCall& call)
{
    ++m_draw_count;
    m_vertex_count += call.indexed ? call.index_count : call.num_vertices;
    if (!m_keep_draws) {
        return;
    }
    DrawRecord rec;
    rec.type = call.type;
    rec.indexed = call.indexed;
    rec.primitive_count = call.primitive_count;
    rec.start_vertex = call.start_vertex;
    rec.min_index = call.min_index;
    rec.num_vertices = call.num_vertices;
    rec.start_index = call.start_index;
    rec.base_vertex = call.base_vertex;

    const BufferData& vb = *stream();
    // Just the range the draw can reach is copied. With base_vertex 100 and min_index 4 it starts
    // at buffer vertex 104, so index 6, vertex 106, lands in slot 2, as primitive_vertices()
    // expects.
    const std::uint32_t first = call.indexed ? call.base_vertex + call.min_index : call.start_vertex;
    if (!m_spare_vertices.empty()) {
        rec.vertices = std::move(m_spare_vertices.back());
        m_spare_vertices.pop_back();
    }
    // A recycled vector keeps its size, so resizing it does not clear what is overwritten anyway.
    rec.vertices.resize(call.num_vertices);
    // Equal strides allow one block copy. Otherwise each vertex is copied from its own start,
    // taking sizeof(DeviceVertex) bytes.
    if (call.stride == sizeof(DeviceVertex)) {
        std::memcpy(rec.vertices.data(), vb.bytes.data() + std::size_t(first) * call.stride,
                    std::size_t(call.num_vertices) * sizeof(DeviceVertex));
    } else {
        for (std::uint32_t i = 0; i < call.num_vertices; ++i) {
            std::memcpy(&rec.vertices[i], vb.bytes.data() + std::size_t(first + i) * call.stride,
                        sizeof(DeviceVertex));
        }
    }
    if (call.indexed) {
        const BufferData& ib = *indices();
        if (!m_spare_indices.empty()) {
            rec.indices = std::move(m_spare_indices.back());
            m_spare_indices.pop_back();
        }
        rec.indices.resize(call.index_count);
        if (ib.index_format == Format::index32) {
            std::memcpy(rec.indices.data(), ib.bytes.data() + std::size_t(call.start_index) * 4,
                        std::size_t(call.index_count) * 4);
        } else {
            // 16-bit indices are widened one at a time so that a record holds one index type;
            // memcpy avoids relying on the alignment of the bytes.
            const std::uint8_t* p = ib.bytes.data() + std::size_t(call.start_index) * 2;
            for (std::uint32_t i = 0; i < call.index_count; ++i) {
                std::uint16_t v;
                std::memcpy(&v, p + std::size_t(i) * 2, 2);
                rec.indices[i] = v;
            }
        }
    }
    rec.render = m_state.render;
    rec.stage = m_state.stage;
    for (int i = 0; i < kStageCount; ++i) {
        if (const auto& t = m_state.textures[i]) {
            // Called for its effect, as the result is dropped, and before the record takes
            // t->pixels.
            t->current_pixels();
            rec.textures[i] = RecTextureImage{t->owner, t->serial, t->format, t->width, t->height, t->pixels};
        }
    }
    rec.world = m_state.world;
    rec.view = m_state.view;
    rec.projection = m_state.projection;
    rec.viewport = m_state.viewport;
    rec.target = target()->serial;
    rec.main_target = target()->main;
    m_draws.push_back(std::move(rec));
}

} // namespace tev::gfx
