// The pictures that close the attract demo: a banana, and a white sheet with
// a window of exactly that banana's outline. Drawn at the same place and
// size, the sheet covers the screen but for the banana, so the demo's
// picture shows through the banana's shape while it shrinks away.
#include "bitmaps/bitmap_art.h"
#include "bitmaps/bitmap_groups.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 MASK_SIZE = 64;
constexpr s32 MASK_SAMPLES = 4; // per side, for smooth edges

// The banana's body: a band bent like a smile around the picture's centre,
// thinning to its tips. Coordinates in texels.
bool banana_body_holds(f32 x, f32 y) {
    const f32 u = (x - 32.0f) / 29.0f;
    if (u <= -1.0f || u >= 1.0f) return false;
    const f32 centre = 38.0f - 20.0f * u * u;
    const f32 half = 9.0f * std::pow(1.0f - u * u, 0.6f);
    return std::fabs(y - centre) < half;
}

// The stalk at the right tip.
bool banana_stalk_holds(f32 x, f32 y) {
    const f32 dx = (x - 60.0f) / 3.0f, dy = (y - 17.0f) / 4.0f;
    return dx * dx + dy * dy < 1.0f;
}

// How much of texel (x, y) the banana covers, 0..1, and whether the stalk
// is most of it.
f32 banana_coverage(s32 x, s32 y, bool* stalk) {
    s32 in = 0, stalk_in = 0;
    for (s32 j = 0; j < MASK_SAMPLES; ++j)
        for (s32 i = 0; i < MASK_SAMPLES; ++i) {
            const f32 px = f32(x) + (f32(i) + 0.5f) / MASK_SAMPLES,
                      py = f32(y) + (f32(j) + 0.5f) / MASK_SAMPLES;
            if (banana_stalk_holds(px, py)) {
                ++in;
                ++stalk_in;
            } else if (banana_body_holds(px, py)) {
                ++in;
            }
        }
    *stalk = stalk_in * 2 > in;
    return f32(in) / f32(MASK_SAMPLES * MASK_SAMPLES);
}

u32 mask_argb(f32 alpha, u32 r, u32 g, u32 b) {
    const u32 a = u32(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    return a << 24 | r << 16 | g << 8 | b;
}

} // namespace

void bitmap_com_add_demo_mask(std::vector<tpl_image>& images) {
    art_canvas banana(MASK_SIZE, MASK_SIZE), window(MASK_SIZE, MASK_SIZE);
    for (s32 y = 0; y < s32(MASK_SIZE); ++y)
        for (s32 x = 0; x < s32(MASK_SIZE); ++x) {
            bool stalk = false;
            const f32 c = banana_coverage(x, y, &stalk);
            // Lighter along the top of the band, riper below.
            const f32 shade = std::clamp(f32(y) / f32(MASK_SIZE), 0.0f, 1.0f);
            banana.put(x, y,
                       stalk ? mask_argb(c, 0x60, 0x40, 0x20)
                             : mask_argb(c, 255, u32(235 - 50 * shade), u32(70 - 50 * shade)));
            window.put(x, y, mask_argb(1.0f - c, 255, 255, 255));
        }
    images[BMP_COM_DEMO_BANANA] = art_to_tpl(banana);
    images[BMP_COM_DEMO_WINDOW] = art_to_tpl(window);
}
