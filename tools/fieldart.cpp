#include "tools/fieldart.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "tools/genutil.h"

namespace tev::tools {
namespace {

using std::filesystem::path;

constexpr int kSize = 64;
constexpr float kMid = 32;

void write(const path& root, const std::string& name, const Canvas& c)
{
    write_file(root, "data/images/field/" + name + ".png", encode_png(c));
}

// Plate states 0 to 3. 0 is the plain floor, a quiet grey stone; each plate a player must break
// reads apart from it and from the others by hue and weight, also around a token, which hides the
// middle: 1 a golden slab with one inset line, 2 a copper slab with two lines and corner studs,
// 3 a cracked slab of dark violet slate.
Canvas plate(int state)
{
    static const Rgba bases[4] = {{120, 124, 132, 120}, {222, 172, 64, 225}, {170, 78, 36, 240}, {64, 40, 96, 250}};
    const Rgba base = bases[state];
    const int lines = state == 1 ? 1 : state == 2 ? 2 : 0;
    Canvas c(kSize, kSize);
    fill(
        c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::box(x, y, kMid, kMid, 30, 30, 6); },
        [&](float x, float y, float d) {
            if (d > -3)
                return scale(base, state == 0 ? 0.8f : 0.45f);
            const float grain = hash01(std::uint32_t(x), std::uint32_t(y), 11 + std::uint32_t(state));
            Rgba p = scale(base, 0.85f + 0.3f * grain);
            for (int line = 0; line < lines; ++line)
                if (std::abs(-d - float(8 + 6 * line)) < 1.5f)
                    p = scale(base, 1.35f);
            return p;
        });
    if (state == 2)
        for (const float sx : {12.f, 52.f})
            for (const float sy : {12.f, 52.f})
                fill(
                    c, 0, 0, kSize, kSize, [=](float x, float y) { return sdf::circle(x, y, sx, sy, 3.5f); },
                    Rgba{250, 210, 150, 255});
    if (state == 3)
        fill(
            c, 0, 0, kSize, kSize,
            [](float x, float y) {
                return std::min(sdf::capsule(x, y, 14, 10, 30, 34, 1.2f), sdf::capsule(x, y, 30, 34, 50, 52, 1.2f));
            },
            Rgba{20, 12, 24, 255});
    return c;
}

// Ice states 0 to 3: a pale block, thicker and bluer with each state.
Canvas ice(int state)
{
    Canvas c(kSize, kSize);
    const std::uint8_t alpha = std::uint8_t(70 + 50 * state);
    fill(c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::box(x, y, kMid, kMid, 30, 30, 10); },
         [&](float x, float y, float d) {
             const float shine = clamp01(1 - std::abs((x - y) / 10.f));
             Rgba p = mix(Rgba{190, 225, 255, alpha}, Rgba{255, 255, 255, 240}, 0.6f * shine);
             if (d > -2)
                 p = Rgba{235, 250, 255, 230};
             return p;
         });
    return c;
}

Canvas liana()
{
    Canvas c(kSize, kSize);
    auto vine = [](float x, float y) {
        return std::min({sdf::capsule(x, y, 4, 8, 60, 56, 3), sdf::capsule(x, y, 8, 58, 56, 6, 3),
                         sdf::circle(x, y, 20, 20, 6), sdf::circle(x, y, 44, 44, 6)});
    };
    fill(c, 0, 0, kSize, kSize, vine, [](float, float, float d) {
        return d > -1.5f ? Rgba{20, 60, 20, 255} : Rgba{60, 150, 50, 255};
    });
    return c;
}

// Every pixel by its distance from the middle (1 at the edge's centre) and its place.
template <class Paint>
Canvas radial(Paint paint)
{
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            c.set(x, y, paint(std::hypot(float(x) + 0.5f - kMid, float(y) + 0.5f - kMid) / kMid, x, y));
    return c;
}

// Gloom: a dark haze, thickest in the middle.
Canvas gloom()
{
    return radial([](float r, int x, int y) {
        const float n = hash01(std::uint32_t(x / 4), std::uint32_t(y / 4), 7);
        const float a = clamp01(1.1f - r) * (0.75f + 0.25f * n);
        return Rgba{30, 20, 45, std::uint8_t(std::lround(220 * a))};
    });
}

// A road piece: a band from the centre to each neighbour's edge, a round cap at an end.
Canvas road(int mask)
{
    const float reach[4][2] = {{64, kMid}, {kMid, 64}, {0, kMid}, {kMid, 0}};
    Canvas c(kSize, kSize);
    auto shape = [&](float x, float y) {
        float d = sdf::circle(x, y, kMid, kMid, (mask & 16) ? 14 : 11);
        for (int bit = 0; bit < 4; ++bit)
            if (mask & (1 << bit))
                d = std::min(d, sdf::capsule(x, y, kMid, kMid, reach[bit][0], reach[bit][1], 11));
        return d;
    };
    fill(c, 0, 0, kSize, kSize, shape, [](float x, float y, float d) {
        if (d > -2.5f)
            return Rgba{90, 70, 40, 255};
        return scale(Rgba{200, 170, 110, 255}, 0.85f + 0.2f * hash01(std::uint32_t(x), std::uint32_t(y), 5));
    });
    return c;
}

// Border pieces: edges 0..3, outer corners 4..7 and inner corners 8..11 in the same turn. A piece
// stands on a hole, centred where the hole meets the board (the middle of the shared side, or the
// shared corner), and its wood lies on the hole's side, so the frame runs around the outer cells.
// An edge of kind d has its cell in direction d (+x, +y, -x, -y); an outer corner's cell, and an
// inner corner's two cells, lie towards directions d and d + 1.
Canvas border(int piece)
{
    Canvas c(kSize, kSize);
    const Rgba wood = {120, 80, 40, 255};
    // A bar's line: 6 pixels from the middle, away from the cell.
    constexpr float kIn = kMid - 6, kOut = kMid + 6;
    Sdf shape;
    if (piece < 4) {
        static const float bars[4][4] = {
            {kIn, 0, kIn, 64}, {0, kIn, 64, kIn}, {kOut, 0, kOut, 64}, {0, kOut, 64, kOut}};
        const float* b = bars[piece];
        shape = [b](float x, float y) { return sdf::capsule(x, y, b[0], b[1], b[2], b[3], 5); };
    } else {
        // The signs of directions d and d + 1: (+x, +y), (-x, +y), (-x, -y), (+x, -y) by turn.
        static const float turns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        const float sx = turns[(piece - 4) % 4][0], sy = turns[(piece - 4) % 4][1];
        if (piece < 8) {
            // Outer: a quarter ring round the cell's corner, away from the cell, joining the bars
            // of the two edges that meet there.
            shape = [sx, sy](float x, float y) {
                const float ring = std::abs(std::hypot(x - kMid, y - kMid) - 6) - 5;
                return std::max({ring, (x - kMid) * sx, (y - kMid) * sy});
            };
        } else {
            // Inner: a knob where the bars of the hole's two edges cross.
            shape = [sx, sy](float x, float y) { return sdf::circle(x, y, kMid - 6 * sx, kMid - 6 * sy, 6); };
        }
    }
    fill(c, 0, 0, kSize, kSize, shape, [&](float x, float y, float d) {
        return d > -1.5f ? scale(wood, 0.5f) : scale(wood, 0.9f + 0.2f * hash01(std::uint32_t(x), std::uint32_t(y), 3));
    });
    return c;
}

// A road train's car seen from above, facing +x: a body on four wheels; the head's has a cab
// and a lamp at its front.
Canvas cart(bool head)
{
    Canvas c(kSize, kSize);
    auto wheels = [](float x, float y) {
        return std::min({sdf::circle(x, y, 18, 12, 6), sdf::circle(x, y, 46, 12, 6), sdf::circle(x, y, 18, 52, 6),
                         sdf::circle(x, y, 46, 52, 6)});
    };
    fill(c, 0, 0, kSize, kSize, wheels, Rgba{40, 40, 45, 255});
    const Rgba body = head ? Rgba{170, 40, 35, 255} : Rgba{60, 110, 160, 255};
    fill(c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::box(x, y, kMid, kMid, 26, 18, 6); },
         [&](float x, float y, float d) {
             return d > -2.5f ? scale(body, 0.5f) : scale(body, 0.9f + 0.2f * hash01(std::uint32_t(x), std::uint32_t(y), 9));
         });
    if (head) {
        fill(c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::box(x, y, 24, kMid, 10, 12, 3); },
             Rgba{230, 220, 180, 255});
        fill(c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::circle(x, y, 54, kMid, 5); },
             Rgba{255, 240, 120, 255});
    }
    return c;
}

// The head's light: a soft yellow glow, brightest in the middle.
Canvas glow()
{
    return radial([](float r, int, int) {
        return Rgba{255, 240, 150, std::uint8_t(std::lround(200 * clamp01(1 - r) * clamp01(1 - r)))};
    });
}

// The game screen's clock face, 160 pixels across: a dark disc with a light rim, a tick for every
// 6 degrees and a longer one for every minute (36 degrees). The time sector, the minutes' numbers
// and the hand are drawn over it; the face is crisp at its own size, unlike a stretched glow.
Canvas dial()
{
    constexpr int size = 160;
    constexpr float mid = 80;
    constexpr float pi = 3.14159265f;
    Canvas c(size, size);
    fill(c, 0, 0, size, size, [](float x, float y) { return sdf::circle(x, y, mid, mid, 78); },
         Rgba{215, 195, 140, 255});
    fill(c, 0, 0, size, size, [](float x, float y) { return sdf::circle(x, y, mid, mid, 74); },
         [](float x, float y, float) {
             const float r = std::hypot(x - mid, y - mid) / 74;
             return scale(Rgba{46, 42, 64, 250}, 1.1f - 0.3f * r);
         });
    for (int k = 0; k < 60; ++k) {
        const float a = float(k) * 6 * pi / 180;
        const bool minute = k % 6 == 0;
        const float inner = minute ? 62 : 67;
        const float dx = -std::sin(a), dy = -std::cos(a);
        fill(c, 0, 0, size, size,
             [=](float x, float y) {
                 return sdf::capsule(x, y, mid + dx * inner, mid + dy * inner, mid + dx * 71, mid + dy * 71,
                                     minute ? 1.6f : 0.8f);
             },
             minute ? Rgba{240, 225, 180, 255} : Rgba{170, 160, 150, 255});
    }
    return c;
}

// A beetle seen from above, facing +x: six legs and two feelers, a head and a green shell split
// down its back, so that it reads as a creature and not as one of the tokens.
Canvas beetle()
{
    Canvas c(kSize, kSize);
    auto legs = [](float x, float y) {
        float d = std::min(sdf::capsule(x, y, 50, 28, 60, 18, 1.5f), sdf::capsule(x, y, 50, 36, 60, 46, 1.5f));
        for (const float lx : {22.f, 32.f, 42.f})
            d = std::min({d, sdf::capsule(x, y, lx, 32, lx - 6, 6, 2), sdf::capsule(x, y, lx, 32, lx - 6, 58, 2)});
        return d;
    };
    fill(c, 0, 0, kSize, kSize, legs, Rgba{30, 24, 20, 255});
    fill(
        c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::circle(x, y, 47, kMid, 7); }, Rgba{45, 35, 30, 255});
    const Rgba shell = {40, 120, 95, 255};
    fill(
        c, 0, 0, kSize, kSize, [](float x, float y) { return (std::hypot((x - 28) / 20, (y - kMid) / 17) - 1) * 17; },
        [&](float x, float y, float d) {
            if (d > -2 || std::abs(y - kMid) < 1.2f)
                return scale(shell, 0.3f);
            const float spot = clamp01(1 - std::hypot(x - 22, y - 24) / 9);
            return mix(scale(shell, 0.8f + 0.3f * clamp01(-d / 10)), Rgba{200, 255, 220, 255}, 0.6f * spot);
        });
    return c;
}

// A demon: a pale horned face with slanted eyes and a grin, drawn over the token it rides. It is
// light, so that the red the field tints it with shows.
Canvas demon()
{
    Canvas c(kSize, kSize);
    const Rgba ink = {50, 10, 40, 255};
    const std::vector<float> left = {14, 26, 6, 4, 26, 18}, right = {50, 26, 58, 4, 38, 18};
    fill(
        c, 0, 0, kSize, kSize,
        [&](float x, float y) { return std::min(sdf::polygon(x, y, left), sdf::polygon(x, y, right)) - 1; },
        [&](float, float, float d) {
            return d > -1.5f ? ink : Rgba{235, 225, 215, 255};
        });
    fill(
        c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::circle(x, y, kMid, 36, 22); },
        [&](float x, float y, float d) {
            if (d > -2)
                return ink;
            return mix(Rgba{250, 245, 240, 255}, Rgba{205, 195, 195, 255}, clamp01(std::hypot(x - 26, y - 28) / 26));
        });
    const std::vector<float> eye_l = {18, 30, 29, 34, 20, 38}, eye_r = {46, 30, 35, 34, 44, 38};
    fill(
        c, 0, 0, kSize, kSize,
        [&](float x, float y) {
            const float eyes = std::min(sdf::polygon(x, y, eye_l), sdf::polygon(x, y, eye_r));
            const float mouth = std::max(std::abs(std::hypot(x - kMid, y - 36) - 13) - 2, 44 - y);
            return std::min(eyes, mouth);
        },
        ink);
    return c;
}

} // namespace

std::vector<int> road_masks()
{
    std::vector<int> masks;
    for (int mask = 1; mask <= 24; ++mask) {
        const int neighbours = std::popcount(unsigned(mask & 15));
        // Bit 16 only at a lone cell or a dead end.
        if (mask < 16 || neighbours <= 1)
            masks.push_back(mask);
    }
    return masks;
}

void field_art(const path& root)
{
    for (int state = 0; state < 4; ++state) {
        write(root, "plate_" + std::to_string(state), plate(state));
        write(root, "ice_" + std::to_string(state), ice(state));
    }
    write(root, "liana", liana());
    write(root, "gloom", gloom());
    for (int mask : road_masks())
        write(root, "road_" + std::to_string(mask), road(mask));
    for (int piece = 0; piece < 12; ++piece)
        write(root, "border_" + std::to_string(piece), border(piece));
    write(root, "head", cart(true));
    write(root, "car", cart(false));
    write(root, "glow", glow());
    // Not a board picture: it stays out of the board's atlas page.
    write_file(root, "data/images/clock_dial.png", encode_png(dial()));
    write(root, "beetle", beetle());
    write(root, "demon", demon());
}

} // namespace tev::tools
