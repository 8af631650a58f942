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

// Plate states 0 to 3: a stone slab that grows firmer, 3 with a crack.
Canvas plate(int state)
{
    Canvas c(kSize, kSize);
    const Rgba base = mix(Rgba{150, 120, 90, 110}, Rgba{110, 80, 50, 230}, float(state) / 3);
    fill(c, 0, 0, kSize, kSize, [](float x, float y) { return sdf::box(x, y, kMid, kMid, 30, 30, 6); },
         [&](float x, float y, float d) {
             const float grain = hash01(std::uint32_t(x), std::uint32_t(y), 11 + std::uint32_t(state));
             Rgba p = scale(base, 0.85f + 0.3f * grain);
             if (d > -3)
                 p = scale(base, 0.5f);
             return p;
         });
    if (state == 3)
        fill(c, 0, 0, kSize, kSize,
             [](float x, float y) {
                 return std::min(sdf::capsule(x, y, 14, 10, 30, 34, 1.2f), sdf::capsule(x, y, 30, 34, 50, 52, 1.2f));
             },
             Rgba{40, 25, 15, 255});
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

// Border pieces: edges 0..3 (+x, +y, -x, -y sides), outer corners 4..7 and inner corners 8..11
// in the same turn.
Canvas border(int piece)
{
    Canvas c(kSize, kSize);
    const Rgba wood = {120, 80, 40, 255};
    Sdf shape;
    if (piece < 4) {
        static const float bars[4][4] = {{58, 0, 58, 64}, {0, 58, 64, 58}, {6, 0, 6, 64}, {0, 6, 64, 6}};
        const float* b = bars[piece];
        shape = [b](float x, float y) { return sdf::capsule(x, y, b[0], b[1], b[2], b[3], 5); };
    } else {
        // The corner's point: (+x, +y), (-x, +y), (-x, -y), (+x, -y) by turn.
        static const float corners[4][2] = {{58, 58}, {6, 58}, {6, 6}, {58, 6}};
        const float* p = corners[(piece - 4) % 4];
        const bool outer = piece < 8;
        shape = [p, outer](float x, float y) {
            const float r = std::hypot(x - p[0], y - p[1]);
            return outer ? std::abs(r - 26) - 5 : sdf::circle(x, y, p[0], p[1], 10);
        };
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
}

} // namespace tev::tools
