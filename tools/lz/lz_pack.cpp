// Hash chains find the longest match at every position; a backward pass then
// picks the cheapest mix of literals (9 bits with their flag) and matches
// (17 bits), which beats greedy parsing on the short matches of this format.
#include "lz/lz_pack.h"

#include "core/util/lz.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr u32 HASH_BITS = 15;
constexpr u32 MAX_CHAIN = 128;
constexpr u32 LITERAL_BITS = 9;
constexpr u32 MATCH_BITS = 17;

u32 hash3(const u8* p) {
    u32 v = u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

struct match {
    u16 length; // 0: no match of at least LZ_MIN_MATCH
    u16 dist;   // 1 to 4096 bytes back
};

// text is the data behind a window-sized run of zeros: the window starts
// zero-filled, so matches may reach into that run as into earlier data.
std::vector<match> find_matches(const std::vector<u8>& text, u32 start) {
    u32 end = u32(text.size());
    std::vector<match> found(end - start);
    std::vector<s32> head(1u << HASH_BITS, -1);
    std::vector<s32> prev(end, -1);
    for (u32 pos = 0; pos + LZ_MIN_MATCH <= end; ++pos) {
        u32 h = hash3(&text[pos]);
        if (pos >= start) {
            u32 limit = end - pos < LZ_MAX_MATCH ? end - pos : LZ_MAX_MATCH;
            match best = {0, 0};
            u32 chain = 0;
            for (s32 cand = head[h];
                 cand >= 0 && pos - u32(cand) <= LZ_WINDOW_SIZE && chain < MAX_CHAIN;
                 cand = prev[cand], ++chain) {
                const u8* a = &text[cand];
                const u8* b = &text[pos];
                if (a[best.length] != b[best.length]) continue;
                u32 len = 0;
                while (len < limit && a[len] == b[len])
                    ++len;
                if (len > best.length) {
                    best = {u16(len), u16(pos - cand)};
                    if (len == limit) break;
                }
            }
            if (best.length >= LZ_MIN_MATCH) found[pos - start] = best;
        }
        prev[pos] = head[h];
        head[h] = s32(pos);
    }
    return found;
}

void put_u32le(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}

} // namespace

std::vector<u8> lz_pack(const u8* data, size_t size) {
    if (size > 0xffffffffu / 2) throw std::length_error("lz_pack: data too large for .lz");
    const u32 n = u32(size);
    std::vector<u8> text(LZ_WINDOW_SIZE + n, 0);
    if (n) std::memcpy(&text[LZ_WINDOW_SIZE], data, n);
    std::vector<match> found = find_matches(text, LZ_WINDOW_SIZE);

    // cost[i]: fewest bits to code data[i..n); step[i]: 1 for a literal, else
    // the match length used at i.
    std::vector<u32> cost(n + 1, 0);
    std::vector<u8> step(n, 1);
    for (u32 i = n; i-- > 0;) {
        cost[i] = cost[i + 1] + LITERAL_BITS;
        for (u32 len = LZ_MIN_MATCH; len <= found[i].length; ++len) {
            u32 c = cost[i + len] + MATCH_BITS;
            if (c <= cost[i]) {
                cost[i] = c;
                step[i] = u8(len);
            }
        }
    }

    std::vector<u8> out(LZ_HEADER_SIZE);
    out.reserve(LZ_HEADER_SIZE + n + n / 8 + 1);
    size_t flag_at = 0;
    u32 item = 8;
    for (u32 i = 0; i < n; i += step[i]) {
        if (item == 8) {
            flag_at = out.size();
            out.push_back(0);
            item = 0;
        }
        if (step[i] == 1) {
            out[flag_at] |= u8(1u << item);
            out.push_back(data[i]);
        } else {
            u32 write_pos = (LZ_WINDOW_START + i) % LZ_WINDOW_SIZE;
            u32 pos = (write_pos - found[i].dist) % LZ_WINDOW_SIZE;
            out.push_back(u8(pos));
            out.push_back(u8((pos >> 4 & 0xf0) | (step[i] - LZ_MIN_MATCH)));
        }
        ++item;
    }
    put_u32le(&out[0], u32(out.size()));
    put_u32le(&out[4], n);
    return out;
}
