// Small movies for tests, made by the movie writer: solid colours, with or
// without a sound; and a machine without the movie libraries.
#pragma once
#include "adx/adx_writer.h"
#include "platform/movie/av_lib.h"
#include "platform/types.h"
#include "sfd/sfd_writer.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

// The colour of picture n of a solid-colour movie.
inline std::array<u8, 3> movie_solid_colour(u32 n) {
    static const u8 table[7][3] = {{200, 40, 40}, {40, 200, 40},   {40, 40, 200}, {220, 220, 60},
                                   {30, 30, 30},  {240, 240, 240}, {60, 180, 200}};
    const u8* c = table[n % 7];
    return {c[0], c[1], c[2]};
}

// A sound of silence with one full-scale click at frame click (none when
// past the end), mono at rate, as an ADX file.
inline std::vector<u8> movie_click_sound(u32 rate, u32 frames, u32 click) {
    adx_source src;
    src.rate = rate;
    src.pcm.assign(frames, 0);
    for (u32 i = click; i < click + 32 && i < frames; ++i)
        src.pcm[i] = s16((i - click) % 2 ? -30000 : 30000);
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    EXPECT_TRUE(adx_encode(src, &out, &layout, &why)) << why;
    return out;
}

// The sound laid audio_lead (90 kHz units) ahead of the pictures in the
// file, behind them when negative.
inline std::vector<u8> movie_solid(u32 frames, u32 width, u32 height, std::vector<u8> sound = {},
                                   s64 audio_lead = sfd_source{}.audio_lead) {
    sfd_source src;
    src.audio_lead = audio_lead;
    src.width = width;
    src.height = height;
    src.frames = frames;
    src.qscale = 2;
    src.adx = std::move(sound);
    src.draw = [width, height](u32 n, u8* rgb) {
        const std::array<u8, 3> c = movie_solid_colour(n);
        for (u32 i = 0; i < width * height; ++i)
            std::memcpy(rgb + 3 * i, c.data(), 3);
    };
    std::vector<u8> out;
    std::string why;
    EXPECT_TRUE(sfd_write(src, &out, &why)) << why;
    return out;
}

// While it lives, the movie libraries cannot be loaded (libavcodec's name is
// one no machine has); afterwards the next movie loads them again.
struct movie_libraries_missing {
    static constexpr const char* SONAME = "libavcodec.so.kovir-none";
    movie_libraries_missing() { av_lib_reset_for_tests(SONAME); }
    ~movie_libraries_missing() { av_lib_reset_for_tests(nullptr); }
    movie_libraries_missing(const movie_libraries_missing&) = delete;
    movie_libraries_missing& operator=(const movie_libraries_missing&) = delete;
};

} // namespace test_support
