/*
 * Checks the unpacker that expands run-length packets of palette indices into pixels of several
 * formats. A source block is a 256-colour palette of 16-bit entries followed by the packets, and
 * block() builds one with a few telling colours. The result is 1 once the requested number of
 * pixels is written and 0 when the stream ends first or the input is refused. Guard words and
 * filler bytes show what was left untouched.
 */
#include "core/util/rle_palette.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

typedef std::vector<u8> bytes;

// Palette entry i is colour i, except the few entries the cases name.
bytes block(const bytes& stream) {
    // Entries are stored low byte first, two bytes each, with the stream right after the palette.
    bytes b(RLE_PALETTE_BYTES);
    for (u32 i = 0; i < 256; ++i) {
        b[2 * i] = u8(i);
        b[2 * i + 1] = 0;
    }
    auto set = [&](u32 i, u16 colour) {
        b[2 * i] = u8(colour);
        b[2 * i + 1] = u8(colour >> 8);
    };
    set(1, 0x8000);
    set(2, 0x001f);
    set(3, 0x7fff);
    set(4, 0x03e0);
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<u32> unpack32(const bytes& stream, u32 count, u32* result) {
    bytes src = block(stream);
    // The two words beyond count must keep their filler, which catches a packet that is not cut at
    // count.
    std::vector<u32> out(count + 2, 0xdeadbeef);
    *result = rle_palette_unpack(reinterpret_cast<u8*>(out.data()), src.data(), u32(src.size()),
                                 count, RLE_PALETTE_RGBA32);
    return out;
}

struct rle_case {
    const char* name;
    bytes stream;
    u32 count;
    u32 result;
    std::vector<u32> expected; // the output words afterwards, two guard words included
};

void PrintTo(const rle_case& c, std::ostream* os) {
    *os << c.name;
}

class RlePalette : public testing::TestWithParam<rle_case> {};

TEST_P(RlePalette, Decodes) {
    const rle_case& c = GetParam();
    u32 result;
    EXPECT_EQ(unpack32(c.stream, c.count, &result), c.expected);
    EXPECT_EQ(result, c.result);
}

const u32 G = 0xdeadbeef;
// A control byte with the top bit set is a run: 83 05 writes entry 5 three times. Without that bit
// it counts literal indices: 02 07 08 writes entries 7 and 8. Five-bit channels move up by three,
// so 5 becomes 0x28 and 0x1f becomes 0xf8, and colour bit 15 becomes 0x80 in the top byte. An
// empty run still uses up its index byte: 80 09 is skipped whole.
INSTANTIATE_TEST_SUITE_P(
    Packets, RlePalette,
    testing::Values(rle_case{"Run", {0x83, 0x05}, 3, 1, {0x28, 0x28, 0x28, G, G}},
                    rle_case{"Literal", {0x02, 0x07, 0x08}, 2, 1, {0x38, 0x40, G, G}},
                    rle_case{"AlphaAndChannels",
                             {0x04, 1, 2, 3, 4},
                             4,
                             1,
                             {0x80000000, 0xf8, 0x00f8f8f8, 0xf800, G, G}},
                    rle_case{"RunCutAtCount", {0x85, 0x02}, 2, 1, {0xf8, 0xf8, G, G}},
                    rle_case{"LiteralCutAtCount", {0x03, 2, 2, 2}, 1, 1, {0xf8, G, G}},
                    rle_case{"StreamEndsEarly", {0x82, 0x02}, 4, 0, {0xf8, 0xf8, G, G, G, G}},
                    rle_case{"LiteralEndsEarly", {0x03, 0x02}, 3, 0, {0xf8, G, G, G, G}},
                    rle_case{
                        "EmptyPacketsSkipped", {0x00, 0x80, 0x09, 0x81, 0x02}, 1, 1, {0xf8, G, G}}),
    [](const testing::TestParamInfo<rle_case>& info) { return info.param.name; });

// The stream gives two pixels of entry 3 and one of entry 2. RGB24 writes three bytes per pixel,
// red first, while the raw modes pass the palette's 16-bit value through unchanged. Mode 3 is
// unknown and must write nothing.
TEST(RlePaletteModes, NarrowFormatsAndUnknownMode) {
    bytes src = block({0x82, 3, 0x01, 2});
    bytes rgb(9, 0xee);
    EXPECT_EQ(rle_palette_unpack(rgb.data(), src.data(), u32(src.size()), 3, RLE_PALETTE_RGB24),
              1u);
    EXPECT_EQ(rgb, (bytes{0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0xf8, 0, 0}));

    for (u32 mode : {u32(RLE_PALETTE_RAW16), u32(RLE_PALETTE_RAW16_ALT)}) {
        std::vector<u16> raw(3);
        EXPECT_EQ(rle_palette_unpack(reinterpret_cast<u8*>(raw.data()), src.data(), u32(src.size()),
                                     3, mode),
                  1u);
        EXPECT_EQ(raw, (std::vector<u16>{0x7fff, 0x7fff, 0x001f}));
    }

    bytes untouched(16, 0xee);
    EXPECT_EQ(rle_palette_unpack(untouched.data(), src.data(), u32(src.size()), 3, 3), 0u);
    EXPECT_EQ(untouched, bytes(16, 0xee));
}

TEST(RlePaletteModes, PaletteCutShortIsRefused) {
    bytes src = block({0x81, 3});
    u32 out = G;
    // The given size of 100 bytes ends inside the palette, so the call must fail before writing a
    // pixel.
    EXPECT_EQ(
        rle_palette_unpack(reinterpret_cast<u8*>(&out), src.data(), 100, 1, RLE_PALETTE_RGBA32),
        0u);
    EXPECT_EQ(out, G);
}

} // namespace
