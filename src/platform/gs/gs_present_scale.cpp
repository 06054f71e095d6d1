#include "platform/gs/gs_present_scale.h"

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
    // One source-wide row mixed from the two rows above and below, in
    // 256ths, then mixed across.
    static std::vector<u32> mixed;
    mixed.resize(size_t(in.width) * 4);
    const size_t stride = size_t(in.width) * 4;
    u8* dst = out->rgba.data();
    for (u32 y = 0; y < height; y++) {
        const tap& r = rows[y];
        const u8* a = in.rgba.data() + stride * r.first;
        const u8* b = in.rgba.data() + stride * r.second;
        for (size_t i = 0; i < stride; i++)
            mixed[i] = a[i] * (256 - r.weight) + b[i] * r.weight;
        for (u32 x = 0; x < width; x++) {
            const tap& c = columns[x];
            const u32* p = &mixed[size_t(c.first) * 4];
            const u32* q = &mixed[size_t(c.second) * 4];
            for (int k = 0; k < 4; k++)
                *dst++ = u8((p[k] * (256 - c.weight) + q[k] * c.weight + 32768) >> 16);
        }
    }
}
