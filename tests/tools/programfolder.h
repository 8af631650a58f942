#pragma once

// What the tests of the generated content share: the program folder the build filled, and whole
// file reads from it.

#include <filesystem>
#include <string>
#include <vector>

namespace tev::test {

// The build's program folder (build/bin), where the generators wrote their files.
inline std::filesystem::path program_dir() { return TEV_PROGRAM_DIR; }
// Where the pictures packed into atlas pages keep their files as generated (the program folder
// holds them only on the pages).
inline std::filesystem::path packed_dir() { return TEV_PACKED_DIR; }

// The folders the generators fill; the rest of "data" is authored content.
inline const char* const kGeneratedFolders[] = {"data/fonts", "data/images", "data/atlas", "data/bitmaps",
                                                "data/cursors", "data/field", "data/map", "data/sounds",
                                                "data/music", "data/ambience", "data/sprites", "data/story",
                                                "data/locations", "data/talks", "talks", "iface", "music", "sound"};

std::vector<unsigned char> read_bytes(const std::filesystem::path& file);
// A file of the program folder by its resource name ("data/fonts/sans_16.fnt"); a packed picture
// as generated.
std::vector<unsigned char> read_resource(const std::string& name);
std::string read_text(const std::string& name);
bool resource_exists(const std::string& name);

// Pixels of an image file as decoded by the engine's texture path, as 8-bit RGBA rows.
struct Pixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    unsigned char alpha(int x, int y) const { return rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + 3]; }
    const unsigned char* at(int x, int y) const { return &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]; }
};
// Fails the current test (and gives an empty image) when the file does not decode.
Pixels decode_resource(const std::string& name);

inline bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace tev::test
