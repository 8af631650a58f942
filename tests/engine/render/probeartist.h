/*
 * Records what the Artist base asks of its back end, so a test can compare strings and vertex
 * lists instead of pixels. The base writes vertices into a buffer this class owns, and each draw
 * copies the used part into batches before the buffer is written again. The texture, factor and
 * scissor binds are journalled and then passed on to the base version, while blend and addressing
 * binds stop here. frame_ok and lock_ok let a test refuse a frame or a vertex lock.
 */
#pragma once

// An artist whose back end only notes what it is asked: binds and clears in a journal, each batch
// with its vertices. The frame always begins unless the test says otherwise.

#include <string>
#include <vector>

#include "engine/render/artist.h"
#include "engine/render/dxartist.h"
#include "platform/gfx/device.h"

namespace tev::test {

class ProbeArtist : public Artist {
public:
    struct Batch {
        PrimitiveKind kind;
        std::vector<gfx::DeviceVertex> vertices;
    };

    // The buffer gets its full size here and is not resized later, so the pointer handed out by
    // lock_vertices stays valid.
    ProbeArtist() : m_buffer(capacity()) {}

    SharedPtr<Texture> snapshot() override { return {}; }
    Rect<float> screen_rect() override { return screen; }
    void clear_target(const Color&) override { journal.push_back("clear"); }
    u32 pack_color(const Color& c) override { return DXArtist::pack(c); }

    std::vector<std::string> journal;
    std::vector<Batch> batches;
    bool frame_ok = true;
    bool lock_ok = true;
    Rect<float> screen{0, 0, 100, 100};

    // Journal entries other than frame and buffer traffic.
    std::vector<std::string> binds() const
    {
        std::vector<std::string> out;
        // rfind from position 0 can match at the start alone, so this is a prefix test that drops
        // "clear" and "end_frame".
        for (const std::string& e : journal)
            if (e.rfind("bind", 0) == 0)
                out.push_back(e);
        return out;
    }

protected:
    void bind_second_texture(gfx::Texture* h, u32 mode) override
    {
        journal.push_back("bind_second " + std::string(h ? "tex" : "null") + " " + std::to_string(mode));
        Artist::bind_second_texture(h, mode);
    }
    void bind_blend_mode(int mode) override { journal.push_back("bind_blend " + std::to_string(mode)); }
    void bind_texture_addressing(bool wrap) override { journal.push_back(wrap ? "bind_wrap" : "bind_clamp"); }
    void bind_texture(gfx::Texture* h) override
    {
        journal.push_back(h ? "bind_texture tex" : "bind_texture null");
        Artist::bind_texture(h);
    }
    void bind_texture_factor(const Color& c) override
    {
        journal.push_back("bind_factor " + std::to_string(DXArtist::pack(c)));
        Artist::bind_texture_factor(c);
    }
    void bind_scissor(const Rect<float>& r) override
    {
        journal.push_back("bind_scissor");
        Artist::bind_scissor(r);
    }
    bool begin_frame() override { return frame_ok; }
    void end_frame() override { journal.push_back("end_frame"); }
    void draw_batch() override
    {
        batches.push_back({primitive_kind(), std::vector<gfx::DeviceVertex>(m_buffer.begin(), m_buffer.begin() + m_count)});
    }
    void lock_vertices() override
    {
        Artist::lock_vertices();
        // Set after the base call so that this pointer is the one left in place; null plays a
        // failed lock.
        m_vertices = lock_ok ? m_buffer.data() : nullptr;
    }

private:
    std::vector<gfx::DeviceVertex> m_buffer;
};

} // namespace tev::test
