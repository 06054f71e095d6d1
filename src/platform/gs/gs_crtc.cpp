// The privileged registers, the read circuits and the feedback write.
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_internal.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <vector>

gs_priv_regs gs_priv;

namespace {

struct circuit {
    bool on;
    u32 bp, bw, psm, dbx, dby;
    s32 dx, dy, dw, dh; // display rectangle in clocks and lines, end exclusive
    s32 hmag, vmag;
};

circuit read_circuit(int n) {
    u64 fb = n == 0 ? gs_priv.dispfb1 : gs_priv.dispfb2;
    u64 d = n == 0 ? gs_priv.display1 : gs_priv.display2;
    circuit c;
    c.on = (gs_priv.pmode >> n) & 1;
    c.bp = (u32(fb) & 0x1ff) * 32;
    c.bw = u32(fb >> 9) & 0x3f;
    c.psm = u32(fb >> 15) & 0x1f;
    c.dbx = u32(fb >> 32) & 0x7ff;
    c.dby = u32(fb >> 43) & 0x7ff;
    c.dx = s32(d & 0xfff);
    c.dy = s32((d >> 12) & 0x7ff);
    c.hmag = s32((d >> 23) & 0xf) + 1;
    c.vmag = s32((d >> 27) & 3) + 1;
    c.dw = s32((d >> 32) & 0xfff) + 1;
    c.dh = s32((d >> 44) & 0x7ff) + 1;
    if (!gs_psm(c.psm) || gs_psm(c.psm)->bits < 16) c.on = false;
    return c;
}

u32 to_rgba(const gs_psm_info* p, u32 v) {
    if (p->bits == 16)
        return (v & 0x1f) << 3 | ((v >> 5) & 0x1f) << 11 | ((v >> 10) & 0x1f) << 19 |
               (v & 0x8000 ? 0x80u << 24 : 0);
    if (p->mask == 0xffffff) return v | 0x80u << 24;
    return v;
}

// The buffer row a circuit shows on display line y, or -1.
s32 circuit_row(const circuit& c, s32 y) {
    if (!c.on || y < c.dy || y >= c.dy + c.dh) return -1;
    s32 py = (y - c.dy) / c.vmag;
    // Frame mode on an interlaced display reads every buffer line in each field.
    if ((gs_priv.smode2 & 3) == 3) py /= 2;
    return py;
}

// The pixel a circuit shows at clock x of line y, if it shows one there.
bool sample(const circuit& c, s32 x, s32 y, u32& rgba) {
    const s32 py = circuit_row(c, y);
    if (py < 0 || x < c.dx || x >= c.dx + c.dw) return false;
    const u32 px = u32((x - c.dx) / c.hmag);
    rgba = to_rgba(gs_psm(c.psm),
                   gs_read_pixel(c.psm, c.bp, c.bw, (c.dbx + px) & 2047, (c.dby + u32(py)) & 2047));
    return true;
}

// top x a / 255 + bottom x (255 - a) / 255, rounded, two channels at a time.
u32 mix(u32 top, u32 bottom, u32 a) {
    const u32 m = 0x00ff00ff;
    auto blend = [&](u32 t, u32 b) {
        u32 x = (t & m) * a + (b & m) * (255 - a) + 0x00800080;
        return ((x + ((x >> 8) & m)) >> 8) & m;
    };
    return blend(top, bottom) | blend(top >> 8, bottom >> 8) << 8;
}

u32 luma(u32 c) {
    return ((c & 0xff) * 77 + ((c >> 8) & 0xff) * 150 + ((c >> 16) & 0xff) * 29) >> 8;
}

} // namespace

namespace {

// True when every block row of this page row holds its eight pixels as
// pairs at words 0, 4, 8 and 12 from the first.
bool pairs_four_apart(const gs_row_addr& addr) {
    for (u32 x = 0; x <= addr.pw_mask; x += 8)
        for (u32 k = 0; k < 8; k++)
            if (u32(addr.table[x + k]) != u32(addr.table[x]) + (k / 2) * 4 + (k & 1)) return false;
    return true;
}

// One circuit's pixels for the output columns of a line, read a row at a time.
struct circuit_line {
    std::vector<s32> column; // buffer pixel of each output column, -1 outside
    std::vector<u32> pixels; // the current row, as RGBA
    s32 row = -1;

    void setup(const circuit& c, s32 x0, s32 hstep, u32 width) {
        column.assign(width, -1);
        if (!c.on) return;
        for (u32 i = 0; i < width; i++) {
            s32 x = x0 + s32(i) * hstep + hstep / 2;
            if (x >= c.dx && x < c.dx + c.dw) column[i] = (x - c.dx) / c.hmag;
        }
        pixels.resize(size_t(c.dw / c.hmag) + 1);
        row = -1;
    }
    void load(const circuit& c, s32 py) {
        if (py == row) return;
        row = py;
        const gs_psm_info& p = *gs_psm(c.psm);
        const gs_layout& l = *p.layout;
        const gs_row_addr addr(l, c.bp, gs_pages_per_row(l, c.bw), (c.dby + u32(py)) & 2047);
        if (c.psm == GS_PSMCT32 && (c.dbx & 1) == 0) {
            // Neighbouring pixel pairs share consecutive words; eight pixels of
            // a block's row lie as four pairs four words apart.
            const u32* vram = reinterpret_cast<const u32*>(gs_vram);
            const u32 n = u32(pixels.size());
            u32 i = 0;
            if ((c.dbx & 7) == 0 && pairs_four_apart(addr)) {
                for (; i + 8 <= n; i += 8) {
                    const u32* w = vram + addr.at((c.dbx + i) & 2047);
                    auto pair = [](const u32* at) {
                        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
                    };
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(&pixels[i]),
                                     _mm_unpacklo_epi64(pair(w), pair(w + 4)));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(&pixels[i + 4]),
                                     _mm_unpacklo_epi64(pair(w + 8), pair(w + 12)));
                }
            }
            for (; i + 1 < n; i += 2)
                std::memcpy(&pixels[i], vram + addr.at((c.dbx + i) & 2047), 8);
            if (i < n) pixels[i] = vram[addr.at((c.dbx + i) & 2047)];
            return;
        }
        for (u32 i = 0; i < pixels.size(); i++) {
            u32 e = addr.at((c.dbx + i) & 2047);
            pixels[i] = to_rgba(&p, (gs_load_elem(l.log2_bits, e) >> p.shift) & p.mask);
        }
    }
};

} // namespace

void gs_read_display(gs_image* out) {
    gs_bands_finish();
    circuit c[2] = {read_circuit(0), read_circuit(1)};
    out->width = out->height = 0;
    // The picture is the first circuit's rectangle (the second one's when the
    // first is off); the other circuit is sampled into it, each at the middle
    // of the output pixel, so offsets of less than a pixel round the same way.
    const circuit& main = c[0].on ? c[0] : c[1];
    if (!main.on) {
        out->rgba.clear();
        return;
    }
    const s32 x0 = main.dx, y0 = main.dy, hstep = main.hmag, vstep = main.vmag;
    out->width = u32(main.dw / hstep);
    out->height = u32(main.dh / vstep);
    if (!out->width || !out->height) {
        out->rgba.clear();
        return;
    }
    // Every byte is written below: a picture of the same size as the last one
    // is not cleared first.
    out->rgba.resize(size_t(out->width) * out->height * 4);

    const u32 pmode = u32(gs_priv.pmode);
    const bool fixed_alpha = (pmode >> 5) & 1, over_background = (pmode >> 7) & 1;
    const u32 alp = (pmode >> 8) & 0xff;
    const u32 bg = u32(gs_priv.bgcolor) & 0xffffff;
    static circuit_line lines[2];
    for (int k = 0; k < 2; k++)
        lines[k].setup(c[k], x0, hstep, out->width);
    // Both circuits over every column, mixed at a fixed alpha: the picture the
    // display copy leaves, read without a test per pixel.
    const bool both_whole =
        c[0].on && c[1].on && fixed_alpha && !over_background &&
        std::find(lines[0].column.begin(), lines[0].column.end(), -1) == lines[0].column.end() &&
        std::find(lines[1].column.begin(), lines[1].column.end(), -1) == lines[1].column.end();
    // ... and when each circuit shows consecutive buffer pixels, in SIMD lanes.
    auto straight = [&](const std::vector<s32>& column) {
        for (size_t i = 1; i < column.size(); i++)
            if (column[i] != column[0] + s32(i)) return false;
        return true;
    };
    const bool both_straight = both_whole && straight(lines[0].column) && straight(lines[1].column);
    u8* dst = out->rgba.data();
    for (u32 j = 0; j < out->height; j++) {
        const s32 y = y0 + s32(j) * vstep;
        const s32 row1 = circuit_row(c[0], y), row2 = circuit_row(c[1], y);
        if (row1 >= 0) lines[0].load(c[0], row1);
        if (row2 >= 0) lines[1].load(c[1], row2);
        if (both_whole && row1 >= 0 && row2 >= 0) {
            const s32* col1 = lines[0].column.data();
            const s32* col2 = lines[1].column.data();
            const u32* p1 = lines[0].pixels.data();
            const u32* p2 = lines[1].pixels.data();
            u32 i = 0;
            if (both_straight) { // four pixels at a time, each channel in a 16-bit lane
                const __m128i zero = _mm_setzero_si128(), m8 = _mm_set1_epi16(0xff);
                const __m128i wa = _mm_set1_epi16(s16(alp)), wb = _mm_set1_epi16(s16(255 - alp));
                const __m128i half = _mm_set1_epi16(0x80);
                const __m128i opaque = _mm_set1_epi32(s32(0xff000000u));
                auto mix_lanes = [&](__m128i t, __m128i b) {
                    const __m128i x = _mm_add_epi16(
                        _mm_add_epi16(_mm_mullo_epi16(t, wa), _mm_mullo_epi16(b, wb)), half);
                    return _mm_and_si128(
                        _mm_srli_epi16(_mm_add_epi16(x, _mm_and_si128(_mm_srli_epi16(x, 8), m8)),
                                       8),
                        m8);
                };
                for (; i + 4 <= out->width; i += 4) {
                    const __m128i t =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + col1[i]));
                    const __m128i b =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + col2[i]));
                    const __m128i lo =
                        mix_lanes(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
                    const __m128i hi =
                        mix_lanes(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                                     _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
                    dst += 16;
                }
            }
            for (; i < out->width; i++) {
                const u32 rgb = mix(p1[col1[i]], p2[col2[i]], alp) | 0xff000000u;
                std::memcpy(dst, &rgb, 4);
                dst += 4;
            }
            continue;
        }
        for (u32 i = 0; i < out->width; i++) {
            const s32 px1 = row1 >= 0 ? lines[0].column[i] : -1;
            const s32 px2 = row2 >= 0 ? lines[1].column[i] : -1;
            const u32 bottom = (!over_background && px2 >= 0) ? lines[1].pixels[u32(px2)] : bg;
            u32 rgb = bottom;
            if (px1 >= 0) {
                const u32 p1 = lines[0].pixels[u32(px1)];
                rgb = mix(p1, bottom, fixed_alpha ? alp : p1 >> 24);
            }
            *dst++ = u8(rgb);
            *dst++ = u8(rgb >> 8);
            *dst++ = u8(rgb >> 16);
            *dst++ = 0xff;
        }
    }
}

void gs_read_buffer(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, gs_image* out) {
    gs_bands_finish();
    out->width = w;
    out->height = h;
    out->rgba.assign(size_t(w) * h * 4, 0);
    const gs_psm_info* p = gs_psm(psm);
    if (!p || p->bits < 16) return;
    u8* dst = out->rgba.data();
    for (u32 j = 0; j < h; j++)
        for (u32 i = 0; i < w; i++) {
            u32 v = to_rgba(p, gs_read_pixel(psm, bp, bw, (x + i) & 2047, (y + j) & 2047));
            for (int k = 0; k < 4; k++)
                *dst++ = u8(v >> (k * 8));
        }
}

void gs_priv_vblank() {
    // Queued drawing waits on past a retrace unless the feedback write reads
    // the picture.
    if (!(gs_priv.extwrite & 1)) return;
    gs_bands_finish();
    const u64 eb = gs_priv.extbuf, ed = gs_priv.extdata;
    const u32 exbp = u32(eb) & 0x3fff, exbw = u32(eb >> 14) & 0x3f;
    const u32 fbin = u32(eb >> 20) & 3, emoda = u32(eb >> 23) & 3, emodc = u32(eb >> 25) & 3;
    const u32 wdx = u32(eb >> 32) & 0x7ff, wdy = u32(eb >> 43) & 0x7ff;
    const s32 sx = s32(ed & 0xfff), sy = s32((ed >> 12) & 0x7ff);
    const s32 smph = s32((ed >> 23) & 0xf) + 1, smpv = s32((ed >> 27) & 3) + 1;
    const u32 ww = u32(ed >> 32) & 0xfff, wh = u32(ed >> 44) & 0x7ff;
    circuit c = read_circuit(fbin == 1 ? 1 : 0);
    c.on = true; // the write reads the circuit whether or not it is shown
    if (!gs_psm(c.psm) || gs_psm(c.psm)->bits < 16) return;
    // The capture rectangle counts field lines; an interlaced display has two
    // frame lines per field line, and both fields are written.
    const bool interlaced = gs_priv.smode2 & 1;
    const u32 rows = (wh + 1) * (interlaced ? 2 : 1);
    const s32 first_line = interlaced ? sy * 2 : sy;
    for (u32 r = 0; r < rows; r++)
        for (u32 i = 0; i <= ww; i++) {
            u32 p;
            if (!sample(c, sx + s32(i) * smph + smph / 2, first_line + s32(r) * smpv, p)) continue;
            u32 y = luma(p), a = p >> 24;
            u32 rgb = emodc == 1 ? y * 0x010101 : (emodc == 3 ? a * 0x010101 : p & 0xffffff);
            u32 alpha = emoda == 0 ? a : (emoda == 1 ? y : (emoda == 2 ? y / 2 : 0));
            gs_write_pixel(GS_PSMCT32, exbp, exbw, (wdx + i) & 2047, (wdy + r) & 2047,
                           rgb | alpha << 24);
        }
    gs_mark_rect(GS_PSMCT32, exbp, exbw, wdx, wdy, wdx + ww + 1, wdy + rows);
}

namespace {

u64* priv_reg(u32 address) {
    switch (address) {
    case 0x12000000:
        return &gs_priv.pmode;
    case 0x12000010:
        return &gs_priv.smode1;
    case 0x12000020:
        return &gs_priv.smode2;
    case 0x12000030:
        return &gs_priv.srfsh;
    case 0x12000040:
        return &gs_priv.synch1;
    case 0x12000050:
        return &gs_priv.synch2;
    case 0x12000060:
        return &gs_priv.syncv;
    case 0x12000070:
        return &gs_priv.dispfb1;
    case 0x12000080:
        return &gs_priv.display1;
    case 0x12000090:
        return &gs_priv.dispfb2;
    case 0x120000a0:
        return &gs_priv.display2;
    case 0x120000b0:
        return &gs_priv.extbuf;
    case 0x120000c0:
        return &gs_priv.extdata;
    case 0x120000d0:
        return &gs_priv.extwrite;
    case 0x120000e0:
        return &gs_priv.bgcolor;
    case 0x12001000:
        return &gs_priv.csr;
    case 0x12001010:
        return &gs_priv.imr;
    case 0x12001040:
        return &gs_priv.busdir;
    case 0x12001080:
        return &gs_priv.siglblid;
    default:
        return nullptr;
    }
}

} // namespace

void gs_priv_write(u32 address, u64 value) {
    // No register here touches local memory (the drawing side's reset
    // finishes the queue itself), so queued drawing waits on.
    if (address == 0x12001000) {
        if (value & 0x200) {
            gs_reset_drawing();
            return;
        }
        gs_priv.csr &= ~(value & 0x1f); // event flags clear when written with 1
        return;
    }
    if (u64* r = priv_reg(address)) *r = value;
}

u64 gs_priv_read(u32 address) {
    u64* r = priv_reg(address);
    return r ? *r : 0;
}
