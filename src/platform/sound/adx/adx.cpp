#include "platform/sound/adx/adx.h"

#include <cmath>
#include <cstring>

namespace {

constexpr u8 SIGNATURE[6] = {'(', 'c', ')', 'C', 'R', 'I'};

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

} // namespace

void adx_coefficients(u32 cutoff, u32 rate, s32* coef1, s32* coef2) {
    const double a = std::sqrt(2.0) - std::cos(2.0 * M_PI * cutoff / rate);
    const double b = std::sqrt(2.0) - 1.0;
    // A cutoff at or past half the rate has no real root; no prediction then.
    const double d = (a + b) * (a - b);
    const double c = d < 0 ? 0.0 : (a - std::sqrt(d)) / b;
    *coef1 = s32(std::lrint(c * 8192.0));
    *coef2 = s32(std::lrint(-(c * c) * 4096.0));
}

bool adx_header_parse(const std::string& name, const u8* head, u32 head_size, u64 file_size,
                      adx_header* out, std::string* why) {
    const std::string at = name + ": ";
    if (head_size > file_size) head_size = u32(file_size);
    if (head_size < ADX_HEAD_MIN) return fail(why, at + "too short for an ADX header");
    if (adx_get_u16(head) != 0x8000) return fail(why, at + "not an ADX file (no 0x8000 mark)");
    adx_header h;
    h.data_offset = adx_get_u16(head + 2) + 4;
    if (h.data_offset < ADX_HEAD_MIN + sizeof SIGNATURE)
        return fail(why, at + "the header's copyright offset is too small");
    if (h.data_offset > head_size)
        return fail(why, at + "the header runs past the bytes there are");
    if (std::memcmp(head + h.data_offset - sizeof SIGNATURE, SIGNATURE, sizeof SIGNATURE) != 0)
        return fail(why, at + "the header's signature is missing");
    if (head[4] != 3) return fail(why, at + "encoding " + std::to_string(head[4]) + ", not 3");
    if (head[5] != ADX_BLOCK_BYTES)
        return fail(why, at + "block size " + std::to_string(head[5]) + ", not 18");
    if (head[6] != 4) return fail(why, at + std::to_string(head[6]) + " bits a sample, not 4");
    h.channels = head[7];
    if (h.channels != 1 && h.channels != 2)
        return fail(why, at + std::to_string(h.channels) + " channels, not 1 or 2");
    h.rate = adx_get_u32(head + 8);
    if (h.rate < ADX_RATE_MIN || h.rate > ADX_RATE_MAX)
        return fail(why, at + "sample rate " + std::to_string(h.rate) + " out of range");
    h.samples = adx_get_u32(head + 12);
    if (h.samples == 0) return fail(why, at + "no samples");
    h.cutoff = adx_get_u16(head + 16);
    h.version = head[18];
    if (h.version != 3 && h.version != 4)
        return fail(why, at + "version " + std::to_string(h.version) + ", not 3 or 4");
    if (u64(h.data_offset) + adx_data_bytes(h) > file_size)
        return fail(why, at + std::to_string(h.samples) + " samples do not fit the file");
    // Loop words are read only where the header holds them.
    const u32 loop_at = h.version == 3 ? 0x18 : 0x24;
    if (u64(loop_at) + 20 <= h.data_offset - sizeof SIGNATURE && adx_get_u32(head + loop_at) != 0) {
        h.looped = true;
        h.loop_start = adx_get_u32(head + loop_at + 4);
        h.loop_end = adx_get_u32(head + loop_at + 12);
        if (h.loop_start >= h.loop_end || h.loop_end > h.samples)
            return fail(why, at + "loop " + std::to_string(h.loop_start) + " to " +
                                 std::to_string(h.loop_end) + " does not fit " +
                                 std::to_string(h.samples) + " samples");
    }
    adx_coefficients(h.cutoff, h.rate, &h.coef1, &h.coef2);
    *out = h;
    return true;
}

bool adx_decode_block(const u8* block, s32 coef1, s32 coef2, adx_history* hist, s16* out) {
    const u32 raw = adx_get_u16(block);
    if (raw & 0x8000) return false;
    const s32 scale = s32(raw);
    s32 s1 = hist->s1, s2 = hist->s2;
    const auto next = [&](s32 nibble) {
        const s32 d = (nibble ^ 8) - 8; // sign-extended
        s32 s = d * scale + ((coef1 * s1 + coef2 * s2) >> 12);
        // Rarely out of range: a branch keeps the clamp off the chain from
        // one sample to the next.
        if (u32(s + 32768) > 65535u) [[unlikely]]
            s = s < 0 ? -32768 : 32767;
        s2 = s1;
        s1 = s;
        return s16(s);
    };
    for (u32 i = 0; i < ADX_BLOCK_SAMPLES / 2; ++i) {
        const u8 byte = block[2 + i];
        out[2 * i] = next(byte >> 4);
        out[2 * i + 1] = next(byte & 15);
    }
    hist->s1 = s1;
    hist->s2 = s2;
    return true;
}

bool acx_entry_at(const std::string& name, const u8* acx, u64 size, u32 index, acx_entry* out,
                  std::string* why) {
    const std::string at = name + ": ";
    if (size < ACX_HEAD_BYTES) return fail(why, at + "too short for a collection");
    if (adx_get_u32(acx) != 0) return fail(why, at + "not a sample collection");
    const u32 count = adx_get_u32(acx + 4);
    if (count == 0 || count > ACX_MAX_ENTRIES)
        return fail(why, at + "collection count " + std::to_string(count) + " out of range");
    const u64 table_end = ACX_HEAD_BYTES + u64(count) * 8;
    if (table_end > size) return fail(why, at + "the collection's table runs past its bytes");
    if (index >= count)
        return fail(why, at + "entry " + std::to_string(index) + " of a collection of " +
                             std::to_string(count));
    const u8* e = acx + ACX_HEAD_BYTES + u64(index) * 8;
    acx_entry entry{adx_get_u32(e), adx_get_u32(e + 4)};
    if (entry.offset < table_end || u64(entry.offset) + entry.size > size)
        return fail(why, at + "collection entry " + std::to_string(index) +
                             " lies outside the collection");
    *out = entry;
    return true;
}
