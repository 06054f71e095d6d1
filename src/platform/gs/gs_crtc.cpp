// The privileged registers, the read circuits and the feedback write.
#include "platform/gs/gs_internal.h"

#include <algorithm>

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

u32 to_rgba(u32 psm, u32 v) {
    const gs_psm_info* p = gs_psm(psm);
    if (p->bits == 16)
        return (v & 0x1f) << 3 | ((v >> 5) & 0x1f) << 11 | ((v >> 10) & 0x1f) << 19 |
               (v & 0x8000 ? 0x80u << 24 : 0);
    if (p->mask == 0xffffff) return v | 0x80u << 24;
    return v;
}

// The pixel a circuit shows at clock x of line y, if it shows one there.
bool sample(const circuit& c, s32 x, s32 y, u32& rgba) {
    if (!c.on || x < c.dx || x >= c.dx + c.dw || y < c.dy || y >= c.dy + c.dh) return false;
    u32 px = u32((x - c.dx) / c.hmag), py = u32((y - c.dy) / c.vmag);
    // Frame mode on an interlaced display reads every buffer line in each field.
    if ((gs_priv.smode2 & 3) == 3) py /= 2;
    rgba = to_rgba(c.psm, gs_read_pixel(c.psm, c.bp, c.bw, (c.dbx + px) & 2047,
                                        (c.dby + py) & 2047));
    return true;
}

u32 mix(u32 top, u32 bottom, u32 a) {
    u32 out = 0;
    for (int k = 0; k < 24; k += 8) {
        u32 t = (top >> k) & 0xff, b = (bottom >> k) & 0xff;
        out |= ((t * a + b * (255 - a) + 127) / 255) << k;
    }
    return out;
}

u32 luma(u32 c) {
    return ((c & 0xff) * 77 + ((c >> 8) & 0xff) * 150 + ((c >> 16) & 0xff) * 29) >> 8;
}

} // namespace

void gs_read_display(gs_image* out) {
    circuit c[2] = {read_circuit(0), read_circuit(1)};
    out->width = out->height = 0;
    out->rgba.clear();
    // The picture is the first circuit's rectangle (the second one's when the
    // first is off); the other circuit is sampled into it.
    const circuit& main = c[0].on ? c[0] : c[1];
    if (!main.on) return;
    const s32 x0 = main.dx, y0 = main.dy, hstep = main.hmag, vstep = main.vmag;
    out->width = u32(main.dw / hstep);
    out->height = u32(main.dh / vstep);
    if (!out->width || !out->height) return;
    out->rgba.resize(size_t(out->width) * out->height * 4);

    const u32 pmode = u32(gs_priv.pmode);
    const bool fixed_alpha = (pmode >> 5) & 1, over_background = (pmode >> 7) & 1;
    const u32 alp = (pmode >> 8) & 0xff;
    const u32 bg = u32(gs_priv.bgcolor) & 0xffffff;
    u8* dst = out->rgba.data();
    for (u32 j = 0; j < out->height; j++) {
        s32 y = y0 + s32(j) * vstep;
        for (u32 i = 0; i < out->width; i++) {
            // Sample each circuit at the middle of the output pixel, so that
            // offsets of less than a pixel between them round the same way.
            s32 x = x0 + s32(i) * hstep + hstep / 2;
            u32 p1 = 0, p2 = 0;
            bool has1 = sample(c[0], x, y, p1), has2 = sample(c[1], x, y, p2);
            u32 bottom = (!over_background && has2) ? p2 : bg;
            u32 rgb = has1 ? mix(p1, bottom, fixed_alpha ? alp : p1 >> 24) : bottom;
            *dst++ = u8(rgb);
            *dst++ = u8(rgb >> 8);
            *dst++ = u8(rgb >> 16);
            *dst++ = 0xff;
        }
    }
}

void gs_read_buffer(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, gs_image* out) {
    out->width = w;
    out->height = h;
    out->rgba.assign(size_t(w) * h * 4, 0);
    const gs_psm_info* p = gs_psm(psm);
    if (!p || p->bits < 16) return;
    u8* dst = out->rgba.data();
    for (u32 j = 0; j < h; j++)
        for (u32 i = 0; i < w; i++) {
            u32 v = to_rgba(psm, gs_read_pixel(psm, bp, bw, (x + i) & 2047, (y + j) & 2047));
            for (int k = 0; k < 4; k++) *dst++ = u8(v >> (k * 8));
        }
}

void gs_priv_vblank() {
    if (!(gs_priv.extwrite & 1)) return;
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
    case 0x12000000: return &gs_priv.pmode;
    case 0x12000010: return &gs_priv.smode1;
    case 0x12000020: return &gs_priv.smode2;
    case 0x12000030: return &gs_priv.srfsh;
    case 0x12000040: return &gs_priv.synch1;
    case 0x12000050: return &gs_priv.synch2;
    case 0x12000060: return &gs_priv.syncv;
    case 0x12000070: return &gs_priv.dispfb1;
    case 0x12000080: return &gs_priv.display1;
    case 0x12000090: return &gs_priv.dispfb2;
    case 0x120000a0: return &gs_priv.display2;
    case 0x120000b0: return &gs_priv.extbuf;
    case 0x120000c0: return &gs_priv.extdata;
    case 0x120000d0: return &gs_priv.extwrite;
    case 0x120000e0: return &gs_priv.bgcolor;
    case 0x12001000: return &gs_priv.csr;
    case 0x12001010: return &gs_priv.imr;
    case 0x12001040: return &gs_priv.busdir;
    case 0x12001080: return &gs_priv.siglblid;
    default: return nullptr;
    }
}

} // namespace

void gs_priv_write(u32 address, u64 value) {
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
