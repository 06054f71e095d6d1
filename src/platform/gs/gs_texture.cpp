// Textures: the CLUT buffer and its loads, and decoded copies of texture
// levels in plain row order, so that sampling costs one array read per texel.
// A decoded level stays valid until a transfer or a primitive writes one of
// the pages it came from.
#include "platform/gs/gs_draw.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// CLUT buffer: 32-bit entries keep their low halves in the first 256 slots
// and their high halves in the second; 16-bit entries use all 512 slots.
u16 clut[512];
u32 clut_cbp0, clut_cbp1;
u64 clut_version = 1;

bool is_indexed(u32 psm) {
    return psm == GS_PSMT8 || psm == GS_PSMT4 || psm == GS_PSMT8H || psm == GS_PSMT4HL ||
           psm == GS_PSMT4HH;
}
bool is_8bit_index(u32 psm) { return psm == GS_PSMT8 || psm == GS_PSMT8H; }
bool is_16bit(u32 psm) {
    return psm == GS_PSMCT16 || psm == GS_PSMCT16S || psm == GS_PSMZ16 || psm == GS_PSMZ16S;
}
bool is_24bit(u32 psm) { return psm == GS_PSMCT24 || psm == GS_PSMZ24; }

u32 expand16(u32 v, u64 texa) {
    u32 a;
    if (v & 0x8000) a = u32(texa >> 32) & 0xff;
    else a = ((texa >> 15) & 1) && (v & 0x7fff) == 0 ? 0 : u32(texa) & 0xff;
    return gs_rgba((v & 0x1f) << 3, ((v >> 5) & 0x1f) << 3, ((v >> 10) & 0x1f) << 3, a);
}

u32 expand24(u32 v, u64 texa) {
    u32 a = ((texa >> 15) & 1) && (v & 0xffffff) == 0 ? 0 : u32(texa) & 0xff;
    return (v & 0xffffff) | a << 24;
}

void load_clut(u64 tex0) {
    u32 psm = u32(tex0 >> 20) & 0x3f;
    u32 cbp = u32(tex0 >> 37) & 0x3fff, cpsm = u32(tex0 >> 51) & 0xf;
    u32 csm = u32(tex0 >> 55) & 1, csa = u32(tex0 >> 56) & 0x1f;
    u32 count = is_8bit_index(psm) ? 256 : 16;
    bool wide = cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24;
    u32 cbw = u32(gs.texclut) & 0x3f, cou = u32(gs.texclut >> 6) & 0x3f;
    u32 cov = u32(gs.texclut >> 12) & 0x3ff;
    for (u32 i = 0; i < count; i++) {
        u32 x, y, bw = 1;
        if (csm) { // one line of entries at TEXCLUT's place
            x = cou * 16 + i;
            y = cov;
            bw = cbw;
        } else if (count == 256) { // 16 x 16, with entries 8-15 and 16-23 of each 32 swapped
            x = (i & 7) | ((i & 0x10) >> 1);
            y = ((i >> 5) << 1) | ((i >> 3) & 1);
        } else { // 8 x 2
            x = i & 7;
            y = i >> 3;
        }
        u32 v = gs_read_pixel(cpsm, cbp, bw, x, y);
        if (wide) {
            u32 slot = (csa * 16 + i) & 255;
            clut[slot] = u16(v);
            clut[slot + 256] = u16(v >> 16);
        } else {
            clut[(csa * 16 + i) & 511] = u16(v);
        }
    }
    clut_version++;
}

// The expanded palette of the last sampler set-up, and what it was made from.
u32 palette[256];
u64 palette_key[3]; // never matches before the first set-up: clut_version is never 0

const u32* expand_palette(u64 tex0, u64 texa) {
    u32 psm = u32(tex0 >> 20) & 0x3f, cpsm = u32(tex0 >> 51) & 0xf;
    u32 csa = u32(tex0 >> 56) & 0x1f;
    u32 count = is_8bit_index(psm) ? 256 : 16;
    u64 key[3] = {clut_version, cpsm | u64(csa) << 8 | u64(count) << 16, texa};
    if (std::equal(key, key + 3, palette_key)) return palette;
    std::copy(key, key + 3, palette_key);
    bool wide = cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24;
    for (u32 i = 0; i < count; i++) {
        if (wide) {
            u32 slot = (csa * 16 + i) & 255;
            palette[i] = clut[slot] | u32(clut[slot + 256]) << 16;
            if (cpsm == GS_PSMCT24) palette[i] = expand24(palette[i], texa);
        } else {
            palette[i] = expand16(clut[(csa * 16 + i) & 511], texa);
        }
    }
    std::fill(palette + count, palette + 256, 0);
    return palette;
}

// Indexed levels keep their indices and, beside them, colour copies made
// through the palettes they were drawn with, so that sampling reads colours
// directly and a texture bound again with a palette it had costs nothing.
struct palette_copy {
    u32 colours[256];
    u32 count;
    std::vector<u32> rgba;
};
constexpr size_t palette_copies_kept = 4;

struct decoded_level {
    u32 w, h;
    bool indexed;
    std::vector<u32> rgba;
    std::vector<u8> index;
    std::vector<palette_copy> through; // newest first
    std::vector<u16> pages;
    u64 decoded_at = 0, checked_at = 0;
};

std::unordered_map<u64, std::unique_ptr<decoded_level>> cache;
size_t cache_bytes;
constexpr size_t cache_budget = size_t(256) << 20;

void list_pages(decoded_level& d, const gs_psm_info& p, u32 tbp, u32 tbw) {
    const gs_layout& l = *p.layout;
    u32 ppr = gs_pages_per_row(l, tbw);
    u32 rows = (d.h + (1u << l.log2_ph) - 1) >> l.log2_ph;
    u32 cols = (d.w + (1u << l.log2_pw) - 1) >> l.log2_pw;
    d.pages.clear();
    for (u32 py = 0; py < rows; py++)
        for (u32 px = 0; px < cols; px++) {
            u32 block = tbp + (py * ppr + px) * 32;
            d.pages.push_back(u16((block >> 5) % GS_VRAM_PAGES));
            if (block & 31) d.pages.push_back(u16(((block >> 5) + 1) % GS_VRAM_PAGES));
        }
    std::sort(d.pages.begin(), d.pages.end());
    d.pages.erase(std::unique(d.pages.begin(), d.pages.end()), d.pages.end());
}

void decode(decoded_level& d, u32 psm, u32 tbp, u32 tbw, u64 texa) {
    const gs_psm_info& p = *gs_psm(psm);
    const gs_layout& l = *p.layout;
    const u32 ppr = gs_pages_per_row(l, tbw);
    for (u32 y = 0; y < d.h; y++) {
        const gs_row_addr addr(l, tbp, ppr, y);
        for (u32 x = 0; x < d.w; x++) {
            const u32 e = addr.at(x);
            u32 v = (gs_load_elem(l.log2_bits, e) >> p.shift) & p.mask;
            u32 i = y * d.w + x;
            if (d.indexed) d.index[i] = u8(v);
            else if (is_16bit(psm)) d.rgba[i] = expand16(v, texa);
            else if (is_24bit(psm)) d.rgba[i] = expand24(v, texa);
            else d.rgba[i] = v;
        }
    }
    d.through.clear();
    d.decoded_at = d.checked_at = gs_write_clock;
}

const u32* through_palette(decoded_level& d, const u32* pal, u32 count) {
    for (size_t i = 0; i < d.through.size(); i++) {
        palette_copy& p = d.through[i];
        if (p.count != count || !std::equal(pal, pal + count, p.colours)) continue;
        if (i) std::rotate(d.through.begin(), d.through.begin() + long(i), d.through.begin() + long(i) + 1);
        return d.through.front().rgba.data();
    }
    if (d.through.size() == palette_copies_kept) d.through.pop_back();
    else cache_bytes += d.index.size() * 4;
    d.through.insert(d.through.begin(), palette_copy{});
    palette_copy& p = d.through.front();
    std::copy(pal, pal + count, p.colours);
    p.count = count;
    p.rgba.resize(d.index.size());
    for (size_t i = 0; i < d.index.size(); i++) p.rgba[i] = pal[d.index[i]];
    return p.rgba.data();
}

bool stale(decoded_level& d) {
    if (d.checked_at == gs_write_clock) return false;
    for (u16 page : d.pages)
        if (gs_page_written[page] > d.decoded_at) return true;
    d.checked_at = gs_write_clock;
    return false;
}

decoded_level& get_level(u32 psm, u32 tbp, u32 tbw, u32 log2w, u32 log2h, u64 texa) {
    bool indexed = is_indexed(psm);
    u64 texa_part = indexed || psm == GS_PSMCT32 || psm == GS_PSMZ32 ? 0 : (texa & 0xff00ff80ff);
    u64 key = tbp | u64(tbw) << 14 | u64(psm) << 20 | u64(log2w) << 26 | u64(log2h) << 30 |
              (texa_part & 0xff) << 34 | ((texa_part >> 15) & 1) << 42 |
              ((texa_part >> 32) & 0xff) << 43;
    auto it = cache.find(key);
    if (it != cache.end()) {
        decoded_level& d = *it->second;
        if (stale(d)) decode(d, psm, tbp, tbw, texa);
        return d;
    }
    auto d = std::make_unique<decoded_level>();
    d->w = 1u << log2w;
    d->h = 1u << log2h;
    d->indexed = indexed;
    size_t texels = size_t(d->w) * d->h;
    if (indexed) d->index.resize(texels);
    else d->rgba.resize(texels);
    cache_bytes += texels * (indexed ? 1 : 4);
    list_pages(*d, *gs_psm(psm), tbp, tbw);
    decode(*d, psm, tbp, tbw, texa);
    return *cache.emplace(key, std::move(d)).first->second;
}

// One axis of CLAMP for a level of size 1 << log2 (coordinates in texels).
void wrap_axis(u32 mode, u32 minv, u32 maxv, u32 log2, u32 level, s32& lo, s32& hi, u32& mask,
               u32& fix) {
    s32 size = s32(1u << log2);
    lo = INT32_MIN;
    hi = INT32_MAX;
    mask = ~0u;
    fix = 0;
    switch (mode) {
    case GS_WRAP_REPEAT: mask = u32(size - 1); break;
    case GS_WRAP_CLAMP:
        lo = 0;
        hi = size - 1;
        break;
    case GS_WRAP_REGION_CLAMP:
        lo = s32(minv >> level);
        hi = s32(maxv >> level);
        break;
    default: // region repeat: MINU is a mask, MAXU the bits set
        mask = minv >> level;
        fix = maxv >> level;
        break;
    }
}

} // namespace

void gs_clut_reset() {
    std::fill(std::begin(clut), std::end(clut), 0);
    clut_cbp0 = clut_cbp1 = 0;
    clut_version++;
}

void gs_clut_load(u64 tex0) {
    u32 psm = u32(tex0 >> 20) & 0x3f, cbp = u32(tex0 >> 37) & 0x3fff;
    if (!is_indexed(psm)) return;
    switch (u32(tex0 >> 61)) {
    case 1: load_clut(tex0); break;
    case 2:
        load_clut(tex0);
        clut_cbp0 = cbp;
        break;
    case 3:
        load_clut(tex0);
        clut_cbp1 = cbp;
        break;
    case 4:
        if (cbp == clut_cbp0) break;
        load_clut(tex0);
        clut_cbp0 = cbp;
        break;
    case 5:
        if (cbp == clut_cbp1) break;
        load_clut(tex0);
        clut_cbp1 = cbp;
        break;
    default: break;
    }
}

void gs_texture_cache_reset() {
    cache.clear();
    cache_bytes = 0;
    std::fill(std::begin(palette_key), std::end(palette_key), 0);
}

bool gs_sampler_setup(gs_sampler& smp, const gs_context_regs& c) {
    u64 tex0 = c.tex0, tex1 = c.tex1;
    u32 psm = u32(tex0 >> 20) & 0x3f;
    if (!gs_psm(psm)) return false;
    // Levels handed out below point into the cache, so it is only emptied here.
    if (cache_bytes > cache_budget) {
        cache.clear();
        cache_bytes = 0;
    }
    u32 tw = std::min(u32(tex0 >> 26) & 15, 10u), th = std::min(u32(tex0 >> 30) & 15, 10u);
    u32 mxl = std::min(u32(tex1 >> 2) & 7, 6u);
    smp.mag_linear = (tex1 >> 5) & 1;
    smp.min_filter = u8((tex1 >> 6) & 7);
    if (smp.min_filter > 5) smp.min_filter = GS_FILTER_LINEAR;
    smp.lcm = tex1 & 1;
    smp.l = u8((tex1 >> 19) & 3);
    smp.k = f32(s32(u32(tex1 >> 32) << 20) >> 20) / 16.0f;
    smp.tfx = u8((tex0 >> 35) & 3);
    smp.tcc = u8((tex0 >> 34) & 1);
    smp.scale_u = f32(1u << tw);
    smp.scale_v = f32(1u << th);

    bool mip_filter = smp.min_filter >= 2;
    u32 min_base = (smp.min_filter == 1 || smp.min_filter >= 4) ? 1 : 0;
    if (!mip_filter) mxl = 0;
    smp.levels = mxl + 1;
    smp.per_pixel_lod = mxl > 0 || min_base != smp.mag_linear;
    smp.linear = smp.mag_linear;
    if (smp.lcm && mxl == 0) { // a fixed LOD picks the filter once
        smp.per_pixel_lod = false;
        smp.linear = smp.k <= 0 ? smp.mag_linear : u8(min_base);
    }

    u32 bases[7], widths[7];
    bases[0] = u32(tex0) & 0x3fff;
    widths[0] = u32(tex0 >> 14) & 0x3f;
    const bool auto_base = (tex1 >> 9) & 1;
    const u32 bits = gs_psm(psm)->bits;
    for (u32 i = 1; i <= 3; i++) {
        if (auto_base) { // each level right after the one before, half as wide
            u32 prev_bytes = ((1u << tw) >> (i - 1)) * ((1u << th) >> (i - 1)) * bits / 8;
            bases[i] = bases[i - 1] + (prev_bytes + 255) / 256;
            widths[i] = std::max(1u, widths[i - 1] / 2);
        } else {
            bases[i] = u32(c.miptbp1 >> ((i - 1) * 20)) & 0x3fff;
            widths[i] = u32(c.miptbp1 >> ((i - 1) * 20 + 14)) & 0x3f;
        }
    }
    for (u32 i = 4; i <= 6; i++) {
        bases[i] = u32(c.miptbp2 >> ((i - 4) * 20)) & 0x3fff;
        widths[i] = u32(c.miptbp2 >> ((i - 4) * 20 + 14)) & 0x3f;
    }

    u32 wms = u32(c.clamp) & 3, wmt = u32(c.clamp >> 2) & 3;
    smp.repeat = wms == GS_WRAP_REPEAT && wmt == GS_WRAP_REPEAT;
    u32 minu = u32(c.clamp >> 4) & 0x3ff, maxu = u32(c.clamp >> 14) & 0x3ff;
    u32 minv = u32(c.clamp >> 24) & 0x3ff, maxv = u32(c.clamp >> 34) & 0x3ff;
    bool indexed = is_indexed(psm);
    const u32* pal = indexed ? expand_palette(tex0, gs.texa) : nullptr;
    const u32 pal_count = is_8bit_index(psm) ? 256 : 16;
    for (u32 i = 0; i < smp.levels; i++) {
        gs_tex_level& lv = smp.level[i];
        lv.log2w = tw > i ? tw - i : 0;
        lv.log2h = th > i ? th - i : 0;
        decoded_level& d = get_level(psm, bases[i], widths[i], lv.log2w, lv.log2h, gs.texa);
        lv.rgba = indexed ? through_palette(d, pal, pal_count) : d.rgba.data();
        wrap_axis(wms, minu, maxu, lv.log2w, i, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u);
        wrap_axis(wmt, minv, maxv, lv.log2h, i, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v);
    }
    return true;
}
