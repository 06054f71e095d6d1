#include "platform/gs/gs_present_scale.h"

#include <cstring>
#include <vector>

namespace {

// For one output pixel: the two source pixels it lies between and the
// second one's weight in 256ths.
struct tap {
    u32 first, second, weight;
};

// Output pixel d's centre (d + 1/2) maps to source position
// (d + 1/2) x in / out - 1/2, which is what a GPU's linear filter samples;
// worked in 256ths of a pixel so every machine gets the same picture.
void make_taps(u32 in, u32 out, std::vector<tap>* taps) {
    taps->resize(out);
    for (u32 d = 0; d < out; d++) {
        s64 pos = s64(2 * d + 1) * in * 256 / (2 * s64(out)) - 128;
        if (pos < 0) pos = 0;
        tap& t = (*taps)[d];
        t.first = u32(pos >> 8);
        t.weight = u32(pos & 255);
        t.second = t.first + 1;
        if (t.second >= in) {
            t.first = t.second = in - 1;
            t.weight = 0;
        }
    }
}

// One source row mixed across into the output's columns: four channels in
// 16-bit lanes of a word, each the channel times 256 (at most 255 x 256, so
// the lanes never carry into each other).
void scale_row(const u8* src, const std::vector<tap>& columns, u16* out) {
    auto spread = [](const u8* p) {
        return u64(p[0]) | u64(p[1]) << 16 | u64(p[2]) << 32 | u64(p[3]) << 48;
    };
    for (size_t x = 0; x < columns.size(); x++) {
        const tap& c = columns[x];
        const u64 mixed = spread(src + size_t(c.first) * 4) * (256 - c.weight) +
                          spread(src + size_t(c.second) * 4) * c.weight;
        std::memcpy(out + x * 4, &mixed, 8); // lane k is channel k on this little-endian host
    }
}

} // namespace

void gs_scale_bilinear(const gs_image& in, u32 width, u32 height, gs_image* out) {
    out->width = width;
    out->height = height;
    if (!in.width || !in.height) {
        out->rgba.assign(size_t(width) * height * 4, 0);
        for (size_t i = 3; i < out->rgba.size(); i += 4)
            out->rgba[i] = 0xff;
        return;
    }
    out->rgba.resize(size_t(width) * height * 4);
    static std::vector<tap> columns, rows;
    make_taps(in.width, width, &columns);
    make_taps(in.height, height, &rows);
    // Source rows mixed across, two at a time (the rows go down in order),
    // then each output row mixed from two of them.
    static std::vector<u16> across[2];
    s64 held[2] = {-1, -1};
    for (auto& row : across)
        row.resize(size_t(width) * 4);
    const size_t stride = size_t(in.width) * 4;
    u8* dst = out->rgba.data();
    for (u32 y = 0; y < height; y++) {
        const tap& r = rows[y];
        const u16* lanes[2];
        for (int k = 0; k < 2; k++) {
            const s64 want = k == 0 ? r.first : r.second;
            int slot = held[0] == want ? 0 : held[1] == want ? 1 : -1;
            if (slot < 0) {
                // Replace the row the other tap does not need.
                const s64 other = k == 0 ? r.second : r.first;
                slot = held[0] == other ? 1 : 0;
                scale_row(in.rgba.data() + stride * size_t(want), columns, across[slot].data());
                held[slot] = want;
            }
            lanes[k] = across[slot].data();
        }
        const u32 wb = r.weight, wa = 256 - wb;
        for (size_t i = 0; i < size_t(width) * 4; i++)
            dst[i] = u8((lanes[0][i] * wa + lanes[1][i] * wb + 32768) >> 16);
        dst += size_t(width) * 4;
    }
}
