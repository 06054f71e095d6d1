// The checked relocation of file images: offsets become pointers inside the
// image, once, and everything else stops the load naming the file.
#include "core/util/image_reloc.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct record {
    ptr32<u32> target;
    u32 count;
};

// The image is static and shared by the tests, so SetUp clears it and starts a new relocation.
// EXPECT_EXIT runs its statement in a child process, so a load that stops there leaves this image
// as it was.
class RelocTest : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(image, 0, sizeof image);
        reloc_begin(&img, "test.bin", image, sizeof image);
    }
    record* rec() { return reloc_array<record>(&img, 0, 1, "record"); }

    alignas(16) static inline u8 image[64];
    reloc_image img;
};

TEST_F(RelocTest, AnOffsetBecomesAPointerOnce) {
    rec()->target.addr = 16;
    // The stored offset 16 plus the extra 8 gives image + 24. The field then holds the pointer
    // itself, which is why a second relocation must stop.
    u32* p = reloc_pointer(&img, &rec()->target, 8, 4, "target");
    EXPECT_EQ(p, reinterpret_cast<u32*>(image + 24));
    EXPECT_EQ(rec()->target.get(), p);
    EXPECT_EXIT(reloc_pointer(&img, &rec()->target, 8, 4, "target"), testing::ExitedWithCode(1),
                "test.bin: target at offset 0 is reached a second time");
}

TEST_F(RelocTest, WhatLiesOutsideStopsTheLoad) {
    reloc_context(&img, "record %d", 3);
    // Offset 60 plus 8 bytes ends at 68, past the 64-byte image.
    rec()->target.addr = 60;
    EXPECT_EXIT(reloc_pointer(&img, &rec()->target, 0, 8, "target"), testing::ExitedWithCode(1),
                "test.bin: record 3: target at offset 60 \\(8 bytes\\) runs past the end of the "
                "file \\(64 bytes\\)");
    EXPECT_EXIT(reloc_array<u32>(&img, 2, 1, "count"), testing::ExitedWithCode(1),
                "count at offset 2 is not aligned to 4 bytes");
    // The size is 0xffffffff * 4 = 17179869180, which needs more than 32 bits. In 32-bit
    // arithmetic, offset plus size would wrap to 4 and appear to fit.
    EXPECT_EXIT(reloc_array<u32>(&img, 8, 0xffffffffu, "table"), testing::ExitedWithCode(1),
                "table at offset 8 \\(17179869180 bytes\\) runs past");
    // Filling the image to its last byte leaves no terminating zero after offset 32.
    std::memset(image + 32, 'x', 32);
    EXPECT_EXIT(reloc_string(&img, 32, "name"), testing::ExitedWithCode(1),
                "name at offset 32 has no end inside the file");
}

TEST_F(RelocTest, AFloatThatIsNoNumberStopsTheLoadNamingItsOffset) {
    reloc_context(&img, "joint %d", 2);
    auto* v = reloc_array<f32>(&img, 16, 4, "floats");
    v[0] = 1.5f;
    v[1] = -0.0f;
    reloc_numbers(&img, v, 4, "bind rotation");
    // Two NaN patterns, then plus and minus infinity. They go into v[2], at 16 + 2 * 4 = 24, the
    // offset in the message.
    const u32 words[] = {0x7ffffff0u, 0xfffffff0u, 0x7f800000u, 0xff800000u};
    for (u32 w : words) {
        std::memcpy(&v[2], &w, 4);
        EXPECT_EXIT(reloc_numbers(&img, v, 4, "bind rotation"), testing::ExitedWithCode(1),
                    "test.bin: joint 2: bind rotation: [-a-z]+ at offset 24 where a number "
                    "must stand")
            << std::hex << w;
    }
}

} // namespace
