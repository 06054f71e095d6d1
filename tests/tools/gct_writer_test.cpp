// The ".gct" writer: pictures at their offsets with the key after the
// texels, and descriptions the reader could not take refused.
#include "frontend/preview.h"
#include "gct/gct_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

TEST(GctWriter, PicturesFollowOneAnotherWithTheirKeys) {
    const std::vector<u8> file = gct_make_demo(8, 4, 3);
    ASSERT_EQ(file.size(), 3 * gct_picture_bytes(8, 4));
    const u32 size = gct_picture_bytes(8, 4);
    for (u32 i = 0; i < 3; ++i) {
        u32 colour0;
        std::memcpy(&colour0, &file[i * size], 4);
        EXPECT_EQ(colour0, gct_demo_colour(0));
        // Top-left texel pair holds colour 4i twice; bottom-right 4i + 3.
        EXPECT_EQ(file[i * size + 64], u8((4 * i) | (4 * i) << 4));
        EXPECT_EQ(file[i * size + 64 + 15], u8((4 * i + 3) | (4 * i + 3) << 4));
    }
    // Different images, different keys; the same image, the same key.
    u32 k0, k1, k0b;
    std::memcpy(&k0, &file[64 + 16], 4);
    std::memcpy(&k1, &file[size + 64 + 16], 4);
    const std::vector<u8> again = gct_make_demo(8, 4, 1);
    std::memcpy(&k0b, &again[64 + 16], 4);
    EXPECT_NE(k0, k1);
    EXPECT_EQ(k0, k0b);
}

TEST(GctWriter, RefusesWhatTheReaderCouldNotTake) {
    const struct {
        u32 w, h;
        gct_picture pic;
    } cases[] = {
        {0, 4, {{}, {}}},
        {3, 3, {{}, std::vector<u8>(9, 0)}},
        {4, 2, {{}, std::vector<u8>(7, 0)}},
        {4, 2, {std::vector<u32>(17, 0), std::vector<u8>(8, 0)}},
        {4, 2, {{}, std::vector<u8>{0, 0, 0, 16, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(gct_build(c.w, c.h, {c.pic}), std::invalid_argument) << c.w << "x" << c.h;
}
