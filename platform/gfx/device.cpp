/*
 * Chooses which driver the program gets, an injected factory's or the OpenGL one, and gives Device
 * a default way to make a filled texture out of create_texture, a lock of the whole level, row
 * copies and an unlock.
 */
#include "platform/gfx/device.h"

#include <cstring>

#include "platform/gfx/devicecore.h"
#include "platform/gfx/gldevice.h"

namespace tev::gfx {
namespace {

DriverFactory& factory()
{
    // Built on first use, so a factory can be set even from another file's static initialiser.
    static DriverFactory f;
    return f;
}

} // namespace

std::unique_ptr<Driver> create_driver()
{
    if (factory()) {
        return factory()();
    }
    return create_gl_driver();
}

void set_driver_factory(DriverFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<Texture> Device::create_texture_from_pixels(std::uint32_t width, std::uint32_t height,
                                                            std::uint32_t usage, Format format, Pool pool,
                                                            std::vector<std::uint32_t> pixels)
{
    if (pixels.size() != std::size_t(width) * height) {
        return nullptr;
    }
    std::unique_ptr<Texture> texture = create_texture(width, height, usage, format, pool);
    LockedRect lr;
    if (!texture || failed(texture->lock_rect(lr, nullptr, 0)) || !lr.bits) {
        return nullptr;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are placed by the lock's pitch, which may exceed width * 4: with a pitch of 256,
        // row 3 starts at byte 768.
        std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * std::size_t(lr.pitch),
                    pixels.data() + std::size_t(y) * width, std::size_t(width) * 4);
    }
    texture->unlock_rect();
    return texture;
}

} // namespace tev::gfx
