// The window's filter writing straight into a window's pixels: the same
// picture as into a picture of its own, red and blue swapped when asked, and
// nothing written outside the rows it was given.
#include "platform/host/host_scale.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

TEST(HostScale, SwappedAndStridedIsTheSamePicture) {
    const u32 sizes[][4] = {{512, 448, 640, 480}, {37, 11, 101, 29}, {640, 480, 333, 217},
                            {3, 2, 1, 1},         {512, 448, 1440, 1080}};
    std::mt19937 rng(92);
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]) + " to " +
                     std::to_string(s[2]) + "x" + std::to_string(s[3]));
        std::vector<u8> in(size_t(s[0]) * s[1] * 4);
        for (u8& v : in)
            v = u8(rng());
        std::vector<u8> packed(size_t(s[2]) * s[3] * 4);
        host_scale_bilinear(in.data(), s[0], s[1], packed.data(), s[2], s[3], size_t(s[2]) * 4);
        // Rows 24 bytes apart more than the picture's, in a buffer of 0xaa.
        const size_t stride = size_t(s[2]) * 4 + 24;
        std::vector<u8> window(stride * s[3], 0xaa);
        host_scale_bilinear(in.data(), s[0], s[1], window.data(), s[2], s[3], stride, true);
        size_t wrong = 0, touched = 0;
        for (u32 y = 0; y < s[3]; y++) {
            for (u32 x = 0; x < s[2]; x++)
                for (u32 k = 0; k < 4; k++) {
                    const u32 from = k == 0 ? 2 : k == 2 ? 0 : k;
                    wrong += window[y * stride + x * 4 + k] !=
                             packed[(size_t(y) * s[2] + x) * 4 + from];
                }
            for (size_t i = size_t(s[2]) * 4; i < stride; i++)
                touched += window[y * stride + i] != 0xaa;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(touched, 0u);
    }
}

} // namespace
