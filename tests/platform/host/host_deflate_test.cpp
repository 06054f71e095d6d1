// The picture compressor: whatever it is given, zlib's own inflater gives
// the same bytes back, and repeats cost little.
#include "platform/host/host_deflate.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace {

std::vector<u8> inflated(const std::vector<u8>& stream, size_t size, size_t expected) {
    std::vector<u8> back(expected + 16);
    uLongf back_size = uLongf(back.size());
    const int rc = uncompress(back.data(), &back_size, stream.data(), uLong(size));
    EXPECT_EQ(rc, Z_OK); // also checks the check value
    back.resize(back_size);
    return back;
}

// Data as picture rows give it: stretches repeating a few bytes back of
// every length around the match limits, noise, and single odd bytes.
std::vector<u8> structured(std::mt19937& rng, size_t size, u32 period) {
    std::vector<u8> d(size);
    size_t i = 0;
    while (i < size) {
        const u32 kind = rng() % 3;
        size_t n = kind == 0 ? rng() % 8 : 1 + rng() % 600;
        if (rng() % 4 == 0) n = 255 + rng() % 10 + (rng() % 3) * 258; // near the limits
        for (size_t k = 0; k < n && i < size; k++, i++)
            d[i] = kind == 1 && i >= period ? d[i - period] : u8(kind == 2 ? 0 : rng());
    }
    return d;
}

TEST(HostDeflate, InflatesToTheSameBytes) {
    std::mt19937 rng(1951);
    std::vector<u8> buffer;
    for (u32 period = 1; period <= 4; period++) {
        std::vector<std::vector<u8>> inputs = {{}, {7}, {0, 0, 0, 0, 0}, std::vector<u8>(3000, 9)};
        for (size_t n : {1u, 3u, 4u, 5u, 258u, 259u, 260u, 261u, 262u, 517u, 518u, 100000u})
            inputs.push_back(std::vector<u8>(n + period, 0));
        std::vector<u8> noise(5000);
        for (u8& v : noise)
            v = u8(rng());
        inputs.push_back(noise);
        for (int k = 0; k < 20; k++)
            inputs.push_back(structured(rng, 1 + rng() % 40000, period));
        // Byte counts growing as the Fibonacci numbers make the deepest
        // Huffman tree (26 levels), past the 15 bits a code may have.
        std::vector<u8> skewed;
        for (u32 s = 0, a = 1, b = 1; s < 26; s++, b = a + b, a = b - a)
            skewed.insert(skewed.end(), a, u8(s * 7 + 1));
        std::shuffle(skewed.begin(), skewed.end(), rng);
        inputs.push_back(skewed);
        for (const auto& in : inputs) {
            const size_t size = host_deflate_pixels(in.data(), in.size(), period, &buffer);
            ASSERT_EQ(inflated(buffer, size, in.size()), in)
                << "period " << period << ", " << in.size() << " bytes";
        }
    }
}

TEST(HostDeflate, RepeatsAreCheap) {
    // A flat picture's filtered rows: a filter byte and zeros.
    std::vector<u8> rows;
    for (int y = 0; y < 480; y++) {
        rows.push_back(2);
        rows.insert(rows.end(), 640 * 3, 0);
    }
    std::vector<u8> buffer;
    const size_t size = host_deflate_pixels(rows.data(), rows.size(), 3, &buffer);
    EXPECT_LT(size, rows.size() / 100);
    EXPECT_EQ(inflated(buffer, size, rows.size()), rows);
}

} // namespace
