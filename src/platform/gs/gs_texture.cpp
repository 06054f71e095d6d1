// Textures: the CLUT buffer and its loads, and decoded copies of texture
// levels in plain row order, so that sampling costs one array read per texel.
// A decoded level stays valid until a transfer or a primitive writes one of
// the pages it came from.
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_draw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// CLUT buffer: 32-bit entries keep their low halves in the first 256 slots
// and their high halves in the second; 16-bit entries use all 512 slots.
u16 clut[512];
u32 clut_cbp0, clut_cbp1;
u64 clut_version = 1;
// Moves on whenever what a sampler set-up reads besides the registers
// changes: the palette, or the cache its levels point into.
u64 sampler_inputs = 1;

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

// Palettes read lately: where each was read from (its fields of TEX0, and
// TEXCLUT when it read a line), the pages it read, unwritten since it was
// read, and the entries it read. A game switches between a few palettes
// for its textures: one read again from memory unchanged since gives the
// same entries.
struct clut_read {
    bool known = false;
    u64 place = 0, texclut = 0;
    u32 page_lo = 0, page_hi = 0;
    u64 at = 0; // the tick of gs_write_clock it read at
    u32 entries[256];
};
// Four players' views each draw the whole scene, so the palettes of one
// view are all used again before the next view's come round: a few more
// than one view's palettes are kept.
constexpr u32 clut_reads_kept = 32;
clut_read clut_reads[clut_reads_kept];
u32 clut_reads_next; // the next to make way, round the ring
// The read the last load put in the buffer, and where: the same load again
// changes nothing (-1: none known).
s32 clut_last_read = -1;
u32 clut_last_csa;

bool unwritten_since(u32 page_lo, u32 page_hi, u64 at) {
    for (u32 p = page_lo; p <= page_hi; p++)
        if (gs_page_written[p] > at) return false;
    return true;
}

// Reads the count entries of a palette into r.
void read_clut(clut_read& r, u32 cbp, u32 cpsm, u32 csm, u32 count) {
    u32 cbw = u32(gs.texclut) & 0x3f, cou = u32(gs.texclut >> 6) & 0x3f;
    u32 cov = u32(gs.texclut >> 12) & 0x3ff;
    const gs_psm_info* info = gs_psm(cpsm);
    u32 page_lo = GS_VRAM_PAGES - 1, page_hi = 0;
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
        r.entries[i] = gs_read_pixel(cpsm, cbp, bw, x, y);
        if (info) {
            const gs_layout& l = *info->layout;
            const u32 page = u32((u64(gs_elem_addr(l, cbp, bw, x, y)) << l.log2_bits) >> 16);
            page_lo = std::min(page_lo, page);
            page_hi = std::max(page_hi, page);
        }
    }
    r.known = info != nullptr;
    r.page_lo = page_lo;
    r.page_hi = page_hi;
    // The clock moves on, so that a transfer's next rows into these pages
    // are marked as written after the read.
    r.at = ++gs_write_clock;
}

void load_clut(u64 tex0) {
    u32 psm = u32(tex0 >> 20) & 0x3f;
    u32 cbp = u32(tex0 >> 37) & 0x3fff, cpsm = u32(tex0 >> 51) & 0xf;
    u32 csm = u32(tex0 >> 55) & 1, csa = u32(tex0 >> 56) & 0x1f;
    u32 count = is_8bit_index(psm) ? 256 : 16;
    bool wide = cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24;
    u32 cbw = u32(gs.texclut) & 0x3f, cou = u32(gs.texclut >> 6) & 0x3f;
    u32 cov = u32(gs.texclut >> 12) & 0x3ff;
    // The palette may lie where queued primitives draw.
    if (csm)
        gs_bands_finish_for(cpsm, cbp, cbw, cou * 16 + count, cov, cov + 1, false);
    else
        gs_bands_finish_for(cpsm, cbp, 1, 16, 0, 16, false);
    const u64 place = u64(cbp) | u64(cpsm) << 14 | u64(csm) << 18 | u64(count) << 19;
    const u64 texclut = csm ? gs.texclut : 0;
    // The reference path reads every palette from memory every time.
    u32 k = clut_reads_kept;
    bool fresh = false;
    for (u32 j = 0; j < clut_reads_kept && !gs_reference_path; j++) {
        const clut_read& r = clut_reads[j];
        if (!r.known || r.place != place || r.texclut != texclut) continue;
        k = j;
        fresh = unwritten_since(r.page_lo, r.page_hi, r.at);
        break;
    }
    if (fresh && clut_last_read == s32(k) && clut_last_csa == csa) return;
    if (k == clut_reads_kept) {
        k = clut_reads_next;
        clut_reads_next = (k + 1) % clut_reads_kept;
    }
    clut_read& r = clut_reads[k];
    if (!fresh) {
        read_clut(r, cbp, cpsm, csm, count);
        r.place = place;
        r.texclut = texclut;
    }
    for (u32 i = 0; i < count; i++) {
        const u32 v = r.entries[i];
        if (wide) {
            u32 slot = (csa * 16 + i) & 255;
            clut[slot] = u16(v);
            clut[slot + 256] = u16(v >> 16);
        } else {
            clut[(csa * 16 + i) & 511] = u16(v);
        }
    }
    clut_last_read = s32(k);
    clut_last_csa = csa;
    clut_version++;
    sampler_inputs++;
}

// The expanded palette of the last sampler set-up, the range of its alphas,
// and what it was made from.
u32 palette[256];
u8 palette_alpha_lo, palette_alpha_hi;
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
    u32 lo = 255, hi = 0;
    for (u32 i = 0; i < count; i++) {
        lo = std::min(lo, palette[i] >> 24);
        hi = std::max(hi, palette[i] >> 24);
    }
    palette_alpha_lo = u8(lo);
    palette_alpha_hi = u8(hi);
    return palette;
}

// The alphas that texels of a format without a palette can hold: those
// TEXA gives formats without alpha (0 too where AEM makes black clear), any
// for the others.
void texel_alpha_range(u32 psm, u64 texa, u8& lo, u8& hi) {
    const u32 ta0 = u32(texa) & 0xff, ta1 = u32(texa >> 32) & 0xff;
    const bool aem = (texa >> 15) & 1;
    u32 l = 0, h = 255;
    if (is_16bit(psm)) {
        l = std::min(ta0, ta1);
        h = std::max(ta0, ta1);
    } else if (is_24bit(psm)) {
        l = h = ta0;
    }
    if (aem && (is_16bit(psm) || is_24bit(psm))) l = 0;
    lo = u8(l);
    hi = u8(h);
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

} // namespace

// A decoded level is kept in tiles of one VRAM block each (smaller for
// levels smaller than a block); each tile remembers when it was decoded and
// is decoded again only when its block was written since and a primitive
// samples it.
struct gs_decoded_level {
    u32 w, h;
    u32 psm, tbp, tbw;
    u64 texa;
    bool indexed;
    u32 log2_tw, log2_th, tiles_x, tiles_y;
    std::vector<u32> rgba;
    std::vector<u8> index;
    std::vector<palette_copy> through; // newest first
    std::vector<u16> pages;
    std::vector<u32> tile_block; // the VRAM block of each tile
    std::vector<u64> tile_at;    // when each tile was decoded (0: never)
    u64 whole_at = 0;            // when every tile was last known current
    u64 used_at = 0;             // the sampler set-up that last took it
};

namespace {

std::unordered_map<u64, std::unique_ptr<gs_decoded_level>> cache;
size_t cache_bytes;
constexpr size_t cache_budget = size_t(256) << 20;
// Past cache_kept, levels that no sampler set-up took in the last
// unused_setups set-ups are let go (looked at every unused_setups): a loop
// that moves from page to page, each with its own textures at its own
// places, would otherwise keep every texture it ever showed, up to the
// budget.
constexpr size_t cache_kept = size_t(16) << 20;
constexpr u64 unused_setups = u64(1) << 16;
u64 setups;

size_t level_bytes(const gs_decoded_level& d) {
    return d.indexed ? d.index.size() * (1 + 4 * d.through.size()) : d.rgba.size() * 4;
}

// Setups up to this one came before the last trim.
u64 trimmed_at;

// Lets go the levels no sampler set-up took from setup `before` on.
void drop_levels_unused_since(u64 before) {
    if (std::none_of(cache.begin(), cache.end(),
                     [&](const auto& kv) { return kv.second->used_at < before; }))
        return;
    gs_bands_finish(); // queued primitives may sample them
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second->used_at >= before) {
            ++it;
            continue;
        }
        cache_bytes -= level_bytes(*it->second);
        it = cache.erase(it);
        sampler_inputs++;
    }
}

void list_tiles(gs_decoded_level& d) {
    const gs_psm_info& p = *gs_psm(d.psm);
    const gs_layout& l = *p.layout;
    const u32 ppr = gs_pages_per_row(l, d.tbw);
    const u32 log2w = u32(std::countr_zero(d.w)), log2h = u32(std::countr_zero(d.h));
    d.log2_tw = std::min<u32>(l.log2_bw, log2w);
    d.log2_th = std::min<u32>(l.log2_bh, log2h);
    d.tiles_x = d.w >> d.log2_tw;
    d.tiles_y = d.h >> d.log2_th;
    d.tile_block.resize(size_t(d.tiles_x) * d.tiles_y);
    d.tile_at.assign(d.tile_block.size(), 0);
    d.pages.clear();
    for (u32 ty = 0; ty < d.tiles_y; ty++) {
        const gs_row_addr row(l, d.tbp, ppr, ty << d.log2_th);
        for (u32 tx = 0; tx < d.tiles_x; tx++) {
            const u32 block = gs_elem_block(l.log2_bits, row.at(tx << d.log2_tw));
            d.tile_block[ty * d.tiles_x + tx] = block;
            d.pages.push_back(u16(block >> 5));
        }
    }
    std::sort(d.pages.begin(), d.pages.end());
    d.pages.erase(std::unique(d.pages.begin(), d.pages.end()), d.pages.end());
}

// Element values of one tile's texels into out (row pitch d.w).
template <u32 LOG2_BITS, typename T, typename F>
void read_tile(const gs_decoded_level& d, u32 tx, u32 ty, T* out, F convert) {
    const gs_psm_info& p = *gs_psm(d.psm);
    const gs_layout& l = *p.layout;
    const u32 ppr = gs_pages_per_row(l, d.tbw);
    const u32 x0 = tx << d.log2_tw, y0 = ty << d.log2_th;
    const u32 tw = 1u << d.log2_tw, th = 1u << d.log2_th;
    for (u32 y = y0; y < y0 + th; y++) {
        const gs_row_addr addr(l, d.tbp, ppr, y);
        T* dst = out + size_t(y) * d.w + x0;
        for (u32 x = 0; x < tw; x++)
            dst[x] = convert(gs_load_elem(LOG2_BITS, addr.at(x0 + x)));
    }
}

// 32-bit texels lie in pairs of neighbours (a column's rows keep pixels 0-1,
// 4-5 ... and 2-3, 6-7 ... in consecutive words), so a tile row of whole
// colours is four 8-byte copies.
void read_tile_ct32(gs_decoded_level& d, u32 tx, u32 ty) {
    const gs_layout& l = *gs_psm(GS_PSMCT32)->layout;
    const u32 ppr = gs_pages_per_row(l, d.tbw);
    const u32 x0 = tx << d.log2_tw, y0 = ty << d.log2_th;
    const u32 tw = 1u << d.log2_tw, th = 1u << d.log2_th;
    const u32* vram = reinterpret_cast<const u32*>(gs_vram);
    for (u32 y = y0; y < y0 + th; y++) {
        const gs_row_addr addr(l, d.tbp, ppr, y);
        u32* dst = d.rgba.data() + size_t(y) * d.w + x0;
        if (tw == 1) {
            dst[0] = vram[addr.at(x0)];
            continue;
        }
        for (u32 x = 0; x < tw; x += 2)
            std::memcpy(dst + x, vram + addr.at(x0 + x), 8);
    }
}

void decode_tile(gs_decoded_level& d, u32 tx, u32 ty) {
    const gs_psm_info& p = *gs_psm(d.psm);
    const u32 shift = p.shift, mask = p.mask;
    const u64 texa = d.texa;
    if (d.indexed) {
        auto idx = [=](u32 v) { return u8((v >> shift) & mask); };
        switch (p.layout->log2_bits) {
        case 5:
            read_tile<5>(d, tx, ty, d.index.data(), idx);
            break;
        case 3:
            read_tile<3>(d, tx, ty, d.index.data(), idx);
            break;
        default:
            read_tile<2>(d, tx, ty, d.index.data(), idx);
            break;
        }
        // The colour copies follow their indices.
        const u32 x0 = tx << d.log2_tw, y0 = ty << d.log2_th;
        for (palette_copy& c : d.through)
            for (u32 y = y0; y < y0 + (1u << d.log2_th); y++)
                for (u32 x = x0; x < x0 + (1u << d.log2_tw); x++) {
                    const size_t i = size_t(y) * d.w + x;
                    c.rgba[i] = c.colours[d.index[i]];
                }
    } else if (is_16bit(d.psm)) {
        read_tile<4>(d, tx, ty, d.rgba.data(), [=](u32 v) { return expand16(v, texa); });
    } else if (is_24bit(d.psm)) {
        read_tile<5>(d, tx, ty, d.rgba.data(), [=](u32 v) { return expand24(v, texa); });
    } else {
        read_tile_ct32(d, tx, ty);
    }
}

bool pages_written_since(const gs_decoded_level& d, u64 stamp) {
    for (u16 page : d.pages)
        if (gs_page_written[page] > stamp) return true;
    return false;
}

// Brings tiles tx0..tx1 x ty0..ty1 (inclusive) up to date.
// The reference path decodes every tile every time, trusting no mark.
void refresh(gs_decoded_level& d, u32 tx0, u32 tx1, u32 ty0, u32 ty1) {
    if (!gs_reference_path && d.whole_at && !pages_written_since(d, d.whole_at)) return;
    const u64 now = ++gs_write_clock;
    for (u32 ty = ty0; ty <= ty1; ty++)
        for (u32 tx = tx0; tx <= tx1; tx++) {
            const u32 i = ty * d.tiles_x + tx;
            if (!gs_reference_path && d.tile_at[i] &&
                gs_block_written[d.tile_block[i]] <= d.tile_at[i])
                continue;
            decode_tile(d, tx, ty);
            d.tile_at[i] = now;
        }
    if (tx0 == 0 && ty0 == 0 && tx1 == d.tiles_x - 1 && ty1 == d.tiles_y - 1) d.whole_at = now;
}

const u32* through_palette(gs_decoded_level& d, const u32* pal, u32 count) {
    for (size_t i = 0; i < d.through.size(); i++) {
        palette_copy& p = d.through[i];
        if (p.count != count || !std::equal(pal, pal + count, p.colours)) continue;
        if (i) std::rotate(d.through.begin(), d.through.begin() + long(i), d.through.begin() + long(i) + 1);
        return d.through.front().rgba.data();
    }
    if (d.through.size() == palette_copies_kept) {
        gs_bands_finish(); // queued primitives may read the copy dropped
        d.through.pop_back();
        sampler_inputs++;
    } else {
        cache_bytes += d.index.size() * 4;
    }
    d.through.insert(d.through.begin(), palette_copy{});
    palette_copy& p = d.through.front();
    std::copy(pal, pal + count, p.colours);
    std::fill(p.colours + count, p.colours + 256, 0);
    p.count = count;
    p.rgba.resize(d.index.size());
    for (size_t i = 0; i < d.index.size(); i++)
        p.rgba[i] = p.colours[d.index[i]];
    return p.rgba.data();
}

gs_decoded_level& get_level(u32 psm, u32 tbp, u32 tbw, u32 log2w, u32 log2h, u64 texa) {
    bool indexed = is_indexed(psm);
    u64 texa_part = indexed || psm == GS_PSMCT32 || psm == GS_PSMZ32 ? 0 : (texa & 0xff00ff80ff);
    u64 key = tbp | u64(tbw) << 14 | u64(psm) << 20 | u64(log2w) << 26 | u64(log2h) << 30 |
              (texa_part & 0xff) << 34 | ((texa_part >> 15) & 1) << 42 |
              ((texa_part >> 32) & 0xff) << 43;
    auto it = cache.find(key);
    if (it != cache.end()) {
        it->second->used_at = setups;
        return *it->second;
    }
    auto d = std::make_unique<gs_decoded_level>();
    d->used_at = setups;
    d->w = 1u << log2w;
    d->h = 1u << log2h;
    d->psm = psm;
    d->tbp = tbp;
    d->tbw = tbw;
    d->texa = texa_part;
    d->indexed = indexed;
    size_t texels = size_t(d->w) * d->h;
    if (indexed) d->index.resize(texels);
    else d->rgba.resize(texels);
    cache_bytes += texels * (indexed ? 1 : 4);
    list_tiles(*d);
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
    for (clut_read& r : clut_reads)
        r.known = false;
    clut_last_read = -1;
    std::fill(std::begin(clut), std::end(clut), 0);
    clut_cbp0 = clut_cbp1 = 0;
    clut_version++;
    sampler_inputs++;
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
    gs_bands_finish();
    cache.clear();
    sampler_inputs++;
    cache_bytes = 0;
    std::fill(std::begin(palette_key), std::end(palette_key), 0);
    trimmed_at = setups;
}

u64 gs_sampler_inputs_version() {
    return sampler_inputs;
}

size_t gs_texture_cache_held() {
    return cache_bytes;
}

void gs_sampler_reused(const gs_sampler& smp) {
    // Counted as a set-up that took the same levels, so that levels nothing
    // takes are let go as often as ever.
    ++setups;
    for (u32 i = 0; i < smp.levels; i++)
        smp.level[i].src->used_at = setups;
    if (setups % unused_setups == 0 && cache_bytes > cache_kept)
        drop_levels_unused_since(setups - unused_setups);
}

void gs_texture_cache_trim() {
    drop_levels_unused_since(trimmed_at + 1);
    trimmed_at = setups;
}

bool gs_sampler_setup(gs_sampler& smp, const gs_context_regs& c) {
    u64 tex0 = c.tex0, tex1 = c.tex1;
    u32 psm = u32(tex0 >> 20) & 0x3f;
    if (!gs_psm(psm)) return false;
    // Levels handed out below point into the cache, so it is only emptied here.
    if (cache_bytes > cache_budget) {
        gs_bands_finish();
        cache.clear();
        sampler_inputs++;
        cache_bytes = 0;
    }
    if (++setups % unused_setups == 0 && cache_bytes > cache_kept)
        drop_levels_unused_since(setups - unused_setups);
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
    smp.direct = psm == GS_PSMCT32 && smp.levels == 1;
    smp.tbp = u32(tex0) & 0x3fff;
    smp.tbw = u32(tex0 >> 14) & 0x3f;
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
    if (indexed) {
        smp.alpha_lo = palette_alpha_lo;
        smp.alpha_hi = palette_alpha_hi;
    } else {
        texel_alpha_range(psm, gs.texa, smp.alpha_lo, smp.alpha_hi);
    }
    for (u32 i = 0; i < smp.levels; i++) {
        gs_tex_level& lv = smp.level[i];
        lv.log2w = tw > i ? tw - i : 0;
        lv.log2h = th > i ? th - i : 0;
        gs_decoded_level& d = get_level(psm, bases[i], widths[i], lv.log2w, lv.log2h, gs.texa);
        lv.src = &d;
        lv.rgba = indexed ? through_palette(d, pal, pal_count) : d.rgba.data();
        wrap_axis(wms, minu, maxu, lv.log2w, i, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u);
        wrap_axis(wmt, minv, maxv, lv.log2h, i, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v);
    }
    return true;
}

namespace {

// The tiles that texels lo..hi (unwrapped, inclusive) of one axis reach
// through the wrap rule; false when that is not one plain run.
bool wrapped_run(s32 lo, s32 hi, s32 clamp_lo, s32 clamp_hi, u32 mask, u32 fix, u32 log2,
                 u32 log2_tile, u32& t0, u32& t1) {
    const s32 size = s32(1u << log2);
    if (clamp_lo > clamp_hi || lo > hi) return false;
    lo = std::clamp(lo, clamp_lo, clamp_hi);
    hi = std::clamp(hi, clamp_lo, clamp_hi);
    if (fix != 0 || (mask != ~0u && mask != u32(size - 1))) return false;
    // A run inside one period of the texture maps onto one run.
    if ((lo >> log2) != (hi >> log2)) return false;
    t0 = u32(lo & (size - 1)) >> log2_tile;
    t1 = u32(hi & (size - 1)) >> log2_tile;
    return true;
}

} // namespace

void gs_texture_prepare(const gs_sampler& smp, const gs_texel_rect* rect) {
    for (u32 i = 0; i < smp.levels; i++) {
        const gs_tex_level& lv = smp.level[i];
        gs_decoded_level& d = *lv.src;
        u32 tx0 = 0, tx1 = d.tiles_x - 1, ty0 = 0, ty1 = d.tiles_y - 1;
        if (rect && smp.levels == 1) {
            u32 a, b;
            if (wrapped_run(rect->u0, rect->u1, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, lv.log2w,
                            d.log2_tw, a, b)) {
                tx0 = a;
                tx1 = b;
            }
            if (wrapped_run(rect->v0, rect->v1, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, lv.log2h,
                            d.log2_th, a, b)) {
                ty0 = a;
                ty1 = b;
            }
        }
        refresh(d, tx0, tx1, ty0, ty1);
    }
}

bool gs_texture_prepared_rect(const gs_sampler& smp, const gs_texel_rect& rect, gs_texel_rect* out) {
    if (smp.levels != 1) return false;
    const gs_tex_level& lv = smp.level[0];
    const gs_decoded_level& d = *lv.src;
    u32 tx0, tx1, ty0, ty1;
    if (!wrapped_run(rect.u0, rect.u1, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u, lv.log2w, d.log2_tw, tx0, tx1) ||
        !wrapped_run(rect.v0, rect.v1, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v, lv.log2h, d.log2_th, ty0, ty1))
        return false;
    *out = {s32(tx0 << d.log2_tw), s32(((tx1 + 1) << d.log2_tw) - 1), s32(ty0 << d.log2_th),
            s32(((ty1 + 1) << d.log2_th) - 1)};
    return true;
}

const std::vector<u16>& gs_texture_level_pages(const gs_decoded_level& d) {
    return d.pages;
}

void gs_texture_level_place(const gs_decoded_level& d, u32& psm, u32& tbp, u32& tbw) {
    psm = d.psm;
    tbp = d.tbp;
    tbw = d.tbw;
}
