/*
 * Checks the LZ decompressor with hand-made streams, with random ones compared against a slow
 * ring-buffer decoder, and through the file helpers that stop the program and name the file on a
 * fault. The lz_file builders put an eight-byte header in front of a stream, and tests pass false
 * sizes to provoke a given status. Output buffers are compared whole, so stray writes are caught
 * as well as wrong bytes. For a real file, lz_file_header comes first and gives the size of the
 * buffer that lz_file_unpack fills.
 */
#include "core/util/lz.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

typedef std::vector<u8> bytes;

// Writes both sizes low byte first, then the stream. The packed size is free to disagree with the
// stream, which the damaged-file cases rely on.
bytes lz_file(u32 packed, u32 unpacked, const bytes& stream) {
    bytes f(8 + stream.size());
    for (int i = 0; i < 4; ++i) {
        f[i] = u8(packed >> 8 * i);
        f[4 + i] = u8(unpacked >> 8 * i);
    }
    std::copy(stream.begin(), stream.end(), f.begin() + 8);
    return f;
}

// Builds a consistent file: the packed size counts the eight header bytes too, so a four-byte
// stream gives 12.
bytes lz_file(u32 unpacked, const bytes& stream) {
    return lz_file(u32(8 + stream.size()), unpacked, stream);
}

// The format read the plain way: a 4096-byte ring buffer, one byte at a time,
// with no bound on the output.
bytes reference_unpack(const bytes& stream) {
    u8 window[4096] = {};
    // Writing starts 18 bytes before the end of the window, 18 being the longest match (15 + 3). A
    // match may refer to places not yet written, which read as zero.
    u32 r = 4078;
    bytes out;
    size_t in = 0;
    auto put = [&](u8 b) {
        out.push_back(b);
        window[r] = b;
        r = (r + 1) % 4096;
    };
    while (in < stream.size()) {
        // One flag byte governs up to eight items, lowest bit first: 1 is a literal byte, 0 a
        // two-byte match.
        u32 flags = stream[in++];
        for (int item = 0; item < 8; ++item, flags >>= 1) {
            if (flags & 1) {
                if (in == stream.size()) return out;
                put(stream[in++]);
            } else {
                if (stream.size() - in < 2) return out;
                // The position is an index into the window, not a distance back. Its upper four
                // bits come from the high nibble of the second byte, and the low nibble is the
                // length less 3. Bytes ee f2 give position 0xfee = 4078 and length 5.
                u32 pos = stream[in] | (stream[in + 1] & 0xf0) << 4;
                u32 len = (stream[in + 1] & 0x0f) + 3;
                in += 2;
                // Each byte is stored before the next is read, so a match can repeat bytes it has
                // just produced.
                for (u32 k = 0; k < len; ++k)
                    put(window[(pos + k) % 4096]);
            }
        }
    }
    return out;
}

struct unpack_case {
    const char* name;
    bytes file;
    u32 dst_size;
    lz_status status;
    bytes expected; // the whole output buffer afterwards (0xcc where untouched)
};

void PrintTo(const unpack_case& c, std::ostream* os) {
    *os << c.name;
}

class LzDecompress : public testing::TestWithParam<unpack_case> {};

TEST_P(LzDecompress, GivesStatusAndTouchesOnlyTheUnpackedBytes) {
    const unpack_case& c = GetParam();
    // Sixteen bytes beyond the size given to the decompressor act as a guard against writes past
    // the end.
    bytes dst(c.dst_size + 16, 0xcc);
    lz_status status;
    u32 size = lz_decompress(c.file.data(), u32(c.file.size()), dst.data(), c.dst_size, &status);
    EXPECT_EQ(status, c.status) << lz_status_text(status);
    // A failure returns 0 even when some bytes were already written, so expected lists those bytes
    // separately from the size.
    EXPECT_EQ(size, c.status == LZ_OK ? c.expected.size() : 0u);
    bytes want = c.expected;
    want.resize(dst.size(), 0xcc);
    EXPECT_EQ(dst, want);
}

const u8 X = 0xcc;
// RunOverlapsItself writes 'A' at 4078, then copies five bytes from 4078 and gets six in all. In
// ZeroFillIncludesTheLast18 the match starts at 0xff0 = 4080, which nothing has written, so it
// yields zeros. In the two overrun cases, literals are kept up to the limit, but a three-byte
// match with two bytes of room writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Vectors, LzDecompress,
    testing::Values(
        unpack_case{"ZeroUnpackedSize", lz_file(8, 0, {}), 8, LZ_ZERO_SIZE, {}},
        unpack_case{"ZeroPackedSize", lz_file(0, 5, {}), 8, LZ_ZERO_SIZE, {}},
        // A header announcing bytes that the stream never gives is damage, not success.
        unpack_case{"HeaderOnlyIsShort", lz_file(8, 5, {}), 8, LZ_SHORT_STREAM, {}},
        unpack_case{"EightLiterals",
                    lz_file(8, {0xff, 1, 2, 3, 4, 5, 6, 7, 8}),
                    8,
                    LZ_OK,
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        unpack_case{"RunOverlapsItself", lz_file(6, {0x01, 0x41, 0xee, 0xf2}), 6, LZ_OK,
                    bytes(6, 'A')},
        unpack_case{"MatchIntoZeroFill", lz_file(3, {0x00, 0x00, 0x00}), 3, LZ_OK, {0, 0, 0}},
        unpack_case{
            "ZeroFillIncludesTheLast18", lz_file(4, {0x01, 7, 0xf0, 0xf0}), 4, LZ_OK, {7, 0, 0, 0}},
        unpack_case{"TruncatedHeader", bytes{8, 0, 0, 0, 1, 0, 0}, 8, LZ_SHORT_HEADER, {}},
        unpack_case{
            "PackedSizeBeyondFile", lz_file(20, 2, {0x03, 1, 2}), 8, LZ_BAD_PACKED_SIZE, {}},
        unpack_case{
            "PackedSizeInsideHeader", lz_file(4, 2, {0x03, 1, 2}), 8, LZ_BAD_PACKED_SIZE, {}},
        unpack_case{"UnpackedSizeBeyondBuffer",
                    lz_file(9, {0xff, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
                    8,
                    LZ_NO_ROOM,
                    {}},
        unpack_case{"LiteralPastUnpackedSize",
                    lz_file(3, {0x0f, 1, 2, 3, 4}),
                    8,
                    LZ_OVERRUN,
                    {1, 2, 3, X, X, X, X, X}},
        unpack_case{"MatchPastUnpackedSize",
                    lz_file(3, {0x01, 9, 0xee, 0xf0}),
                    8,
                    LZ_OVERRUN,
                    {9, X, X, X, X, X, X, X}},
        // Bytes read beyond the packed size (disc reads are rounded up) are ignored.
        unpack_case{
            "TrailingBytesIgnored", lz_file(11, 2, {0x03, 1, 2, 0xff, 0xff}), 8, LZ_OK, {1, 2}}),
    [](const testing::TestParamInfo<unpack_case>& info) { return info.param.name; });

// Random streams exercise every distance, wrap-around of the window and
// references into its zero fill; the fast copies must agree with the ring.
TEST(LzDecompressRandom, AgreesWithTheRingBuffer) {
    // The fixed seed gives the same streams on every run, so a reported round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        bytes stream(1 + rng() % 6000);
        for (u8& b : stream)
            b = u8(rng() & (round % 2 ? 0xff : 0x0f));
        bytes expected = reference_unpack(stream);
        bytes file = lz_file(u32(expected.size()), stream);
        bytes dst(expected.size());
        u32 size = lz_decompress(file.data(), u32(file.size()), dst.data(), u32(dst.size()));
        // A stream too short for a single item unpacks to nothing, and a zero unpacked size is a
        // refused header, so there is nothing to compare.
        if (expected.empty()) continue;
        ASSERT_EQ(size, expected.size()) << "round " << round;
        ASSERT_EQ(dst, expected) << "round " << round;
    }
}

TEST(LzFileDeathTest, FaultsNameTheFile) {
    // The match length here is 3, not 5, so the stream yields 1 + 3 = 4 of the 6 bytes announced.
    bytes shortened = lz_file(6, {0x01, 0x41, 0xee, 0xf0});
    bytes dst(6);
    EXPECT_EXIT(
        lz_file_unpack("STAGE001.lz", shortened.data(), u32(shortened.size()), dst.data(), 6),
        testing::ExitedWithCode(1), "STAGE001.lz: stream ends before the unpacked size");
    // The header claims 4096 bytes while the caller gives a file size of 2048. Eight bytes are
    // enough for this check.
    bytes head = lz_file(4096, 100, {});
    EXPECT_EXIT(lz_file_header("bmp/bmp_com.lz", head.data(), 8, 2048), testing::ExitedWithCode(1),
                "bmp/bmp_com.lz: packed size .* does not match");
}

TEST(LzFile, GoodFilePassesBothSteps) {
    bytes file = lz_file(6, {0x01, 0x41, 0xee, 0xf2});
    lz_header h = lz_file_header("a.lz", file.data(), 8, u32(file.size()));
    EXPECT_EQ(h.packed_size, 12u);
    EXPECT_EQ(h.unpacked_size, 6u);
    bytes dst(h.unpacked_size);
    EXPECT_EQ(lz_file_unpack("a.lz", file.data(), u32(file.size()), dst.data(), 6), 6u);
    EXPECT_EQ(dst, bytes(6, 'A'));
}

} // namespace
