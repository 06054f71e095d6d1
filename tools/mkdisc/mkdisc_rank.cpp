// The rank screens' full-screen backgrounds: four 640 x 480 4-bit pictures
// of our own in the "spr_bg" pack, one per game family (the boat pages share
// the golf picture).
#include "gct/gct_writer.h"
#include "mkdisc/mkdisc.h"

#include <cmath>
#include <functional>

namespace {

constexpr u32 WIDTH = 640;
constexpr u32 HEIGHT = 480;

// Sixteen shades from dark to mid of one hue, as the GS stores colours.
std::vector<u32> shades(u32 r, u32 g, u32 b) {
    std::vector<u32> p;
    for (u32 i = 0; i < 16; ++i) {
        const u32 k = 40 + i * 8; // 40..160 of 255: the table stays readable over it
        p.push_back(0x80000000u | (b * k / 255) << 16 | (g * k / 255) << 8 | (r * k / 255));
    }
    return p;
}

std::vector<u8> picture(u32 r, u32 g, u32 b, const std::function<u32(u32, u32)>& shade) {
    gct_picture pic;
    pic.palette = shades(r, g, b);
    pic.texels.resize(WIDTH * HEIGHT);
    for (u32 y = 0; y < HEIGHT; ++y)
        for (u32 x = 0; x < WIDTH; ++x)
            pic.texels[y * WIDTH + x] = u8(shade(x, y) & 15);
    return gct_build(WIDTH, HEIGHT, {pic});
}

} // namespace

void mkdisc_add_rank_backgrounds(mkdisc_desc* desc) {
    // Race: diagonal speed stripes.
    const auto race = picture(80, 140, 255, [](u32 x, u32 y) { return ((x + 2 * y) / 40) % 2 ? 9 : 4; });
    // Target: rings about the centre.
    const auto target = picture(255, 90, 70, [](u32 x, u32 y) {
        const double d = std::hypot(double(x) - 320.0, double(y) - 240.0);
        return u32(d / 30.0) % 2 ? 10 : 3;
    });
    // Bowling: lanes with a glow toward the pins.
    const auto bowling = picture(230, 180, 90, [](u32 x, u32 y) { return (x / 80) % 2 ? 2 + y / 60 : 1 + y / 80; });
    // Golf: rolling greens.
    const auto golf = picture(90, 220, 110, [](u32 x, u32 y) {
        const double hill = 240.0 + 40.0 * std::sin(double(x) / 70.0);
        return double(y) > hill ? 8 + (y / 40) % 3 : 3;
    });
    desc->packs.push_back({"spr_bg",
                           {{"bg_rac.gct", race},
                            {"bg_tgt.gct", target},
                            {"bg_bwl.gct", bowling},
                            {"bg_glf.gct", golf}}});
}
