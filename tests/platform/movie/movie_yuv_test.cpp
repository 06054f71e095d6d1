// Movie pictures into GS pixels: colours against the matrices' own numbers
// (the colour-bar levels, the range ends and what lies past them), which luma
// pixels share a chroma sample, odd sizes, and a whole decoded picture of the
// demo movie against the decoding library's accurate converter.
#include "platform/movie/movie_yuv.h"

#include "platform/movie/mwply.h"
#include "platform/sound/mixer/mixer.h"
#include "sfd/sfd_demo.h"
#include "sfd/sfd_writer.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture whose planes are filled by the caller; rows longer than the
// picture (their ends hold values no pixel may show).
struct planes {
    u32 width, height, cw, ch;
    s32 stride[3];
    std::vector<u8> p[3];
    planes(u32 w, u32 h, u8 sx, u8 sy) : width(w), height(h) {
        cw = (w + (1u << sx) - 1) >> sx;
        ch = (h + (1u << sy) - 1) >> sy;
        stride[0] = s32(w + 13);
        stride[1] = stride[2] = s32(cw + 7);
        p[0].assign(size_t(stride[0]) * h, 255);
        p[1].assign(size_t(stride[1]) * ch, 0);
        p[2].assign(size_t(stride[2]) * ch, 0);
        for (u32 i = 0; i < 3; ++i) {
            const u32 w_i = i == 0 ? w : cw, h_i = i == 0 ? h : ch;
            for (u32 y = 0; y < h_i; ++y)
                for (u32 x = 0; x < w_i; ++x)
                    p[i][size_t(y) * u32(stride[i]) + x] = i == 0 ? 126 : 128;
        }
        pic.width = w;
        pic.height = h;
        pic.shift_x = sx;
        pic.shift_y = sy;
        for (int i = 0; i < 3; ++i) {
            pic.plane[i] = p[i].data();
            pic.stride[i] = stride[i];
        }
    }
    u8& at(int plane, u32 x, u32 y) { return p[plane][size_t(y) * u32(stride[plane]) + x]; }
    movie_yuv_picture pic;
};

struct colour_case {
    movie_yuv_matrix matrix;
    bool full;
    u8 y, u, v;
    u8 r, g, b;
    const char* what;
};

// Expected levels from the matrices' equations (Kr, Kb of each; limited
// range scaled by 255/219 and 255/224), rounded and clamped to 0-255.
const colour_case COLOURS[] = {
    {MOVIE_YUV_BT601, false, 16, 128, 128, 0, 0, 0, "black"},
    {MOVIE_YUV_BT601, false, 235, 128, 128, 255, 255, 255, "white"},
    {MOVIE_YUV_BT601, false, 180, 128, 128, 191, 191, 191, "75% white"},
    {MOVIE_YUV_BT601, false, 162, 44, 142, 192, 192, 1, "75% yellow"},
    {MOVIE_YUV_BT601, false, 131, 156, 44, 0, 191, 190, "75% cyan"},
    {MOVIE_YUV_BT601, false, 112, 72, 58, 0, 191, 0, "75% green"},
    {MOVIE_YUV_BT601, false, 84, 184, 198, 191, 0, 192, "75% magenta"},
    {MOVIE_YUV_BT601, false, 65, 100, 212, 191, 0, 1, "75% red"},
    {MOVIE_YUV_BT601, false, 35, 212, 114, 0, 1, 192, "75% blue"},
    {MOVIE_YUV_BT601, false, 81, 90, 240, 254, 0, 0, "red"},
    {MOVIE_YUV_BT601, false, 145, 54, 34, 0, 255, 1, "green"},
    {MOVIE_YUV_BT601, false, 41, 240, 110, 0, 0, 255, "blue"},
    {MOVIE_YUV_BT601, false, 0, 128, 128, 0, 0, 0, "below black"},
    {MOVIE_YUV_BT601, false, 255, 128, 128, 255, 255, 255, "above white"},
    {MOVIE_YUV_BT601, false, 16, 240, 128, 0, 0, 226, "Cb at its top"},
    {MOVIE_YUV_BT601, false, 16, 16, 128, 0, 44, 0, "Cb at its foot"},
    {MOVIE_YUV_BT601, false, 128, 128, 240, 255, 39, 130, "Cr at its top"},
    {MOVIE_YUV_BT601, false, 128, 128, 16, 0, 221, 130, "Cr at its foot"},
    {MOVIE_YUV_BT601, false, 16, 16, 16, 0, 135, 0, "all at their feet"},
    {MOVIE_YUV_BT601, false, 235, 240, 240, 255, 120, 255, "all at their tops"},
    {MOVIE_YUV_BT601, false, 0, 0, 0, 0, 136, 0, "all zero"},
    {MOVIE_YUV_BT601, false, 255, 255, 255, 255, 125, 255, "all 255"},
    {MOVIE_YUV_BT709, false, 168, 44, 136, 191, 191, 0, "709 75% yellow"},
    {MOVIE_YUV_BT709, false, 145, 147, 44, 0, 191, 190, "709 75% cyan"},
    {MOVIE_YUV_BT709, false, 134, 63, 52, 1, 192, 0, "709 75% green"},
    {MOVIE_YUV_BT709, false, 63, 193, 204, 191, 0, 192, "709 75% magenta"},
    {MOVIE_YUV_BT709, false, 51, 109, 212, 191, 0, 1, "709 75% red"},
    {MOVIE_YUV_BT709, false, 28, 212, 120, 0, 0, 191, "709 75% blue"},
    {MOVIE_YUV_BT601, true, 0, 128, 128, 0, 0, 0, "full-range black"},
    {MOVIE_YUV_BT601, true, 255, 128, 128, 255, 255, 255, "full-range white"},
    {MOVIE_YUV_BT601, true, 76, 85, 255, 254, 0, 0, "full-range red"},
    {MOVIE_YUV_BT601, true, 150, 44, 21, 0, 255, 1, "full-range green"},
    {MOVIE_YUV_BT601, true, 29, 255, 107, 0, 0, 254, "full-range blue"},
};

// Each triple over a picture 16 + 5 wide, so the wide loops and the narrow
// one all make it.
TEST(MovieYuv, ColoursAreTheMatricesOwn) {
    for (const colour_case& c : COLOURS) {
        planes pl(21, 2, 0, 0);
        for (u32 y = 0; y < 2; ++y)
            for (u32 x = 0; x < 21; ++x) {
                pl.at(0, x, y) = c.y;
                pl.at(1, x, y) = c.u;
                pl.at(2, x, y) = c.v;
            }
        pl.pic.matrix = c.matrix;
        pl.pic.full_range = c.full;
        std::vector<u8> out(21 * 2 * 4);
        movie_yuv_to_gs32(pl.pic, out.data());
        for (u32 i = 0; i < 21 * 2; ++i) {
            const u8* px = &out[4 * i];
            ASSERT_EQ(px[0], c.r) << c.what << " pixel " << i;
            ASSERT_EQ(px[1], c.g) << c.what << " pixel " << i;
            ASSERT_EQ(px[2], c.b) << c.what << " pixel " << i;
            ASSERT_EQ(px[3], 0x80) << c.what << " pixel " << i;
        }
    }
}

// One chroma sample marked red on grey: exactly the luma pixels it covers
// turn red, up to the odd right and bottom edges, in the wide loop and the
// narrow one.
TEST(MovieYuv, EachChromaSampleCoversItsBlockOfLuma) {
    const struct {
        u8 sx, sy;
        u32 cx, cy;
    } cases[] = {
        {1, 1, 0, 0},  {1, 1, 7, 1}, {1, 1, 8, 2},  {1, 1, 15, 0}, {1, 1, 16, 1}, {1, 1, 17, 3},
        {1, 0, 17, 6}, {1, 0, 3, 2}, {0, 0, 31, 0}, {0, 0, 34, 6}, {0, 1, 20, 3}, {0, 0, 0, 0},
    };
    constexpr u32 W = 35, H = 7; // 16 + 16 + 3 wide, odd both ways
    for (const auto& c : cases) {
        planes pl(W, H, c.sx, c.sy);
        pl.at(2, c.cx, c.cy) = 240;
        std::vector<u8> out(W * H * 4);
        movie_yuv_to_gs32(pl.pic, out.data());
        for (u32 y = 0; y < H; ++y)
            for (u32 x = 0; x < W; ++x) {
                const bool covered = (x >> c.sx) == c.cx && (y >> c.sy) == c.cy;
                const u8* px = &out[4 * (y * W + x)];
                // Y 126 is grey 128; Cr 240 pushes red past its top.
                EXPECT_EQ(px[0], covered ? 255 : 128)
                    << "layout " << int(c.sx) << int(c.sy) << " sample " << c.cx << "," << c.cy
                    << " pixel " << x << "," << y;
                EXPECT_EQ(px[2], 128);
            }
    }
}

// Random pictures of every layout, matrix and range, sizes and row lengths:
// each way through the conversion makes the same bytes, and each pixel is
// within one level of the matrix's equations worked in doubles.
TEST(MovieYuv, RandomPicturesAgreeWithTheEquationsPixelByPixel) {
    const double KR[MOVIE_YUV_MATRIX_COUNT] = {0.299, 0.2126, 0.2627, 0.212, 0.30};
    const double KB[MOVIE_YUV_MATRIX_COUNT] = {0.114, 0.0722, 0.0593, 0.087, 0.11};
    std::mt19937 rng(53);
    for (int round = 0; round < 60; ++round) {
        const u8 sx = u8(rng() % 2), sy = u8(rng() % 2);
        const u32 w = 1 + rng() % 70, h = 1 + rng() % 9;
        planes pl(w, h, sx, sy);
        for (auto& plane : pl.p)
            for (u8& b : plane)
                b = u8(rng());
        pl.pic.matrix = movie_yuv_matrix(rng() % MOVIE_YUV_MATRIX_COUNT);
        pl.pic.full_range = rng() % 2 != 0;
        std::vector<u8> narrow(size_t(w) * h * 4);
        movie_yuv_to_gs32(pl.pic, narrow.data(), MOVIE_YUV_NARROW);
        for (movie_yuv_path path : {MOVIE_YUV_SSE2, MOVIE_YUV_AVX2, MOVIE_YUV_BEST}) {
            std::vector<u8> wide(narrow.size());
            movie_yuv_to_gs32(pl.pic, wide.data(), path);
            ASSERT_EQ(wide, narrow) << "round " << round << " path " << int(path);
        }
        const double kr = KR[pl.pic.matrix], kb = KB[pl.pic.matrix], kg = 1 - kr - kb;
        const double ys = pl.pic.full_range ? 1 : 255.0 / 219,
                     cs = pl.pic.full_range ? 1 : 255.0 / 224;
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) {
                const u8* px = &narrow[4 * (size_t(y) * w + x)];
                const double Y = (pl.at(0, x, y) - (pl.pic.full_range ? 0 : 16)) * ys;
                const double U = (pl.at(1, x >> sx, y >> sy) - 128) * cs;
                const double V = (pl.at(2, x >> sx, y >> sy) - 128) * cs;
                const double want[3] = {Y + 2 * (1 - kr) * V,
                                        Y - 2 * kb * (1 - kb) / kg * U - 2 * kr * (1 - kr) / kg * V,
                                        Y + 2 * (1 - kb) * U};
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(px[c], std::clamp(std::floor(want[c] + 0.5), 0.0, 255.0), 1)
                        << "round " << round << " pixel " << x << "," << y << " channel " << c;
                ASSERT_EQ(px[3], 0x80);
            }
    }
}

// The demo movie's pictures, decoded once for each converter: ours is within
// one level of the library's accurate one on every channel of every pixel.
TEST(MovieYuv, DemoMoviePicturesMatchTheLibrarysConverterWithinOneLevel) {
    mixer_reset();
    MwsfdInitPrm iprm{};
    mwPlyInitSfdFx(&iprm, nullptr);
    sfd_source src;
    src.width = SFD_DEMO_WIDTH;
    src.height = SFD_DEMO_HEIGHT;
    src.frames = 3;
    src.qscale = 6;
    // Pictures from the middle of the movie: the ball, the light and a card.
    src.draw = [](u32 n, u8* rgb) {
        sfd_demo_draw(300 + 200 * n, rgb, SFD_DEMO_WIDTH, SFD_DEMO_HEIGHT);
    };
    std::vector<u8> movie;
    std::string why;
    ASSERT_TRUE(sfd_write(src, &movie, &why)) << why;

    struct player {
        std::vector<u8> work;
        MWPLY ply = nullptr;
        explicit player(const std::vector<u8>& movie, bool library) {
            MwsfdCrePrm cprm{};
            cprm.max_width = 640;
            cprm.max_height = 480;
            cprm.wksize = mwPlyCalcWorkCprmSfd(&cprm, 1);
            work.assign(size_t(cprm.wksize), 0);
            cprm.work = work.data();
            ply = mwPlyCreateSofdec(&cprm);
            mwply_use_library_conversion(ply, library);
            mwPlyStartMem(ply, movie.data(), movie.size());
        }
        ~player() { mwPlyDestroy(ply); }
    };
    player ours(movie, false), lib(movie, true);
    for (u32 n = 0; n < 3; ++n) {
        MwsfdFrmObj a, b;
        mwPlyGetCurFrm(ours.ply, &a);
        mwPlyGetCurFrm(lib.ply, &b);
        ASSERT_TRUE(a.bufadr && b.bufadr)
            << mwply_last_error(ours.ply) << mwply_last_error(lib.ply);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        for (size_t i = 0; i < size_t(a.width) * u32(a.height) * 4; ++i)
            ASSERT_NEAR(a.bufadr[i], b.bufadr[i], 1)
                << "picture " << n << " pixel " << i / 4 << " channel " << i % 4;
        mwPlyRelCurFrm(ours.ply);
        mwPlyRelCurFrm(lib.ply);
    }
}

} // namespace
