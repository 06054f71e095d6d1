// The displayed picture stretched to the TV's 640 x 480 with the window's
// bilinear filter.
#include "platform/gs/gs_present_scale.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

gs_image picture(u32 w, u32 h, u32 (*colour)(u32 x, u32 y)) {
    gs_image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    for (u32 y = 0; y < h; y++)
        for (u32 x = 0; x < w; x++) {
            u32 c = colour(x, y);
            for (int k = 0; k < 4; k++)
                img.rgba[(size_t(y) * w + x) * 4 + k] = u8(c >> (8 * k));
        }
    return img;
}

const u8* at(const gs_image& img, u32 x, u32 y) {
    return &img.rgba[(size_t(y) * img.width + x) * 4];
}

// Where the filter samples for output pixel d: centres on centres, held at
// the edges.
double source_position(u32 d, u32 in, u32 out) {
    double p = (d + 0.5) * in / out - 0.5;
    return std::clamp(p, 0.0, double(in - 1));
}

TEST(GsPresentScale, RampsStayRampsWithCentresOnCentres) {
    // Red rises across, green down: bilinear filtering reproduces a ramp at
    // the sampled position, which pins where each output pixel samples.
    const gs_image in =
        picture(512, 512, [](u32 x, u32 y) { return x / 2 | (y / 2) << 8 | 0xffu << 24; });
    gs_image out;
    gs_scale_bilinear(in, 640, 480, &out);
    ASSERT_EQ(out.width, 640u);
    ASSERT_EQ(out.height, 480u);
    ASSERT_EQ(out.rgba.size(), 640u * 480 * 4);
    for (u32 x = 0; x < 640; x += 7) {
        // x / 2 is a staircase: interpolate it between the two source pixels.
        const double p = source_position(x, 512, 640);
        const u32 i = u32(p);
        const double want = std::floor(i / 2.0) + (p - i) * ((std::min(i + 1, 511u) / 2) - i / 2);
        EXPECT_NEAR(at(out, x, 100)[0], want, 1.0) << "x " << x;
    }
    for (u32 y = 0; y < 480; y += 5) {
        const double p = source_position(y, 512, 480);
        const u32 i = u32(p);
        const double want = std::floor(i / 2.0) + (p - i) * ((std::min(i + 1, 511u) / 2) - i / 2);
        EXPECT_NEAR(at(out, 300, y)[1], want, 1.0) << "y " << y;
    }
    EXPECT_EQ(at(out, 0, 0)[3], 255);
}

TEST(GsPresentScale, FlatStaysFlatAndTheSameSizeIsACopy) {
    const gs_image white = picture(512, 448, [](u32, u32) { return ~0u; });
    gs_image out;
    gs_scale_bilinear(white, 640, 480, &out);
    for (u8 v : out.rgba)
        ASSERT_EQ(v, 255);

    std::mt19937 rng(16);
    gs_image noise;
    noise.width = 37;
    noise.height = 11;
    noise.rgba.resize(37 * 11 * 4);
    for (u8& v : noise.rgba)
        v = u8(rng());
    gs_scale_bilinear(noise, 37, 11, &out);
    EXPECT_EQ(out.rgba, noise.rgba);
}

// The filter one pixel at a time as its definition reads: positions and
// weights in 256ths, each source row mixed across first (channel x 256), then
// two such rows mixed down and rounded.
std::vector<u8> scale_by_definition(const gs_image& in, u32 w, u32 h) {
    auto tap_of = [](u32 d, u32 size_in, u32 size_out, u32* first, u32* second) {
        s64 pos = std::max<s64>(0, s64(2 * d + 1) * size_in * 256 / (2 * s64(size_out)) - 128);
        *first = u32(pos >> 8);
        *second = *first + 1;
        if (*second >= size_in) {
            *first = *second = size_in - 1;
            return 0u;
        }
        return u32(pos & 255);
    };
    std::vector<u8> out(size_t(w) * h * 4);
    for (u32 y = 0; y < h; y++) {
        u32 r0, r1;
        const u32 wy = tap_of(y, in.height, h, &r0, &r1);
        for (u32 x = 0; x < w; x++) {
            u32 c0, c1;
            const u32 wx = tap_of(x, in.width, w, &c0, &c1);
            for (int k = 0; k < 4; k++) {
                auto across = [&](u32 row) {
                    return at(in, c0, row)[k] * (256 - wx) + at(in, c1, row)[k] * wx;
                };
                out[(size_t(y) * w + x) * 4 + k] =
                    u8((across(r0) * (256 - wy) + across(r1) * wy + 32768) >> 16);
            }
        }
    }
    return out;
}

TEST(GsPresentScale, NoiseOfEverySizeGivesTheDefinitionExactly) {
    // Odd sizes up and down exercise the tails of the vector loops; values
    // near 255 the largest sums.
    const u32 sizes[][4] = {{512, 448, 640, 480}, {512, 512, 640, 480}, {37, 11, 101, 29},
                            {3, 2, 1, 1},         {1, 1, 5, 3},         {640, 480, 333, 217},
                            {17, 9, 18, 10}};
    std::mt19937 rng(1618);
    for (const auto& s : sizes) {
        gs_image in;
        in.width = s[0];
        in.height = s[1];
        in.rgba.resize(size_t(s[0]) * s[1] * 4);
        for (u8& v : in.rgba)
            v = rng() % 4 ? u8(rng()) : u8(255 - rng() % 3);
        gs_image out;
        gs_scale_bilinear(in, s[2], s[3], &out);
        ASSERT_EQ(out.rgba, scale_by_definition(in, s[2], s[3]))
            << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3];
    }
}

TEST(GsPresentScale, NothingDisplayedIsBlack) {
    gs_image out;
    gs_scale_bilinear(gs_image{}, 640, 480, &out);
    ASSERT_EQ(out.rgba.size(), 640u * 480 * 4);
    EXPECT_EQ(at(out, 639, 479)[0], 0);
    EXPECT_EQ(at(out, 639, 479)[3], 255);
}

// A hard edge between two columns blurs over at most the two output pixels
// whose samples fall between them.
TEST(GsPresentScale, AHardEdgeBlursOverOnePixel) {
    const gs_image in = picture(512, 512, [](u32 x, u32) { return x < 256 ? 0xff000000u : ~0u; });
    gs_image out;
    gs_scale_bilinear(in, 640, 480, &out);
    u32 partial = 0;
    for (u32 x = 0; x < 640; x++) {
        const u8 v = at(out, x, 240)[0];
        if (x < 319) {
            EXPECT_EQ(v, 0) << x;
        }
        if (x > 320) {
            EXPECT_EQ(v, 255) << x;
        }
        if (v != 0 && v != 255) partial++;
    }
    EXPECT_LE(partial, 2u);
}

} // namespace
