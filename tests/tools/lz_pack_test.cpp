/*
 * Checks the LZ packer by packing data and expanding it again with the runtime decompressor, so
 * the two must agree on the format. Generators build inputs from fixed seeds, which keeps the size
 * limits repeatable. A parameterized test checks header, round trip and ratio for each input, and
 * a second test sweeps short lengths.
 */
#include "core/util/lz.h"
#include "lz/lz_pack.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

typedef std::vector<u8> bytes;

bytes unpack(const bytes& file) {
    // The unpacked size is the little-endian word at offset 4; a file shorter than the 8-byte
    // header gives an empty buffer.
    bytes out(file.size() >= 8 ? file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24 : 0);
    lz_status status;
    lz_decompress(file.data(), u32(file.size()), out.data(), u32(out.size()), &status);
    // Empty output must report LZ_ZERO_SIZE, not LZ_OK.
    EXPECT_EQ(status, out.empty() ? LZ_ZERO_SIZE : LZ_OK) << lz_status_text(status);
    return out;
}

bytes random_bytes(size_t n, u32 seed, u32 mask = 0xff) {
    std::mt19937 rng(seed);
    bytes b(n);
    for (u8& x : b)
        x = u8(rng() & mask);
    return b;
}

bytes words(size_t n) {
    static const char* vocabulary[] = {"ball ",  "stage ",  "goal ", "banana ", "tilt ",
                                       "floor ", "course ", "time ", "\n",      "jump "};
    std::mt19937 rng(3);
    std::string s;
    while (s.size() < n)
        s += vocabulary[rng() % 10];
    // The loop may overshoot by part of a word, so the text is cut to exactly n bytes.
    s.resize(n);
    return bytes(s.begin(), s.end());
}

// Random bytes repeated with the given period: only matches that far back help.
bytes repeated(size_t n, size_t period) {
    bytes unit = random_bytes(period, 5);
    bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = unit[i % period];
    return b;
}

struct pack_case {
    const char* name;
    bytes data;
    double max_ratio; // packed file size / data size must stay below this
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// pack_case; failures then show the name instead of the bytes.
void PrintTo(const pack_case& c, std::ostream* os) {
    *os << c.name;
}

class LzPack : public testing::TestWithParam<pack_case> {};

TEST_P(LzPack, RoundTripsAndCompresses) {
    const pack_case& c = GetParam();
    bytes file = lz_pack(c.data);
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file[0] | file[1] << 8 | file[2] << 16 | u32(file[3]) << 24, file.size());
    EXPECT_EQ(unpack(file), c.data);
    // Empty data would divide by zero, so its max_ratio of 0 is never compared.
    if (!c.data.empty()) {
        EXPECT_LT(double(file.size()) / double(c.data.size()), c.max_ratio);
    }
}

// OneByte's limit of 11 allows a file of at most 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Data, LzPack,
    testing::Values(pack_case{"Empty", {}, 0}, pack_case{"OneByte", {42}, 11},
                    pack_case{"Random", random_bytes(70000, 1), 1.13},
                    pack_case{"SmallAlphabet", random_bytes(50000, 2, 0x03), 0.6},
                    pack_case{"Zeros", bytes(100000, 0), 0.13},
                    pack_case{"LongPeriod", repeated(60000, 4000), 0.2},
                    pack_case{"PeriodJustPastWindow", repeated(20000, 4097), 1.13},
                    pack_case{"Text", words(200000), 0.5}),
    [](const testing::TestParamInfo<pack_case>& info) { return info.param.name; });

// Every length up to a few groups, so that the stream ends at each item of a
// flag byte, with matches into the zero fill at the start.
TEST(LzPackLengths, EveryEndOfAGroupRoundTrips) {
    bytes base = random_bytes(64, 9, 0x01);
    for (size_t n = 1; n <= base.size(); ++n) {
        bytes data(base.begin(), base.begin() + long(n));
        ASSERT_EQ(unpack(lz_pack(data)), data) << "length " << n;
    }
}

} // namespace
