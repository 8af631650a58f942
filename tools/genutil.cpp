/*
 * Draws antialiased shapes into an RGBA pixel buffer, encodes such buffers as image files, packs
 * rectangles into a page and writes results to disk. A generator fills a Canvas through fill,
 * which asks a distance function how far each pixel lies from an edge and hands the resulting
 * coverage to blend. An encoder then lets stb append the file's bytes to a memory buffer, and
 * write_file puts that buffer on disk. Errors travel as std::runtime_error up to run_main, which
 * turns them into an exit code.
 */
#include "tools/genutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <system_error>

#include <stb_image_write.h>

namespace tev::tools {

// Both sizes must be non-negative, because they are converted to an unsigned type before the
// buffer size is multiplied out.
Canvas::Canvas(int width, int height, Rgba fill)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height) * 4)
{
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = fill.r;
        m_pixels[i + 1] = fill.g;
        m_pixels[i + 2] = fill.b;
        m_pixels[i + 3] = fill.a;
    }
}

// Unlike set, this does no bounds check, so the caller must pass a point inside the canvas; blend
// tests its coordinates before it reads.
Rgba Canvas::at(int x, int y) const
{
    const std::uint8_t* p = &m_pixels[(std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::uint8_t* p = &m_pixels[(std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

void Canvas::blend(int x, int y, Rgba c, float coverage)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0)
        return;
    const Rgba d = at(x, y);
    // The source's effective opacity is its own alpha times the coverage. Opaque red at coverage
    // 0.5 over a fully transparent pixel gives sa 0.5, da 0 and oa 0.5.
    const float sa = clamp01(coverage) * float(c.a) / 255.f;
    const float da = float(d.a) / 255.f;
    const float oa = sa + da * (1 - sa);
    // Nothing is visible in either layer, and the division by oa below would be by zero.
    if (oa <= 0) {
        set(x, y, {0, 0, 0, 0});
        return;
    }
    // Dividing by oa turns the weighted sum back into straight alpha. In the red example the
    // channel is 255 * 0.5 / 0.5 = 255, so a soft edge keeps its full colour and only the alpha
    // drops, to 128.
    auto ch = [&](std::uint8_t s, std::uint8_t t) {
        const float v = (float(s) * sa + float(t) * da * (1 - sa)) / oa;
        return std::uint8_t(std::lround(std::clamp(v, 0.f, 255.f)));
    };
    set(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), std::uint8_t(std::lround(oa * 255.f))});
}

// Alpha is copied rather than blended, and whatever falls outside this canvas is dropped by set.
void Canvas::paste(const Canvas& src, int x, int y)
{
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i)
            set(x + i, y + j, src.at(i, j));
}

void fill(Canvas& c, int x0, int y0, int w, int h, const Sdf& shape, const Paint& paint)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = shape(px, py);
            // The edge ramp is one pixel wide: a distance of -0.5 or less gives full coverage, 0
            // gives half and 0.5 or more gives none. A paint function can therefore receive
            // slightly positive distances, up to 0.5.
            const float coverage = clamp01(0.5f - d);
            if (coverage > 0)
                c.blend(x0 + x, y0 + y, paint(px, py, d), coverage);
        }
    }
}

void fill(Canvas& c, int x0, int y0, int w, int h, const Sdf& shape, Rgba colour)
{
    fill(c, x0, y0, w, h, shape, [colour](float, float, float) { return colour; });
}

namespace sdf {

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

float box(float x, float y, float cx, float cy, float hw, float hh, float r)
{
    // The box is shrunk by r and the distance to that core is reduced by r again, which rounds the
    // corners. With hw = hh = 10 and r = 2, a point 12 to the right of the centre has qx = 4 and
    // qy = -8, so the result is 4 + 0 - 2 = 2.
    const float qx = std::fabs(x - cx) - (hw - r);
    const float qy = std::fabs(y - cy) - (hh - r);
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

float capsule(float x, float y, float ax, float ay, float bx, float by, float r)
{
    const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    // A segment of zero length would divide by zero; t = 0 makes it a circle around (ax, ay).
    const float t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - ex * t, py - ey * t) - r;
}

// Keeps the smallest squared distance to an edge and flips the sign at each edge that a horizontal
// ray from the point crosses, so an odd number of crossings means inside. The list needs at least
// one point, and neighbouring points must differ because the squared edge length is a divisor.
float polygon(float x, float y, const std::vector<float>& v)
{
    const std::size_t n = v.size() / 2;
    float d = (x - v[0]) * (x - v[0]) + (y - v[1]) * (y - v[1]);
    float s = 1;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const float vix = v[2 * i], viy = v[2 * i + 1], vjx = v[2 * j], vjy = v[2 * j + 1];
        const float ex = vjx - vix, ey = vjy - viy;
        const float wx = x - vix, wy = y - viy;
        const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.f, 1.f);
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        const bool c1 = y >= viy, c2 = y < vjy, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<float> regular(float cx, float cy, float r, int n, float turn)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        // turn counts in steps between corners: with n = 6, a turn of 0.5 rotates by 30 degrees.
        // Since y grows downwards, subtracting a quarter circle puts the first corner at the top.
        const double a = 2 * std::numbers::pi * (double(i) + double(turn)) / n - std::numbers::pi / 2;
        out.push_back(cx + r * float(std::cos(a)));
        out.push_back(cy + r * float(std::sin(a)));
    }
    return out;
}

std::vector<float> star(float cx, float cy, float r, float ri, int n)
{
    std::vector<float> out;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = std::numbers::pi * i / n - std::numbers::pi / 2;
        // Even corners lie on the outer radius and odd ones on the inner, 180 / n degrees apart.
        const float rr = (i % 2) ? ri : r;
        out.push_back(cx + rr * float(std::cos(a)));
        out.push_back(cy + rr * float(std::sin(a)));
    }
    return out;
}

} // namespace sdf

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Rgba mix(Rgba a, Rgba b, float t)
{
    // Callers may pass a ratio beyond 0..1, such as a gradient that ends before the picture does;
    // it then stays at the end colour.
    t = clamp01(t);
    auto m = [t](std::uint8_t p, std::uint8_t q) {
        return std::uint8_t(std::lround(float(p) + (float(q) - float(p)) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Rgba scale(Rgba c, float k)
{
    auto s = [k](std::uint8_t v) { return std::uint8_t(std::lround(std::clamp(float(v) * k, 0.f, 255.f))); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

float hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so the result is the same on every platform with
    // 32-bit int.
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // The upper 24 bits fit a float exactly, which keeps the result strictly below 1.
    return float(h >> 8) / float(1u << 24);
}

namespace {

// stb may deliver a file in several pieces, so each call appends to the Bytes that context points
// to.
void append_bytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// The encoders ignore stb's return value; a buffer that stayed empty is what counts as failure
// here.
Bytes checked(Bytes out, const char* what)
{
    if (out.empty())
        throw std::runtime_error(std::string("could not encode ") + what);
    return out;
}

} // namespace

Bytes encode_png(const Canvas& c)
{
    Bytes out;
    stbi_write_png_to_func(append_bytes, &out, c.width(), c.height(), 4, c.rgba().data(), c.width() * 4);
    return checked(std::move(out), "PNG");
}

Bytes encode_png_grey(int width, int height, const std::vector<std::uint8_t>& grey)
{
    Bytes out;
    stbi_write_png_to_func(append_bytes, &out, width, height, 1, grey.data(), width);
    return checked(std::move(out), "PNG");
}

Bytes encode_png_grey_alpha(const Canvas& c)
{
    std::vector<std::uint8_t> ga;
    ga.reserve(c.rgba().size() / 2);
    for (std::size_t i = 0; i < c.rgba().size(); i += 4) {
        // Red stands in for the grey value and green and blue are dropped, so the canvas must
        // already be grey.
        ga.push_back(c.rgba()[i]);
        ga.push_back(c.rgba()[i + 3]);
    }
    Bytes out;
    stbi_write_png_to_func(append_bytes, &out, c.width(), c.height(), 2, ga.data(), c.width() * 2);
    return checked(std::move(out), "PNG");
}

Bytes encode_jpg(const Canvas& c, int quality)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(c.width()) * std::size_t(c.height()) * 3);
    for (std::size_t i = 0; i < c.rgba().size(); i += 4)
        rgb.insert(rgb.end(), c.rgba().begin() + std::ptrdiff_t(i), c.rgba().begin() + std::ptrdiff_t(i) + 3);
    Bytes out;
    stbi_write_jpg_to_func(append_bytes, &out, c.width(), c.height(), 3, rgb.data(), quality);
    return checked(std::move(out), "JPEG");
}

// The engine's own TGA reader refuses run-length files, so stb must not compress.
Bytes encode_tga(const Canvas& c)
{
    stbi_write_tga_with_rle = 0;
    Bytes out;
    stbi_write_tga_to_func(append_bytes, &out, c.width(), c.height(), 4, c.rgba().data());
    return checked(std::move(out), "TGA");
}

Bytes encode_tga_grey(int width, int height, const std::vector<std::uint8_t>& grey)
{
    // This is a global stb setting, so each TGA encoder sets it itself and does not depend on
    // which one ran first.
    stbi_write_tga_with_rle = 0;
    Bytes out;
    stbi_write_tga_to_func(append_bytes, &out, width, height, 1, grey.data());
    return checked(std::move(out), "TGA");
}

// The last line gets a line end too, and an empty list gives an empty string.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

void write_file(const std::filesystem::path& root, const std::string& relative, const Bytes& bytes)
{
    const std::filesystem::path target = root / relative;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        throw std::runtime_error("cannot create " + target.parent_path().string() + ": " + ec.message());
    // The temporary file lies in the target's own folder, so the rename below does not have to
    // cross file systems.
    const std::filesystem::path temp = target.string() + ".temp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the buffered bytes, so the check after it also catches a write that
        // fails only at that point.
        f.close();
        if (!f)
            throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, target, ec);
    if (ec)
        throw std::runtime_error("cannot rename " + temp.string() + ": " + ec.message());
}

void write_file(const std::filesystem::path& root, const std::string& relative, const std::string& text)
{
    // The bytes are written in binary mode, so CR LF line ends reach the disk unchanged.
    write_file(root, relative, Bytes(text.begin(), text.end()));
}

namespace {

// The height the shelves need at a page width, or -1 when a box is wider than the page.
int shelf_height(std::vector<PackBox>& boxes, int gap, int page_w)
{
    int x = gap, y = gap, row = 0;
    for (PackBox& b : boxes) {
        if (b.w + 2 * gap > page_w)
            return -1;
        // Starts a new shelf below the tallest box of the current one. With gap 2 and page width
        // 32, three boxes of 10 x 8 land at x = 2, x = 14 and, as 26 + 10 + 2 exceeds 32, at x = 2
        // on a shelf at y = 12; the height needed is 22.
        if (x + b.w + gap > page_w) {
            x = gap;
            y += row + gap;
            row = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + gap;
        row = std::max(row, b.h);
    }
    return y + row + gap;
}

} // namespace

// Tries each power-of-two width from 16 and rounds the height needed up to a power of two. For the
// three 10 x 8 boxes with gap 2, width 16 needs height 32 and beats 32 x 32.
bool pack(std::vector<PackBox>& boxes, int gap, int max_side, int& page_w, int& page_h)
{
    long best_area = -1;
    int best_w = 0, best_h = 0;
    for (int w = 16; w <= max_side; w *= 2) {
        const int need = shelf_height(boxes, gap, w);
        if (need < 0)
            continue;
        int h = 16;
        while (h < need)
            h *= 2;
        if (h > max_side)
            continue;
        const long area = long(w) * h;
        // Among equal areas the squarer page wins: the first found has the smaller width, so prefer
        // a later one while it is no wider than it is high.
        if (best_area < 0 || area < best_area || (area == best_area && w <= h)) {
            best_area = area;
            best_w = w;
            best_h = h;
        }
    }
    if (best_area < 0)
        return false;
    // Each trial overwrote the box positions, so the layout is run once more at the chosen width.
    shelf_height(boxes, gap, best_w);
    page_w = best_w;
    page_h = best_h;
    return true;
}

// Only exceptions derived from std::exception are caught, so a body should throw nothing else.
int run_main(const char* tool, const std::function<void()>& body)
{
    try {
        body();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
        return 1;
    }
}

} // namespace tev::tools
