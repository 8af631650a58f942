/*
 * Converts texel positions to normalised coordinates and manages device textures decoded from
 * files or created empty. The texture size is the padded device size and the image size is the
 * part that holds the picture; coordinates are divided by the former, while full placement and
 * clamping use the latter. The create overloads without a device fetch it from the draw service,
 * and all creation ends in take_level, which records the real size. Pixel reads and mixing go
 * through lock and unlock, which must be paired. Creation and write locks advance a counter shared
 * by all textures.
 */
#include "engine/render/texture.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/buffer.h"
#include "engine/base/exception.h"
#include "engine/base/files.h"
#include "engine/base/log.h"
#include "engine/base/rttibase.h"
#include "engine/base/tstream.h"
#include "engine/render/dxdraw.h"
#include "engine/res/reshandledesc.h"
#include "platform/gfx/image.h"

namespace tev {

void register_render_types()
{
    // The alias is bound to the descriptor that the registration returns, so both names lead to
    // the same handle type.
    rtti::ClassDesc<ResHandle<Texture>>* desc = register_res_handle<Texture>();
    rtti::register_type_alias("texture_resh", desc);
}

// Texture ----------------------------------------------------------------------------------------

Vector2<float> Texture::uv_of_point(Vector2<float> p) const
{
    // The size must be non-zero, as nothing here guards the division; Font::load_references tests
    // it before asking for coordinates.
    return {p.x / float(m_width), p.y / float(m_height)};
}

Rect<float> Texture::uv_of_rect(const Rect<int>& r) const
{
    const float w = float(m_width);
    const float h = float(m_height);
    return {float(r.x) / w, float(r.y) / h, float(r.width) / w, float(r.height) / h};
}

void Texture::uv_rect(Rect<float>& uv, Vector2<float> size, ArtTexturePlacement placement, Vector2<int> begin,
                      Vector2<int> extent) const
{
    const float w = float(m_width);
    const float h = float(m_height);
    switch (placement) {
    case atp_texel: uv = {float(begin.x) / w, float(begin.y) / h, size.x / w, size.y / h}; break;
    // Stops at the image edge so the padding is not drawn: a 200 by 100 image in a 256 by 128
    // texture gives a span of 0.78125 both ways.
    case atp_full: uv = {0.0f, 0.0f, float(m_image_width) / w, float(m_image_height) / h}; break;
    case atp_stretch: uv = {float(begin.x) / w, float(begin.y) / h, float(extent.x) / w, float(extent.y) / h}; break;
    case atp_tile:
        // The span counts repeats instead of texels: a drawn width of 300 with an extent of 100
        // gives 3. Both extent values must be non-zero.
        uv = {float(begin.x) / w, float(begin.y) / h, size.x / float(extent.x), size.y / float(extent.y)};
        break;
    default: break;
    }
}

Vector2<float> Texture::uv_clamped(Vector2<int> area, Vector2<int> offset, Vector2<float> p) const
{
    const float iw = float(m_image_width);
    const float ih = float(m_image_height);
    // Scales from area to image before shifting: p.x 100 in an area 400 wide, over an image 200
    // wide with offset 10, lands on texel 60. The area sides must be non-zero.
    float x = p.x * iw / float(area.x) + float(offset.x);
    float y = p.y * ih / float(area.y) + float(offset.y);
    if (x > iw)
        x = iw;
    if (x < 0.0f)
        x = 0.0f;
    if (y > ih)
        y = ih;
    if (y < 0.0f)
        y = 0.0f;
    return uv_of_point({x, y});
}

// DXTexture --------------------------------------------------------------------------------------

namespace {

constexpr u32 k_opaque_black = 0xFF000000u;

TStream& dxtex_log() { return Log::get("dxtex"); }

void lock_failed() { log_error("DXTexture::lock failed.", __FILE__, __LINE__); }
void unlock_failed() { log_error("DXTexture::unlock failed.", __FILE__, __LINE__); }

// File and line come from the caller so that the log points at the check that failed, not at this
// helper.
[[noreturn]] void mix_error(const char* text, const char* file, int line)
{
    const std::string message = std::string("Texture mix error: ") + text;
    log_error(message, file, line);
    throw Exception(message);
}

gfx::Device* service_device()
{
    DXDraw* draw = DXDraw::instance();
    return draw ? draw->device() : nullptr;
}

} // namespace

DXTexture::~DXTexture() = default;

gfx::Format DXTexture::requested_format() const
{
    // Bits above the low four are ignored, so a request of 0x1F counts as 15. With unknown,
    // take_level accepts whatever format the device gave without logging.
    switch (m_request & 0xF) {
    case 7:
    case 8: return gfx::Format::x8r8g8b8;
    case 15: return gfx::Format::a8r8g8b8;
    default: return gfx::Format::unknown;
    }
}

void DXTexture::release() { m_texture.reset(); }

// Needs m_texture to be set. A format other than the one asked for is logged but the texture is
// kept, so success here does not promise the requested format.
bool DXTexture::take_level(gfx::Format asked)
{
    note_pixel_change();
    const gfx::SurfaceDesc desc = m_texture->level_desc();
    if (asked != gfx::Format::unknown && desc.format != asked)
        dxtex_log() << static_cast<unsigned>(asked) << " - " << static_cast<unsigned>(desc.format) << t_io::endl;
    m_width = i32(desc.width);
    m_height = i32(desc.height);
    return true;
}

bool DXTexture::create_from_file(Buffer& buffer, std::string* error)
{
    gfx::Device* device = service_device();
    if (!device) {
        // Failed creation drops the former texture too, so an old picture is never taken for the
        // new one. The recorded sizes keep their earlier values.
        m_texture.reset();
        if (error)
            *error = "no draw device";
        return false;
    }
    return create_from_file(*device, buffer, error);
}

bool DXTexture::create_from_file(gfx::Device& device, Buffer& buffer, std::string* error)
{
    const u32 size = buffer.size();
    // Checked before the block is allocated, so an oversized file costs no memory.
    if (size > k_max_file_size) {
        m_texture.reset();
        if (error)
            *error = "file too large";
        return false;
    }
    std::vector<u8> block(size);
    // Reading starts at the beginning wherever the buffer's position was, and moves that position.
    // A short read trims the block, so the decoder does not see the zero-filled rest.
    buffer.seek(0, SO_BEGIN);
    const u32 got = size ? buffer.read(block.data(), size) : 0;
    block.resize(got);
    return create_from_memory(device, block.data(), block.size(), error);
}

bool DXTexture::create_from_memory(gfx::Device& device, const void* data, std::size_t size, std::string* error)
{
    const gfx::Format asked = requested_format();
    gfx::SourceInfo info;
    m_texture = gfx::create_texture_from_memory(device, data, size, asked, &info, error);
    if (!m_texture)
        return false;
    take_level(asked);
    // The source size is kept apart from the padded one set by take_level: a 200 by 100 file gives
    // an image of 200 by 100 in a texture of 256 by 128.
    m_image_width = i32(info.width);
    m_image_height = i32(info.height);
    return true;
}

bool DXTexture::create_empty(Vector2<int> size, gfx::Format format)
{
    gfx::Device* device = service_device();
    if (!device) {
        m_texture.reset();
        return false;
    }
    return create_empty(*device, size, format);
}

bool DXTexture::create_empty(gfx::Device& device, Vector2<int> size, gfx::Format format)
{
    // An 800 by 600 request makes a 1024 by 1024 texture whose image size stays 800 by 600. Zero
    // or negative sides are refused before the unsigned conversion below.
    const Vector2<int> side = next_pow2(size);
    if (side.x <= 0 || side.y <= 0) {
        m_texture.reset();
        return false;
    }
    m_texture = gfx::create_texture(device, u32(side.x), u32(side.y), format);
    if (!m_texture)
        return false;
    take_level(format);
    m_image_width = size.x;
    m_image_height = size.y;
    return true;
}

bool DXTexture::lock(gfx::LockedRect& out, bool read_only, int x, int y, int w, int h)
{
    if (!m_texture) {
        lock_failed();
        return false;
    }
    gfx::RectI rect{x, y, x + w, y + h};
    const u32 flags = read_only ? gfx::lock::read_only : 0;
    // Counted before the lock is tried, so a failed write lock also advances the count. Read-only
    // locks leave it alone, which lets pixel reads happen without making drawn pictures look
    // outdated.
    if (!read_only)
        note_pixel_change();
    if (gfx::failed(m_texture->lock_rect(out, w != 0 && h != 0 ? &rect : nullptr, flags))) {
        lock_failed();
        return false;
    }
    return true;
}

void DXTexture::unlock()
{
    if (!m_texture || gfx::failed(m_texture->unlock_rect()))
        unlock_failed();
}

u32 DXTexture::pixel(Vector2<int> texel)
{
    // Locks a single texel read-only. A failed lock returns without unlocking, while a lock that
    // gives no bits is still released and reads as opaque black.
    gfx::LockedRect locked;
    if (!lock(locked, true, texel.x, texel.y, 1, 1))
        return k_opaque_black;
    u32 result = k_opaque_black;
    if (locked.bits)
        std::memcpy(&result, locked.bits, sizeof result);
    unlock();
    return result;
}

u32 DXTexture::pixel_at(Vector2<float> uv)
{
    // Conversion truncates toward zero; values beyond int's range are left to the lock to refuse.
    const float fx = uv.x * float(m_width);
    const float fy = uv.y * float(m_height);
    // Converting a float outside int's range is undefined in C++, so such values, infinities and
    // NaN become -1 first. The 2.0e9 bound lies just below the largest int.
    const auto to_int = [](float f) { return std::isfinite(f) && std::fabs(f) < 2.0e9f ? int(f) : -1; };
    return pixel({to_int(fx), to_int(fy)});
}

void DXTexture::mix(Texture* other)
{
    // The cast gives null for a null pointer or a texture of another class, such as a sub-texture,
    // and both are reported as unequal sizes.
    auto* src = dynamic_cast<DXTexture*>(other);
    if (!src || src->m_width != m_width || src->m_height != m_height)
        mix_error("sizes not equal.", __FILE__, __LINE__);
    // Compares the requests, not the formats the device gave. As one texture cannot have both
    // requests, this also rules out mixing a texture with itself.
    if ((m_request & 0xF) != request_a8r8g8b8 || (src->m_request & 0xF) != request_x8r8g8b8)
        mix_error("not suitable formats.", __FILE__, __LINE__);
    gfx::LockedRect dst_lock;
    if (!lock(dst_lock, false))
        mix_error("can't lock dst.", __FILE__, __LINE__);
    gfx::LockedRect src_lock;
    if (!src->lock(src_lock, true)) {
        // mix_error throws, so the destination must be unlocked first or it would stay locked.
        unlock();
        mix_error("can't lock src.", __FILE__, __LINE__);
    }
    // Missing bits are remembered instead of thrown at once, so that both textures are unlocked
    // before the error is raised.
    const bool have_bits = dst_lock.bits && src_lock.bits;
    if (have_bits) {
        for (i32 y = 0; y < m_height; ++y) {
            // Rows are found by pitch, which may exceed width times 4. Within a texel, byte 0 is
            // blue and byte 3 alpha: source 0x00112240 turns destination 0xFF101010 into
            // 0x40101010.
            auto* d = static_cast<u8*>(dst_lock.bits) + std::ptrdiff_t(y) * dst_lock.pitch;
            const auto* s = static_cast<const u8*>(src_lock.bits) + std::ptrdiff_t(y) * src_lock.pitch;
            for (i32 x = 0; x < m_width; ++x)
                d[x * 4 + 3] = s[x * 4];
        }
    }
    unlock();
    src->unlock();
    if (!have_bits)
        mix_error("invalid locked data.", __FILE__, __LINE__);
}

} // namespace tev
