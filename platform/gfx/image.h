#pragma once

// Image files held in memory to 32-bit ARGB pixels, and textures made from them: jpg, png, tga and
// bmp through stb_image, DDS (DXT1, DXT3, DXT5) by our own decoder. Every reader checks the sizes
// it is given against the bytes there are, and no side may exceed kMaxImageSide.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace tev::gfx {

constexpr std::uint32_t kMaxImageSide = 8192;

enum class ImageType { unknown, png, jpeg, bmp, tga, dds };

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ImageType type = ImageType::unknown;
    // What the file holds: a8r8g8b8 when it has alpha, x8r8g8b8 when not, dxt1/3/5 for DDS.
    Format source_format = Format::unknown;
    bool has_alpha = false;
    std::vector<std::uint32_t> pixels; // ARGB, rows top-down
};

// By the file's signature; a TGA has none, so anything with a plausible TGA header counts as one.
ImageType image_type(const void* data, std::size_t size);

// False, with a short reason in error, for unknown, damaged, truncated or oversized files.
bool decode_image(const void* data, std::size_t size, Image& out, std::string* error = nullptr);
bool decode_dds(const void* data, std::size_t size, Image& out, std::string* error = nullptr);
// One 4 x 4 block, texels row by row. format is dxt1, dxt3 or dxt5.
void decode_dxt_block(Format format, const std::uint8_t* block, std::uint32_t out[16]);

// What the texture helpers tell of the source file.
struct SourceInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Format format = Format::unknown;
    ImageType type = ImageType::unknown;
};

// The texture format made for an asked one: itself when the device has it, else a8r8g8b8 for
// formats with alpha and x8r8g8b8 for the rest (or the other one when the device lacks it).
Format nearest_texture_format(const Device& device, Format asked);

// One level in the managed pool; a format the device lacks becomes the nearest it has.
std::unique_ptr<Texture> create_texture(Device& device, std::uint32_t width, std::uint32_t height, Format format);

// A texture of the image: sides raised to powers of two, the image at the top-left and the rest
// transparent black, no scaling, no colour key. requested unknown keeps the image's own alpha
// (a8r8g8b8 or x8r8g8b8); x8r8g8b8 stores alpha 255. Null on any failure.
std::unique_ptr<Texture> create_texture_from_memory(Device& device, const void* data, std::size_t size,
                                                    Format requested, SourceInfo* info = nullptr,
                                                    std::string* error = nullptr);

} // namespace tev::gfx
