// Placeholder images for the program folder: panels, gem tokens, a nine-piece frame, a cursor,
// atlas pages with their indexes, a split colour/alpha pair, TGA and DDS bitmaps, and the field's
// decoration overlays (tools/fieldart.cpp).
//
//   tev_imagegen <program folder>

#include <stb_dxt.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fieldart.h"
#include "tools/genutil.h"

namespace tev::tools {
namespace {

using std::filesystem::path;

constexpr Rgba kInk = {28, 24, 32, 255};

// Value noise on a lattice of cells that wraps every `period` cells, so tiles repeat seamlessly.
float value_noise(float x, float y, int cell, int period, std::uint32_t seed)
{
    const float fx = x / float(cell), fy = y / float(cell);
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    auto at = [&](int i, int j) {
        return hash01(std::uint32_t(((i % period) + period) % period), std::uint32_t(((j % period) + period) % period), seed);
    };
    auto smooth = [](float t) { return t * t * (3 - 2 * t); };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    const float sx = smooth(tx), sy = smooth(ty);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// ---- panels ------------------------------------------------------------------------------------

void panels(const path& root)
{
    write_file(root, "data/images/panel_solid.png", encode_png(Canvas(64, 64, {70, 80, 100, 255})));

    Canvas checker(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            checker.set(x, y, ((x / 16 + y / 16) % 2) ? Rgba{150, 150, 165, 255} : Rgba{200, 200, 210, 255});
    write_file(root, "data/images/panel_checker.png", encode_png(checker));

    // Diagonal stripes of period 16 along x + y: 128 is a multiple, so the panel tiles.
    Canvas stripes(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float t = std::fmod(float(x + y) + 0.5f, 16.f);
            const float edge = clamp01(std::min(t, 16.f - t) - 3.5f);
            stripes.set(x, y, mix(Rgba{60, 70, 120, 255}, Rgba{230, 190, 80, 255}, edge));
        }
    write_file(root, "data/images/panel_stripes.png", encode_png(stripes));

    Canvas gradient(64, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 64; ++x)
            gradient.set(x, y, mix(Rgba{90, 110, 160, 255}, Rgba{30, 35, 60, 255}, float(y) / 255.f));
    write_file(root, "data/images/panel_gradient.png", encode_png(gradient));

    Canvas parchment(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = 0.6f * value_noise(float(x), float(y), 16, 8, 1) +
                            0.4f * value_noise(float(x), float(y), 4, 32, 2);
            parchment.set(x, y, scale(Rgba{225, 205, 165, 255}, 0.82f + 0.3f * n));
        }
    write_file(root, "data/images/panel_parchment.png", encode_png(parchment));

    // Half-transparent glass with a firmer rim.
    Canvas glass(64, 64);
    fill(glass, 0, 0, 64, 64, [](float x, float y) { return sdf::box(x, y, 32, 32, 32, 32, 6); },
         [](float, float, float d) { return d > -2 ? Rgba{255, 255, 255, 200} : Rgba{200, 220, 255, 96}; });
    write_file(root, "data/images/panel_glass.png", encode_png(glass));

    // A gauge's filling: 72 rows of amber, lighter at the top, over transparent rows. A sprite
    // that starts its texture window 72 - f rows down shows f rows of amber above f rows of nothing.
    Canvas filler(32, 256);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 32; ++x)
            filler.set(x, y, mix(Rgba{255, 230, 120, 255}, Rgba{230, 120, 30, 255}, float(y) / 71.f));
    write_file(root, "data/images/filler.png", encode_png(filler));
}

Sdf poly(std::vector<float> p)
{
    return [p = std::move(p)](float x, float y) { return sdf::polygon(x, y, p); };
}

// ---- gems -------------------------------------------------------------------------------------

// A token: dark rim, body lit from the top left and a highlight, alpha outside the shape.
void gem(Canvas& c, int x0, int y0, int size, const Sdf& shape, Rgba base)
{
    const float mid = float(size) / 2;
    fill(c, x0, y0, size, size, shape, [=](float x, float y, float d) {
        if (d > -1.5f)
            return scale(base, 0.35f);
        const float depth = clamp01(-d / (float(size) / 6));
        const float dx = (x - mid) / mid, dy = (y - mid) / mid;
        const float light = clamp01(0.5f - 0.45f * (dx * 0.6f + dy * 0.8f));
        Rgba body = scale(base, 0.55f + 0.3f * depth + 0.45f * light * (1 - 0.5f * depth));
        const float spot = clamp01(1 - std::hypot(x - mid * 0.7f, y - mid * 0.6f) / (float(size) / 8));
        return mix(body, Rgba{255, 255, 255, 255}, spot * 0.85f);
    });
}

struct GemSpec {
    const char* name;
    Rgba colour;
};

Sdf gem_shape(int i)
{
    switch (i) {
    case 0: return [](float x, float y) { return sdf::circle(x, y, 32, 32, 28); };
    case 1: {
        const std::vector<float> p = {32, 3, 60, 32, 32, 61, 4, 32};
        return [p](float x, float y) { return sdf::polygon(x, y, p); };
    }
    case 2: return [](float x, float y) { return sdf::box(x, y, 32, 32, 26, 26, 8); };
    case 3: {
        const std::vector<float> p = sdf::star(32, 34, 30, 13, 5);
        return [p](float x, float y) { return sdf::polygon(x, y, p); };
    }
    case 4: {
        const std::vector<float> p = sdf::regular(32, 32, 29, 6, 0.5f);
        return [p](float x, float y) { return sdf::polygon(x, y, p); };
    }
    case 5: {
        const std::vector<float> p = {32, 4, 61, 56, 3, 56};
        return [p](float x, float y) { return sdf::polygon(x, y, p) - 2; };
    }
    case 6: {
        const std::vector<float> p = sdf::regular(32, 32, 29, 8, 0.5f);
        return [p](float x, float y) { return sdf::polygon(x, y, p); };
    }
    // The cargo tokens' own shapes: a spiked star, a heart, a drop and a bolt.
    case 7: {
        const std::vector<float> p = sdf::star(32, 32, 30, 17, 8);
        return [p](float x, float y) { return sdf::polygon(x, y, p); };
    }
    case 8:
        return [](float x, float y) {
            const std::vector<float> tip = {6, 30, 58, 30, 32, 60};
            return std::min({sdf::circle(x, y, 20, 22, 15), sdf::circle(x, y, 44, 22, 15), sdf::polygon(x, y, tip)});
        };
    case 9:
        return [](float x, float y) {
            const std::vector<float> tip = {32, 3, 53, 36, 11, 36};
            return std::min(sdf::circle(x, y, 32, 40, 21), sdf::polygon(x, y, tip));
        };
    default: {
        const std::vector<float> p = {42, 1, 10, 38, 30, 38, 22, 63, 56, 22, 36, 22};
        return [p](float x, float y) { return sdf::polygon(x, y, p) - 2; };
    }
    }
}

const GemSpec kGems[] = {
    {"red", {220, 40, 50, 255}},     {"green", {50, 190, 70, 255}},    {"blue", {40, 110, 230, 255}},
    {"yellow", {245, 200, 40, 255}}, {"purple", {150, 60, 200, 255}},  {"orange", {245, 130, 30, 255}},
    {"white", {215, 230, 240, 255}}, {"crimson", {150, 20, 40, 255}},  {"pink", {250, 120, 190, 255}},
    {"cyan", {40, 210, 225, 255}},   {"violet", {200, 120, 255, 255}},
};

Canvas gem_image(int i)
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64, gem_shape(i), kGems[i].colour);
    return c;
}

// ---- the story's token kinds --------------------------------------------------------------------

// Each kind the story adds to the boards shows the thing it is named after, in a shape and colour
// no other token has: tokens that look alike must match. Drawn as the gems are, a part at a time.

// The shape turned by the angle (radians, clockwise on screen) round the picture's middle.
Sdf turned(Sdf shape, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return [shape = std::move(shape), c, s](float x, float y) {
        const float dx = x - 32, dy = y - 32;
        return shape(32 + dx * c + dy * s, 32 - dx * s + dy * c);
    };
}

// A round band: a disc of radius r with a hole of radius hole.
Sdf band(float cx, float cy, float r, float hole)
{
    return [=](float x, float y) { return std::max(sdf::circle(x, y, cx, cy, r), -sdf::circle(x, y, cx, cy, hole)); };
}

// A lighter facet or glint over a drawn part.
void glint(Canvas& c, const Sdf& shape, std::uint8_t alpha)
{
    fill(c, 0, 0, 64, 64, shape, Rgba{255, 255, 255, alpha});
}

// A shard of crystal standing on its point, a bright facet down its middle.
Canvas crystal_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64, poly({32, 2, 48, 17, 44, 50, 32, 62, 20, 50, 16, 17}), {90, 225, 170, 255});
    glint(c, poly({32, 9, 38, 19, 36, 47, 32, 54, 28, 47, 26, 19}), 90);
    return c;
}

// A leather purse of gold, a coin showing at its front.
Canvas purse_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64,
        [](float x, float y) {
            return std::min({sdf::circle(x, y, 32, 40, 22), sdf::polygon(x, y, {22, 22, 42, 22, 48, 8, 16, 8})});
        },
        {150, 95, 55, 255});
    gem(c, 0, 0, 64, [](float x, float y) { return sdf::circle(x, y, 32, 42, 11); }, {245, 200, 40, 255});
    return c;
}

// A hammer lying across the cell: a wooden handle under a steel head.
Canvas hammer_token()
{
    Canvas c(64, 64);
    const float turn = 0.7854f;
    gem(c, 0, 0, 64, turned([](float x, float y) { return sdf::box(x, y, 32, 40, 6, 22, 3); }, turn),
        {150, 95, 50, 255});
    gem(c, 0, 0, 64, turned([](float x, float y) { return sdf::box(x, y, 32, 15, 24, 10, 3); }, turn),
        {150, 160, 180, 255});
    return c;
}

// A healer's cross.
Canvas cross_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64,
        [](float x, float y) { return std::min(sdf::box(x, y, 32, 32, 10, 28, 4), sdf::box(x, y, 32, 32, 28, 10, 4)); },
        {130, 215, 45, 255});
    return c;
}

// A pendant: a stone hanging from its loop.
Canvas pendant_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64, band(32, 11, 10, 4.5f), {225, 185, 60, 255});
    gem(c, 0, 0, 64,
        [](float x, float y) {
            return std::min(sdf::circle(x, y, 32, 36, 19), sdf::polygon(x, y, {17, 44, 47, 44, 32, 63}));
        },
        {215, 55, 150, 255});
    return c;
}

// A dish seen at a slant: a wide rim round a sunken middle.
Canvas plate_token()
{
    Canvas c(64, 64);
    const auto ellipse = [](float x, float y, float rx, float ry) {
        const float k = std::hypot((x - 32) / rx, (y - 33) / ry);
        return (k - 1) * std::min(rx, ry);
    };
    gem(c, 0, 0, 64, [ellipse](float x, float y) { return ellipse(x, y, 30, 19); }, {235, 215, 175, 255});
    fill(
        c, 0, 0, 64, 64, [ellipse](float x, float y) { return ellipse(x, y, 18, 10.5f); }, Rgba{120, 150, 200, 200});
    return c;
}

// A jade ring with its stone on top.
Canvas ring_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64, band(32, 36, 24, 13), {40, 165, 130, 255});
    gem(c, 0, 0, 64, poly({32, 1, 42, 11, 32, 21, 22, 11}), {230, 50, 80, 255});
    return c;
}

// A knight's shield with a boss in the middle.
Canvas shield_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64,
        [](float x, float y) {
            return std::min(sdf::box(x, y, 32, 20, 26, 17, 4), sdf::polygon(x, y, {6, 28, 58, 28, 32, 62}));
        },
        {60, 90, 195, 255});
    gem(c, 0, 0, 64, [](float x, float y) { return sdf::circle(x, y, 32, 28, 9); }, {200, 205, 215, 255});
    return c;
}

// A four-pointed twinkle.
Canvas sparkle_token()
{
    Canvas c(64, 64);
    gem(c, 0, 0, 64, poly(sdf::star(32, 32, 31, 11, 4)), {120, 185, 255, 255});
    return c;
}

struct StoryToken {
    const char* name;
    Canvas (*draw)();
};

const StoryToken kStoryTokens[] = {
    {"crystal", crystal_token}, {"purse", purse_token},     {"hammer", hammer_token},
    {"cross", cross_token},     {"pendant", pendant_token}, {"plate", plate_token},
    {"ring", ring_token},       {"shield", shield_token},   {"sparkle", sparkle_token},
};

void gems(const path& root)
{
    for (int i = 0; i < int(std::size(kGems)); ++i)
        write_file(root, std::string("data/images/gems/") + kGems[i].name + ".png", encode_png(gem_image(i)));
    for (const StoryToken& t : kStoryTokens)
        write_file(root, std::string("data/images/gems/") + t.name + ".png", encode_png(t.draw()));
}

// ---- frame and cursor -------------------------------------------------------------------------

// Nine-piece source: 49 x 49 with borders of 16; the last column and row are never shown, so they
// repeat their neighbours. The middle's fill has the given opacity.
Canvas nine_piece(std::uint8_t fill_alpha)
{
    Canvas c(49, 49);
    fill(c, 0, 0, 48, 48, [](float x, float y) { return sdf::box(x, y, 24, 24, 24, 24, 10); },
         [fill_alpha](float, float, float d) {
             if (d > -2)
                 return Rgba{60, 40, 20, 255};
             if (d > -5)
                 return Rgba{210, 170, 90, 255};
             if (d > -6)
                 return Rgba{90, 60, 30, 255};
             return Rgba{25, 30, 55, fill_alpha};
         });
    for (int i = 0; i < 48; ++i) {
        c.set(48, i, c.at(47, i));
        c.set(i, 48, c.at(i, 47));
    }
    c.set(48, 48, c.at(47, 47));
    return c;
}

// The frames of boxes, and the talk's balloon, whose words must not show the scene through them.
void frame(const path& root)
{
    write_file(root, "data/images/frame9.png", encode_png(nine_piece(215)));
    write_file(root, "data/images/balloon9.png", encode_png(nine_piece(255)));
}

Canvas arrow_image()
{
    // The tip sits at pixel (1, 1) so the outline fits the image: that pixel is the hot spot.
    const std::vector<float> p = {1.5f, 1.5f, 1.5f, 20, 6, 15.5f, 9.5f, 23.5f, 13, 22, 9.5f, 14.5f, 15.5f, 14.5f};
    Canvas c(32, 32);
    fill(c, 0, 0, 32, 32, [p](float x, float y) { return sdf::polygon(x, y, p) - 1; },
         [](float, float, float d) { return d > -1 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255}; });
    return c;
}

void put16(Bytes& b, unsigned v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

// A Windows cursor file: one 32-bit image with its AND mask, rows bottom-up.
Bytes encode_cur(const Canvas& c, int hot_x, int hot_y)
{
    const int w = c.width(), h = c.height();
    const int mask_row = ((w + 31) / 32) * 4;
    const std::uint32_t image_bytes = std::uint32_t(40 + w * h * 4 + mask_row * h);
    Bytes b;
    put16(b, 0);
    put16(b, 2); // cursor
    put16(b, 1);
    b.push_back(std::uint8_t(w));
    b.push_back(std::uint8_t(h));
    b.push_back(0);
    b.push_back(0);
    put16(b, unsigned(hot_x));
    put16(b, unsigned(hot_y));
    put32(b, image_bytes);
    put32(b, 6 + 16);
    put32(b, 40);
    put32(b, std::uint32_t(w));
    put32(b, std::uint32_t(h * 2)); // colour image and mask
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    put32(b, std::uint32_t(w * h * 4 + mask_row * h));
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = c.at(x, y);
            b.insert(b.end(), {p.b, p.g, p.r, p.a});
        }
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(std::size_t(mask_row), 0);
        for (int x = 0; x < w; ++x)
            if (c.at(x, y).a == 0)
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

void cursor(const path& root)
{
    const Canvas arrow = arrow_image();
    write_file(root, "data/images/cursor_arrow.png", encode_png(arrow));
    write_file(root, "data/cursors/arrow.cur", encode_cur(arrow, 1, 1));
}

// The location screen's cursors, one per quest cursor id and "empty", each as an image for the
// software cursor and a cursor file for the hardware one. The pointing cursors are the arrow with a
// badge of their own colour and shape at its foot; "gears" and "match3" are badges alone, which
// the screen places at the corner of a held thing; "empty" shows nothing.
struct CursorLook {
    const char* id;
    Rgba colour;
    int shape; // badge: 0 circle, 1 square, 2 triangle, 3 diamond, 4 star, 5 ring; -1 none
};

void badge(Canvas& c, float cx, float cy, float r, int shape, Rgba colour)
{
    std::function<float(float, float)> sdf_of;
    switch (shape) {
    case 0: sdf_of = [=](float x, float y) { return sdf::circle(x, y, cx, cy, r); }; break;
    case 1: sdf_of = [=](float x, float y) { return sdf::box(x, y, cx, cy, r * 0.85f, r * 0.85f, 1.5f); }; break;
    case 2:
        sdf_of = [p = sdf::regular(cx, cy + 1, r + 1, 3)](float x, float y) { return sdf::polygon(x, y, p); };
        break;
    case 3: sdf_of = [p = sdf::regular(cx, cy, r, 4)](float x, float y) { return sdf::polygon(x, y, p); }; break;
    case 4:
        sdf_of = [p = sdf::star(cx, cy, r + 1, r * 0.45f, 5)](float x, float y) { return sdf::polygon(x, y, p); };
        break;
    default: sdf_of = [=](float x, float y) { return std::fabs(sdf::circle(x, y, cx, cy, r - 2)) - 2; }; break;
    }
    fill(
        c, 0, 0, c.width(), c.height(), [&](float x, float y) { return sdf_of(x, y) - 1; }, kInk);
    fill(
        c, 0, 0, c.width(), c.height(), [&](float x, float y) { return sdf_of(x, y); }, colour);
}

Canvas gears_image()
{
    Canvas c(32, 32);
    const std::vector<float> teeth = sdf::star(16, 16, 14, 10, 8);
    auto gear = [teeth](float x, float y) {
        return std::max(sdf::polygon(x, y, teeth), -sdf::circle(x, y, 16, 16, 4));
    };
    fill(
        c, 0, 0, 32, 32, [&](float x, float y) { return gear(x, y) - 1; }, kInk);
    fill(c, 0, 0, 32, 32, gear, Rgba{200, 200, 215, 255});
    return c;
}

Canvas match3_image()
{
    Canvas c(32, 32);
    const Rgba gems[3] = {{220, 60, 60, 255}, {70, 190, 80, 255}, {70, 110, 230, 255}};
    for (int i = 0; i < 3; ++i)
        badge(c, 6.f + 10.f * float(i), 16, 4.5f, 3, gems[i]);
    return c;
}

void quest_cursors(const path& root)
{
    static const CursorLook looks[] = {
        {"default", {255, 255, 255, 255}, -1},     {"action", {250, 200, 60, 255}, 0},
        {"mission", {220, 60, 60, 255}, 3},        {"mission_move", {240, 120, 40, 255}, 2},
        {"mission_stick", {200, 80, 160, 255}, 1}, {"thing", {120, 200, 240, 255}, 1},
        {"take", {80, 200, 90, 255}, 0},           {"read", {240, 240, 200, 255}, 1},
        {"move", {90, 140, 240, 255}, 2},          {"wait", {160, 160, 160, 255}, 5},
        {"stick", {150, 100, 50, 255}, 3},         {"tell", {250, 130, 200, 255}, 0},
        {"zoom", {60, 220, 210, 255}, 5},
    };
    auto write = [&](const std::string& id, const Canvas& c, int hot_x, int hot_y) {
        write_file(root, "data/cursors/" + id + ".png", encode_png(c));
        write_file(root, "data/cursors/" + id + ".cur", encode_cur(c, hot_x, hot_y));
    };
    for (const CursorLook& look : looks) {
        Canvas c = arrow_image();
        if (look.shape >= 0)
            badge(c, 23, 23, 7, look.shape, look.colour);
        write(look.id, c, 1, 1);
    }
    write("gears", gears_image(), 16, 16);
    write("match3", match3_image(), 16, 16);
    write("empty", Canvas(32, 32), 0, 0);
}

// ---- split colour / alpha pair ----------------------------------------------------------------

void backdrop(const path& root)
{
    const int w = 256, h = 128;
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba sky = mix(Rgba{100, 160, 225, 255}, Rgba{235, 210, 175, 255}, float(y) / 90.f);
            const float sun = std::hypot(float(x) - 190, float(y) - 40);
            sky = mix(sky, Rgba{255, 235, 160, 255}, clamp01(1 - (sun - 14) / 20) * 0.9f);
            const float far_hill = 78 + 10 * float(std::sin(float(x) * 0.045f)) + 6 * float(std::sin(float(x) * 0.11f + 1));
            const float near_hill = 96 + 12 * float(std::sin(float(x) * 0.03f + 2)) + 4 * float(std::sin(float(x) * 0.2f));
            if (float(y) > near_hill)
                sky = mix(Rgba{60, 130, 60, 255}, Rgba{30, 80, 40, 255}, (float(y) - near_hill) / 40);
            else if (float(y) > far_hill)
                sky = Rgba{95, 140, 120, 255};
            c.set(x, y, sky);
        }
    write_file(root, "data/images/backdrop_rgb.jpg", encode_jpg(c, 90));

    // The alpha: opaque inside, fading out over the last 12 pixels, with round corners.
    std::vector<std::uint8_t> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = sdf::box(float(x) + 0.5f, float(y) + 0.5f, w / 2.f, h / 2.f, w / 2.f - 2, h / 2.f - 2, 16);
            alpha[std::size_t(y) * w + std::size_t(x)] = std::uint8_t(std::lround(255 * clamp01(-d / 12)));
        }
    write_file(root, "data/images/backdrop_a.png", encode_png_grey(w, h, alpha));
}

// ---- atlases ----------------------------------------------------------------------------------

struct Sprite {
    std::string name; // the resource name the game asks for
    Canvas image;
    PackBox box;
};

struct Page {
    std::string texture; // resource name of the page image
    int width = 0, height = 0;
    std::vector<Sprite> sprites;
};

Page pack_page(const std::string& texture, std::vector<Sprite> sprites)
{
    std::vector<PackBox> boxes;
    for (const Sprite& s : sprites)
        boxes.push_back({s.image.width(), s.image.height(), 0, 0});
    Page page;
    page.texture = texture;
    if (!pack(boxes, 2, 1024, page.width, page.height))
        throw std::runtime_error("atlas " + texture + " does not fit a page");
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sprites[i].box = boxes[i];
    page.sprites = std::move(sprites);
    return page;
}

Bytes page_png(const Page& page)
{
    Canvas c(page.width, page.height);
    for (const Sprite& s : page.sprites)
        c.paste(s.image, s.box.x, s.box.y);
    return encode_png(c);
}

// The text form: a texture block, then one sprite block per rectangle.
std::string atlas_res(const std::string& texture_id, const Page& page)
{
    std::vector<std::string> lines = {"Texture " + texture_id, "{", "  filename = \"" + page.texture + "\"",
                                      "  resgroup = 0", "}"};
    for (const Sprite& s : page.sprites) {
        lines.push_back("");
        lines.push_back("Sprite \"" + s.name + "\"");
        lines.push_back("{");
        lines.push_back("  texture = " + texture_id);
        lines.push_back("  rect = " + std::to_string(s.box.x) + ", " + std::to_string(s.box.y) + ", " +
                        std::to_string(s.box.w) + ", " + std::to_string(s.box.h));
        lines.push_back("  resgroup = 0");
        lines.push_back("}");
    }
    lines.push_back("#EOF#");
    return crlf(lines);
}

void put_string(Bytes& b, const std::string& s)
{
    put32(b, std::uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// The binary form: pages with their texture reference (number 16: the page itself is never
// searched for in atlases) and their named rectangles.
Bytes atlas_ta(const std::vector<Page>& pages)
{
    Bytes b;
    put32(b, std::uint32_t(pages.size()));
    for (const Page& page : pages) {
        b.push_back(0); // handle version
        b.push_back(0); // id version
        put_string(b, page.texture);
        put32(b, 16);
        put32(b, std::uint32_t(page.sprites.size()));
        for (const Sprite& s : page.sprites) {
            put_string(b, s.name);
            put32(b, std::uint32_t(s.box.x));
            put32(b, std::uint32_t(s.box.y));
            put32(b, std::uint32_t(s.box.w));
            put32(b, std::uint32_t(s.box.h));
        }
    }
    return b;
}

// A small icon: the shape grown by a dark rim, then the shape shaded in its colour.
Canvas icon(int size, const Sdf& shape, Rgba colour)
{
    Canvas c(size, size);
    fill(c, 0, 0, size, size, [&](float x, float y) { return shape(x, y) - 1.5f; }, kInk);
    const float mid = float(size) / 2;
    fill(c, 0, 0, size, size, shape, [=](float x, float y, float d) {
        const float light = clamp01(0.5f - 0.5f * ((x - mid) + (y - mid)) / float(size));
        return scale(colour, 0.7f + 0.5f * light + 0.1f * clamp01(-d / 3));
    });
    return c;
}

std::vector<Sprite> icons()
{
    using namespace sdf;
    std::vector<Sprite> out;
    auto add = [&](const char* name, const Sdf& shape, Rgba colour) {
        out.push_back({std::string("data/atlas/icon_") + name + ".png", icon(32, shape, colour), {}});
    };
    add("star", poly(star(16, 17, 14, 6, 5)), {250, 210, 50, 255});
    add("heart", [](float x, float y) {
        return std::min({circle(x, y, 11, 12, 6.5f), circle(x, y, 21, 12, 6.5f),
                         polygon(x, y, {5.2f, 14.5f, 26.8f, 14.5f, 16, 27})});
    }, {225, 50, 70, 255});
    add("coin", [](float x, float y) { return circle(x, y, 16, 16, 13); }, {240, 190, 50, 255});
    add("key", [](float x, float y) {
        const float ring = std::max(circle(x, y, 10, 16, 6.5f), -circle(x, y, 10, 16, 2.5f));
        return std::min({ring, box(x, y, 21, 16, 8, 2), box(x, y, 26, 19.5f, 1.5f, 3), box(x, y, 21.5f, 19, 1.5f, 2)});
    }, {200, 170, 90, 255});
    add("bomb", [](float x, float y) {
        return std::min(circle(x, y, 15, 19, 10), capsule(x, y, 20, 10, 25, 5, 2));
    }, {70, 75, 90, 255});
    // A hammer leaning right: the handle from the lower left, the head across its top end.
    add("hammer",
        [](float x, float y) {
            return std::min(capsule(x, y, 7, 27, 19, 12, 2.2f),
                            polygon(x, y, {29.6f, 12.1f, 24.8f, 17.8f, 12.4f, 7.9f, 17.2f, 2.2f}));
        },
        {180, 185, 200, 255});
    add("lock", [](float x, float y) {
        const float shackle = std::max(std::fabs(circle(x, y, 16, 13, 7)) - 2, y - 15);
        return std::min(box(x, y, 16, 21, 10, 8, 2), shackle);
    }, {190, 190, 200, 255});
    add("clock", [](float x, float y) {
        const float face = circle(x, y, 16, 16, 13);
        const float hands = std::min(capsule(x, y, 16, 16, 16, 7, 1.2f), capsule(x, y, 16, 16, 22, 16, 1.2f));
        return std::max(face, -hands); // the hands are cut out and show the rim colour behind
    }, {235, 235, 225, 255});
    add("check", [](float x, float y) {
        return std::min(capsule(x, y, 7, 16, 13, 23, 3), capsule(x, y, 13, 23, 25, 9, 3));
    }, {60, 200, 80, 255});
    add("cross", [](float x, float y) {
        return std::min(capsule(x, y, 8, 8, 24, 24, 3), capsule(x, y, 24, 8, 8, 24, 3));
    }, {220, 60, 50, 255});
    add("plus", [](float x, float y) {
        return std::min(box(x, y, 16, 16, 11, 3.5f, 1), box(x, y, 16, 16, 3.5f, 11, 1));
    }, {80, 160, 230, 255});
    add("minus", [](float x, float y) { return box(x, y, 16, 16, 11, 3.5f, 1); }, {80, 160, 230, 255});
    add("arrow_left", poly({4, 16, 15, 5, 15, 11, 28, 11, 28, 21, 15, 21, 15, 27}), {240, 240, 240, 255});
    add("arrow_right", poly({28, 16, 17, 27, 17, 21, 4, 21, 4, 11, 17, 11, 17, 5}), {240, 240, 240, 255});
    return out;
}

Canvas tile(int kind)
{
    const int n = 64;
    Canvas c(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float fx = float(x), fy = float(y);
            const float grain = hash01(std::uint32_t(x), std::uint32_t(y), std::uint32_t(10 + kind));
            Rgba p;
            switch (kind) {
            case 0: // grass
                p = scale(Rgba{70, 150, 60, 255}, 0.75f + 0.35f * value_noise(fx, fy, 8, 8, 3) + 0.2f * grain);
                break;
            case 1: { // stone bricks, 32 x 16 with every other row shifted
                const int row = y / 16;
                const int bx = (x + (row % 2) * 16) % 32, by = y % 16;
                const bool mortar = bx < 2 || by < 2;
                p = mortar ? Rgba{90, 85, 80, 255}
                           : scale(Rgba{150, 150, 155, 255}, 0.85f + 0.2f * value_noise(fx, fy, 4, 16, 4) + 0.1f * grain);
                break;
            }
            case 2: { // water
                const float wave = float(std::sin((fx + 8 * std::sin(fy * 2 * std::numbers::pi / 32)) * 2 * std::numbers::pi / 16));
                p = mix(Rgba{30, 90, 170, 255}, Rgba{120, 190, 240, 255}, clamp01(wave * 0.5f + 0.2f) * 0.7f);
                break;
            }
            case 3: // sand
                p = scale(Rgba{225, 200, 130, 255}, 0.9f + 0.1f * value_noise(fx, fy, 8, 8, 5) + (grain > 0.93f ? -0.2f : 0.f));
                break;
            case 4: // dirt
                p = scale(Rgba{120, 85, 55, 255}, 0.7f + 0.4f * value_noise(fx, fy, 8, 8, 6) + 0.15f * grain);
                break;
            default: { // ice
                const float crack = std::fabs(std::fmod(fx + fy * 0.5f + 64, 32.f) - 16) < 0.8f ? 1.f : 0.f;
                p = mix(scale(Rgba{190, 225, 245, 255}, 0.9f + 0.15f * value_noise(fx, fy, 16, 4, 7)), Rgba{255, 255, 255, 255}, crack * 0.8f);
                break;
            }
            }
            c.set(x, y, p);
        }
    return c;
}

const char* const kTiles[] = {"grass", "stone", "water", "sand", "dirt", "ice"};

Canvas button(Rgba colour, bool pressed, std::uint8_t alpha)
{
    const int w = 160, h = 48;
    Canvas c(w, h);
    const Rgba top = scale(colour, pressed ? 0.75f : 1.25f), bottom = scale(colour, pressed ? 1.15f : 0.7f);
    fill(c, 0, 0, w, h, [&](float x, float y) { return sdf::box(x, y, w / 2.f, h / 2.f, w / 2.f - 1, h / 2.f - 1, 12); },
         [&](float, float y, float d) {
             Rgba p = d > -2 ? kInk : mix(top, bottom, y / float(h));
             if (d <= -2 && d > -3.5f && y < h / 2.f)
                 p = mix(p, Rgba{255, 255, 255, 255}, pressed ? 0.1f : 0.4f);
             p.a = alpha;
             return p;
         });
    return c;
}

void atlases(const path& root)
{
    // Found through the index: icons in the text form, tiles in the binary form.
    const Page icon_page = pack_page("data/atlas/icons.png", icons());
    write_file(root, "data/atlas/icons.png", page_png(icon_page));
    write_file(root, "data/atlas/icons.res", atlas_res("icons", icon_page));

    std::vector<Sprite> tiles;
    for (int i = 0; i < int(std::size(kTiles)); ++i)
        tiles.push_back({std::string("data/atlas/tile_") + kTiles[i] + ".png", tile(i), {}});
    const Page tile_page = pack_page("data/atlas/tiles.png", std::move(tiles));
    write_file(root, "data/atlas/tiles.png", page_png(tile_page));
    write_file(root, "data/atlas/tiles.ta", atlas_ta({tile_page}));

    write_file(root, "data/atlas/default.tah",
               crlf({"ATLAS icons.res", "FILTER \"data/atlas/icon_.*\"", "ATLAS tiles.ta",
                     "FILTER \"data/atlas/tile_.*\"", "#EOF#"}));

    // Found by the numbered search: no index entry names the buttons.
    std::vector<Sprite> buttons;
    buttons.push_back({"data/atlas/button_normal.png", button({60, 120, 200, 255}, false, 255), {}});
    buttons.push_back({"data/atlas/button_hover.png", button({85, 150, 230, 255}, false, 255), {}});
    buttons.push_back({"data/atlas/button_pressed.png", button({45, 95, 165, 255}, true, 255), {}});
    buttons.push_back({"data/atlas/button_disabled.png", button({125, 125, 130, 255}, false, 170), {}});
    const Page button_page = pack_page("data/atlas/buttons.png", std::move(buttons));
    write_file(root, "data/atlas/buttons.png", page_png(button_page));
    write_file(root, "data/atlas/atlas1.res", atlas_res("buttons", button_page));
}

// ---- bitmaps: TGA and DDS ---------------------------------------------------------------------

Canvas half(const Canvas& src)
{
    const int w = std::max(1, src.width() / 2), h = std::max(1, src.height() / 2);
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const Rgba p = src.at(std::min(2 * x + i, src.width() - 1), std::min(2 * y + j, src.height() - 1));
                    sum[0] += p.r;
                    sum[1] += p.g;
                    sum[2] += p.b;
                    sum[3] += p.a;
                }
            out.set(x, y, {std::uint8_t((sum[0] + 2) / 4), std::uint8_t((sum[1] + 2) / 4),
                           std::uint8_t((sum[2] + 2) / 4), std::uint8_t((sum[3] + 2) / 4)});
        }
    return out;
}

void compress(const Canvas& c, bool dxt5, Bytes& out)
{
    for (int by = 0; by < (c.height() + 3) / 4; ++by)
        for (int bx = 0; bx < (c.width() + 3) / 4; ++bx) {
            std::uint8_t src[64];
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const Rgba p = c.at(std::min(bx * 4 + i, c.width() - 1), std::min(by * 4 + j, c.height() - 1));
                    std::uint8_t* d = &src[(j * 4 + i) * 4];
                    d[0] = p.r;
                    d[1] = p.g;
                    d[2] = p.b;
                    d[3] = p.a;
                }
            std::uint8_t block[16];
            stb_compress_dxt_block(block, src, dxt5 ? 1 : 0, STB_DXT_NORMAL);
            out.insert(out.end(), block, block + (dxt5 ? 16 : 8));
        }
}

// A DDS file of DXT1 or DXT5 blocks, with every mip level down to 1 x 1 when mips is set.
Bytes encode_dds(const Canvas& image, bool dxt5, bool mips)
{
    std::vector<Canvas> levels = {image};
    while (mips && (levels.back().width() > 1 || levels.back().height() > 1))
        levels.push_back(half(levels.back()));
    Bytes data;
    for (const Canvas& level : levels)
        compress(level, dxt5, data);
    const std::uint32_t main_size =
        std::uint32_t((image.width() + 3) / 4) * std::uint32_t((image.height() + 3) / 4) * (dxt5 ? 16u : 8u);

    Bytes b = {'D', 'D', 'S', ' '};
    put32(b, 124);
    put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (mips ? 0x20000u : 0u));
    put32(b, std::uint32_t(image.height()));
    put32(b, std::uint32_t(image.width()));
    put32(b, main_size);
    put32(b, 0);                                             // depth
    put32(b, mips ? std::uint32_t(levels.size()) : 0u);      // mip count
    for (int i = 0; i < 11; ++i)
        put32(b, 0);
    put32(b, 32);  // pixel format size
    put32(b, 0x4); // four-cc
    b.insert(b.end(), {'D', 'X', 'T', std::uint8_t(dxt5 ? '5' : '1')});
    for (int i = 0; i < 5; ++i)
        put32(b, 0);
    put32(b, 0x1000 | (mips ? 0x8u | 0x400000u : 0u));
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

void bitmaps(const path& root)
{
    write_file(root, "data/bitmaps/tile.tga", encode_tga(tile(0)));
    std::vector<std::uint8_t> mask(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            mask[std::size_t(y) * 64 + std::size_t(x)] =
                std::uint8_t(std::lround(255 * clamp01(1 - std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 32)));
    write_file(root, "data/bitmaps/mask.tga", encode_tga_grey(64, 64, mask));
    write_file(root, "data/bitmaps/tile_dxt1.dds", encode_dds(tile(1), false, true));
    write_file(root, "data/bitmaps/gem_dxt5.dds", encode_dds(gem_image(0), true, false));
}

// ---- start-up screens ---------------------------------------------------------------------------

// The logos the game shows one after the other at start, and the title screen's backdrop: flat
// bands with soft features, so a scaled draw keeps the band colours at their centres.
void startup_screens(const path& root)
{
    const int w = 512, h = 384;
    Canvas first(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float r = std::hypot(float(x) - w / 2.f, float(y) - h / 2.f);
            const float ring = clamp01(1 - std::fabs(r - 110) / 8);
            first.set(x, y, mix(mix(Rgba{20, 24, 40, 255}, Rgba{45, 50, 80, 255}, clamp01(1 - r / 300)),
                                Rgba{235, 190, 80, 255}, ring));
        }
    write_file(root, "iface/logo/logo1.jpg", encode_jpg(first, 90));

    Canvas second(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = std::fmod(float(x + 2 * y) + 0.5f, 48.f);
            const float band = clamp01(std::min(t, 48.f - t) - 18.f);
            second.set(x, y, mix(Rgba{30, 70, 50, 255}, Rgba{200, 230, 210, 255}, band * 0.35f));
        }
    write_file(root, "iface/logo/logo2.jpg", encode_jpg(second, 90));

    // Sky over the upper half, meadow under it, a horizon line between.
    Canvas title(256, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            Rgba c = y < 96 ? Rgba{70, 110, 170, 255} : Rgba{60, 120, 60, 255};
            if (y >= 92 && y < 100)
                c = Rgba{225, 200, 140, 255};
            title.set(x, y, c);
        }
    write_file(root, "data/images/title_backdrop.png", encode_png(title));
}

} // namespace
} // namespace tev::tools

int main(int argc, char** argv)
{
    using namespace tev::tools;
    return run_main("tev_imagegen", [&] {
        if (argc != 2)
            throw std::runtime_error("usage: tev_imagegen <program folder>");
        const std::filesystem::path root = argv[1];
        panels(root);
        gems(root);
        frame(root);
        cursor(root);
        quest_cursors(root);
        backdrop(root);
        atlases(root);
        bitmaps(root);
        field_art(root);
        startup_screens(root);
    });
}
