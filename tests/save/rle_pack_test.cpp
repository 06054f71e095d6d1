// The run-length packer against hand-worked streams, its dry run, and the
// unpacker's refusals of streams that do not add up to their header.
#include "save/rle_pack.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using rle_bytes = std::vector<u8>;

rle_bytes rle_test_pack(const rle_bytes& in) {
    rle_bytes out(in.size() + RLE_HEADER_SIZE + 16, 0xEE);
    const u32 n = rle_pack(in.data(), out.data(), u32(in.size()));
    EXPECT_EQ(rle_pack(in.data(), nullptr, u32(in.size())), n); // the dry run agrees
    out.resize(n);
    return out;
}

rle_bytes rle_test_header(u16 flags, u32 size) {
    return {1, 0, u8(flags), 0, u8(size), u8(size >> 8), u8(size >> 16), u8(size >> 24)};
}

rle_bytes rle_cat(rle_bytes a, const rle_bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

rle_bytes rle_run(u32 n, u8 v) {
    return rle_bytes(n, v);
}

TEST(RlePack, WorkedStreams) {
    const u8 A = 0xA1, B = 0xB2, C = 0xC3;
    rle_bytes alt(200);
    for (u32 i = 0; i < 200; ++i)
        alt[i] = u8(i);
    struct row {
        const char* what;
        rle_bytes in;
        rle_bytes packed;
    };
    const row rows[] = {
        {"1000 equal rle_bytes: 7 x 127 and 111", rle_run(1000, 7),
         rle_cat(rle_test_header(0, 1000), {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 128 + 111, 7})},
        {"255 equal rle_bytes end on a one-byte literal", rle_run(255, 9),
         rle_cat(rle_test_header(0, 255), {0xFF, 9, 0xFF, 9, 1, 9})},
        {"a pair stays split over two literals", rle_cat(rle_cat(rle_run(20, 1), {A, B, B, C}), rle_run(20, 2)),
         rle_cat(rle_test_header(0, 44), {148, 1, 2, A, B, 3, B, C, 2, 147, 2})},
        {"three equal make a repeat", rle_cat(rle_cat(rle_run(20, 1), {A, A, A, B}), rle_run(20, 2)),
         rle_cat(rle_test_header(0, 44), {148, 1, 131, A, 2, B, 2, 147, 2})},
        {"no two equal neighbours: stored", alt, rle_cat(rle_test_header(1, 200), alt)},
        {"one byte: stored", {5}, rle_cat(rle_test_header(1, 1), {5})},
        {"nothing: stored", {}, rle_test_header(1, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const rle_bytes p = rle_test_pack(r.in);
        EXPECT_EQ(p, r.packed);
        rle_bytes back(r.in.size() + 1, 0xEE);
        ASSERT_EQ(rle_unpack(p.data(), u32(p.size()), back.data(), u32(r.in.size())), 1);
        back.resize(r.in.size());
        EXPECT_EQ(back, r.in);
    }
}

TEST(RlePack, LiteralRunsStopAt127) {
    rle_bytes in(300);
    for (u32 i = 0; i < 300; ++i)
        in[i] = u8(i % 2 ? i : 0); // no equal neighbours, but packs only if long runs are legal
    in.insert(in.end(), 200, 4);
    const rle_bytes p = rle_test_pack(in);
    EXPECT_EQ(p[8], 127); // the first literal run is a full one
    EXPECT_EQ(p[8 + 128], 127);
    rle_bytes back(in.size());
    ASSERT_EQ(rle_unpack(p.data(), u32(p.size()), back.data(), u32(back.size())), 1);
    EXPECT_EQ(back, in);
}

// Seeded random data of every mixture of runs and noise: the packed size
// never passes size + 8, the dry run agrees and the round trip is exact.
TEST(RlePack, SeededRoundTrips) {
    std::mt19937 rng(68);
    for (int t = 0; t < 400; ++t) {
        rle_bytes in;
        const u32 parts = rng() % 12;
        for (u32 i = 0; i < parts; ++i) {
            const u32 n = rng() % 300;
            const u8 v = u8(rng());
            for (u32 k = 0; k < n; ++k)
                in.push_back(rng() % 4 == 0 ? v : (i % 2 ? u8(rng() % 3) : v));
        }
        const rle_bytes p = rle_test_pack(in);
        ASSERT_LE(p.size(), in.size() + 8);
        rle_bytes back(in.size());
        ASSERT_EQ(rle_unpack(p.data(), u32(p.size()), back.data(), u32(back.size())), 1);
        ASSERT_EQ(back, in);
    }
}

TEST(RleUnpack, RefusesWhatDoesNotAddUp) {
    const rle_bytes good = rle_test_pack(rle_cat(rle_run(50, 3), rle_run(50, 4)));
    rle_bytes out(200);
    struct row {
        const char* what;
        rle_bytes packed;
        u32 capacity;
    };
    rle_bytes version2 = good;
    version2[0] = 2;
    rle_bytes long_literal = rle_cat(rle_test_header(0, 4), {4, 1, 2, 3});
    const row rows[] = {
        {"version 2", version2, 200},
        {"unpacked size beyond the capacity", good, 99},
        {"shorter than a header", rle_bytes(good.begin(), good.begin() + 7), 200},
        {"runs end early", rle_bytes(good.begin(), good.end() - 1), 200},
        {"a repeat without its byte", rle_cat(rle_test_header(0, 4), {132}), 200},
        {"a literal cut short", long_literal, 200},
        {"stored data short of its size", rle_cat(rle_test_header(1, 10), rle_run(9, 1)), 200},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(rle_unpack(r.packed.data(), u32(r.packed.size()), out.data(), r.capacity), 0);
    }
    // The card pads a stream to its file's size: the bytes behind the last
    // run, or behind stored data, are never read.
    struct padded_row {
        rle_bytes packed;
        rle_bytes unpacked;
    };
    const padded_row padded[] = {
        {rle_cat(good, rle_run(40, 0)), rle_cat(rle_run(50, 3), rle_run(50, 4))},
        {rle_cat(rle_test_header(1, 3), {8, 8, 8, 1, 2}), rle_run(3, 8)},
    };
    for (const padded_row& r : padded) {
        rle_bytes back(r.unpacked.size(), 0xEE);
        ASSERT_EQ(rle_unpack(r.packed.data(), u32(r.packed.size()), back.data(), u32(back.size())), 1);
        EXPECT_EQ(back, r.unpacked);
    }
    // A control byte of length 0 writes nothing (a repeat still takes its
    // byte) and the stream goes on.
    const rle_bytes zero = rle_cat(rle_test_header(0, 3), {0, 128, 9, 131, 6});
    ASSERT_EQ(rle_unpack(zero.data(), u32(zero.size()), out.data(), 3), 1);
    EXPECT_EQ(rle_bytes(out.begin(), out.begin() + 3), rle_run(3, 6));
}

} // namespace
