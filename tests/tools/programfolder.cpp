/*
 * Reads whole resource files for the tests and decodes pictures to plain RGBA bytes. A name is
 * looked up in the program folder first and in the packed pictures' folder second, and both the
 * text read and the picture decode go through that lookup. Nothing is kept between calls.
 */
#include "tests/tools/programfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/gfx/image.h"

namespace tev::test {

std::vector<unsigned char> read_bytes(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty vector rather than an error.
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> read_resource(const std::string& name)
{
    const std::filesystem::path file = program_dir() / name;
    return read_bytes(std::filesystem::is_regular_file(file) ? file : packed_dir() / name);
}

std::string read_text(const std::string& name)
{
    const std::vector<unsigned char> b = read_resource(name);
    return std::string(b.begin(), b.end());
}

bool resource_exists(const std::string& name)
{
    return std::filesystem::is_regular_file(program_dir() / name) ||
        std::filesystem::is_regular_file(packed_dir() / name);
}

Pixels decode_resource(const std::string& name)
{
    const std::vector<unsigned char> bytes = read_resource(name);
    gfx::Image img;
    std::string error;
    if (!gfx::decode_image(bytes.data(), bytes.size(), img, &error)) {
        ADD_FAILURE() << name << " does not decode: " << error;
        return {};
    }
    Pixels p;
    p.width = int(img.width);
    p.height = int(img.height);
    // An 0xAARRGGBB word becomes the bytes R, G, B, A: 0x80FF4020 gives FF 40 20 80.
    for (const std::uint32_t argb : img.pixels) {
        p.rgba.push_back(static_cast<unsigned char>(argb >> 16));
        p.rgba.push_back(static_cast<unsigned char>(argb >> 8));
        p.rgba.push_back(static_cast<unsigned char>(argb));
        p.rgba.push_back(static_cast<unsigned char>(argb >> 24));
    }
    return p;
}

} // namespace tev::test
