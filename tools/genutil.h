#pragma once

// Shared by the content generators: an RGBA canvas drawn with signed distances, image and text
// file writers, and a shelf packer. Everything here is deterministic, so a build writes the same
// bytes every time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tev::tools {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Straight (not premultiplied) alpha, rows top-down.
class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {});

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba c);
    // Porter-Duff "over" with the colour's alpha scaled by coverage (0..1).
    void blend(int x, int y, Rgba c, float coverage);
    // Copies src with its top-left corner at (x, y), replacing what is there.
    void paste(const Canvas& src, int x, int y);
    const std::vector<std::uint8_t>& rgba() const { return m_pixels; }

private:
    int m_width, m_height;
    std::vector<std::uint8_t> m_pixels;
};

// Signed distance in pixels, negative inside. Points are pixel centres (x + 0.5, y + 0.5) relative
// to the shape's own origin.
using Sdf = std::function<float(float x, float y)>;
// The colour of a point inside a shape, given the point and its distance.
using Paint = std::function<Rgba(float x, float y, float d)>;

// Anti-aliased fill of the shape over the rectangle (x0, y0, w, h); the shape's origin is (x0, y0).
void fill(Canvas& c, int x0, int y0, int w, int h, const Sdf& shape, const Paint& paint);
void fill(Canvas& c, int x0, int y0, int w, int h, const Sdf& shape, Rgba colour);

namespace sdf {
float circle(float x, float y, float cx, float cy, float r);
// A box of half sizes (hw, hh) around (cx, cy) with corners rounded by r.
float box(float x, float y, float cx, float cy, float hw, float hh, float r = 0);
// A segment from (ax, ay) to (bx, by) thickened by r.
float capsule(float x, float y, float ax, float ay, float bx, float by, float r);
// A closed polygon given as x0, y0, x1, y1, ...
float polygon(float x, float y, const std::vector<float>& points);
// Corners of a regular polygon (n corners) or a star (n points, inner radius ri), first corner up.
std::vector<float> regular(float cx, float cy, float r, int n, float turn = 0);
std::vector<float> star(float cx, float cy, float r, float ri, int n);
} // namespace sdf

Rgba mix(Rgba a, Rgba b, float t);
Rgba scale(Rgba c, float k); // colour channels only, clamped
float clamp01(float v);

// A hash of integer coordinates to 0..1: texture noise without any generator state.
float hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed = 0);

Bytes encode_png(const Canvas& c);
Bytes encode_png_grey(int width, int height, const std::vector<std::uint8_t>& grey);
// Grey and alpha only: half the bytes to inflate of an RGBA picture whose colour is grey.
Bytes encode_png_grey_alpha(const Canvas& c);
// Colour only (alpha dropped).
Bytes encode_jpg(const Canvas& c, int quality);
// Uncompressed: 32-bit true colour, or 8-bit grey when grey is given.
Bytes encode_tga(const Canvas& c);
Bytes encode_tga_grey(int width, int height, const std::vector<std::uint8_t>& grey);

// Text lines joined with CR LF, the line end the engine's own writers use.
std::string crlf(const std::vector<std::string>& lines);

// Writes root/relative, creating folders; the bytes go to a temporary name first, so a reader never
// sees half a file. Throws std::runtime_error on failure.
void write_file(const std::filesystem::path& root, const std::string& relative, const Bytes& bytes);
void write_file(const std::filesystem::path& root, const std::string& relative, const std::string& text);

// Shelf packing in the given order: each box gets its top-left corner; boxes keep gap pixels
// between them and from the page edges. The page is the smallest power-of-two page (by area, then
// width) up to max_side that holds them all; false when none does.
struct PackBox {
    int w = 0, h = 0;
    int x = 0, y = 0;
};
bool pack(std::vector<PackBox>& boxes, int gap, int max_side, int& page_w, int& page_h);

// Runs a generator's main body: reports exceptions on stderr and turns them into exit code 1.
int run_main(const char* tool, const std::function<void()>& body);

} // namespace tev::tools
