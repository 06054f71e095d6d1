// Drawing-register writes and the vertex queue that turns XYZ writes into
// primitives.
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_internal.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

gs_state gs;
u64 gs_regs_version;

namespace {

u32 ctx_index() { return (gs_prim_attrs() & GS_PRIM_CTXT) ? 1 : 0; }

// A queued vertex is stored, and moved along the queue, as two 16-byte
// halves and its last 4 bytes, every time the same way: a strip's shift then
// reads back whole stores, which the processor hands on at once, rather than
// a half built of narrower stores, which waits for them to reach the cache.
static_assert(sizeof(gs_vertex) == 36 && offsetof(gs_vertex, r) == 12 &&
              offsetof(gs_vertex, f) == 16 && offsetof(gs_vertex, s) == 20 &&
              offsetof(gs_vertex, t) == 24 && offsetof(gs_vertex, q) == 28 &&
              offsetof(gs_vertex, u) == 32 && offsetof(gs_vertex, v) == 34);

inline void store_vertex(gs_vertex& to, __m128i head, __m128i mid, u32 tail) {
    auto* bytes = reinterpret_cast<unsigned char*>(&to);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 16), mid);
    std::memcpy(bytes + 32, &tail, 4);
}

inline void move_vertex(gs_vertex& to, const gs_vertex& from) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&from);
    u32 tail;
    std::memcpy(&tail, bytes + 32, 4);
    store_vertex(to, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)), tail);
}

// What a vertex kick takes from PRIM, PRMODE and the context's XYOFFSET:
// only register writes change it, so a run of vertices works it out once.
struct kick_facts {
    u32 type;
    s32 x_offset, y_offset;
};

kick_facts kick_facts_now() {
    const gs_context_regs& c = gs.ctx[ctx_index()];
    return {u32(gs.prim) & 7, s32(u32(c.xyoffset) & 0xffff), s32(u32(c.xyoffset >> 32) & 0xffff)};
}

inline void make_vertex(gs_vertex& to, u64 xyz, bool with_fog, const kick_facts& k) {
    const s32 x = s32(u32(xyz) & 0xffff) - k.x_offset;
    const s32 y = s32(u32(xyz >> 16) & 0xffff) - k.y_offset;
    u32 z;
    if (with_fog) {
        z = u32(xyz >> 32) & 0xffffff;
        gs.fog = (xyz >> 56) << 56;
    } else {
        z = u32(xyz >> 32);
    }
    // r, g, b, a are RGBAQ's low word as it stands; Q its high word.
    const __m128i head = _mm_setr_epi32(x, y, s32(z), s32(u32(gs.rgbaq)));
    const __m128i mid = _mm_setr_epi32(s32(u32(gs.fog >> 56)), s32(u32(gs.st)),
                                       s32(u32(gs.st >> 32)), s32(u32(gs.rgbaq >> 32)));
    const u32 tail = u32(gs.uv & 0x3fff) | u32((gs.uv >> 16) & 0x3fff) << 16;
    store_vertex(to, head, mid, tail);
}

// Adds a vertex; draws when the primitive type has enough of them and the
// write was a drawing kick (XYZ2/XYZF2, not XYZ3/XYZF3).
[[gnu::always_inline]] inline void vertex_kick(u64 xyz, bool with_fog, bool draw,
                                               const kick_facts& k) {
    const u32 type = k.type;
    make_vertex(gs.queue[gs.queue_count++], xyz, with_fog, k);
    switch (type) {
    case GS_PRIM_POINT:
        if (draw) gs_draw_primitive(type, gs.queue);
        gs.queue_count = 0;
        break;
    case GS_PRIM_LINE:
    case GS_PRIM_SPRITE:
        if (gs.queue_count < 2) break;
        if (draw) gs_draw_primitive(type, gs.queue);
        gs.queue_count = 0;
        break;
    case GS_PRIM_TRIANGLE:
        if (gs.queue_count < 3) break;
        if (draw) gs_draw_primitive(type, gs.queue);
        gs.queue_count = 0;
        break;
    case GS_PRIM_LINESTRIP:
        if (gs.queue_count < 2) break;
        if (draw) gs_draw_primitive(type, gs.queue);
        move_vertex(gs.queue[0], gs.queue[1]);
        gs.queue_count = 1;
        break;
    case GS_PRIM_TRISTRIP:
        if (gs.queue_count < 3) break;
        if (draw) gs_draw_primitive(type, gs.queue);
        move_vertex(gs.queue[0], gs.queue[1]);
        move_vertex(gs.queue[1], gs.queue[2]);
        gs.queue_count = 2;
        break;
    case GS_PRIM_TRIFAN:
        if (gs.queue_count < 3) break;
        if (draw) gs_draw_primitive(type, gs.queue);
        move_vertex(gs.queue[1], gs.queue[2]);
        gs.queue_count = 2;
        break;
    default: // prohibited type: the vertices go nowhere
        gs.queue_count = 0;
        break;
    }
}

} // namespace

void gs_vertex_kick(u64 xyz, bool with_fog, bool draw) {
    vertex_kick(xyz, with_fog, draw, kick_facts_now());
}

namespace {

template <bool with_st, bool with_fog>
void packed_vertices(const u64* qw, u32 vertices) {
    // Drawing writes no register: PRIM and the offsets stay as they are.
    const kick_facts k = kick_facts_now();
    for (u32 n = 0; n < vertices; n++) {
        if constexpr (with_st) {
            gs.q = __builtin_bit_cast(f32, u32(qw[1]));
            gs.st = qw[0];
            qw += 2;
        }
        gs.rgbaq = gs_packed_rgba(qw[0], qw[1]) | u64(__builtin_bit_cast(u32, gs.q)) << 32;
        const u64 lo = qw[2], hi = qw[3];
        qw += 4;
        vertex_kick(with_fog ? gs_packed_xyzf(lo, hi) : gs_packed_xyz(lo, hi), with_fog,
                    gs_packed_draws(hi), k);
    }
}

} // namespace

void gs_packed_vertices(const u64* qwords, u32 vertices, gs_packed_order order) {
    switch (order) {
    case gs_packed_st_rgbaq_xyzf2: packed_vertices<true, true>(qwords, vertices); break;
    case gs_packed_st_rgbaq_xyz2: packed_vertices<true, false>(qwords, vertices); break;
    case gs_packed_rgbaq_xyzf2: packed_vertices<false, true>(qwords, vertices); break;
    case gs_packed_rgbaq_xyz2: packed_vertices<false, false>(qwords, vertices); break;
    case gs_packed_other: break;
    }
}

namespace {

u64* context_reg(u8 addr) {
    gs_context_regs* c = &gs.ctx[0];
    switch (addr) {
    case GS_TEX0_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_TEX0_1: return &c->tex0;
    case GS_CLAMP_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_CLAMP_1: return &c->clamp;
    case GS_TEX1_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_TEX1_1: return &c->tex1;
    case GS_XYOFFSET_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_XYOFFSET_1: return &c->xyoffset;
    case GS_MIPTBP1_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_MIPTBP1_1: return &c->miptbp1;
    case GS_MIPTBP2_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_MIPTBP2_1: return &c->miptbp2;
    case GS_SCISSOR_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_SCISSOR_1: return &c->scissor;
    case GS_ALPHA_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_ALPHA_1: return &c->alpha;
    case GS_TEST_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_TEST_1: return &c->test;
    case GS_FBA_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_FBA_1: return &c->fba;
    case GS_FRAME_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_FRAME_1: return &c->frame;
    case GS_ZBUF_2: c = &gs.ctx[1]; [[fallthrough]];
    case GS_ZBUF_1: return &c->zbuf;
    default: return nullptr;
    }
}

u64* plain_reg(u8 addr) {
    switch (addr) {
    case GS_PRIM: return &gs.prim;
    case GS_RGBAQ: return &gs.rgbaq;
    case GS_ST: return &gs.st;
    case GS_UV: return &gs.uv;
    case GS_FOG: return &gs.fog;
    case GS_TEX2_1: return &gs.tex2[0];
    case GS_TEX2_2: return &gs.tex2[1];
    case GS_PRMODECONT: return &gs.prmodecont;
    case GS_PRMODE: return &gs.prmode;
    case GS_TEXCLUT: return &gs.texclut;
    case GS_SCANMSK: return &gs.scanmsk;
    case GS_TEXA: return &gs.texa;
    case GS_FOGCOL: return &gs.fogcol;
    case GS_DIMX: return &gs.dimx;
    case GS_DTHE: return &gs.dthe;
    case GS_COLCLAMP: return &gs.colclamp;
    case GS_PABE: return &gs.pabe;
    case GS_BITBLTBUF: return &gs.bitbltbuf;
    case GS_TRXPOS: return &gs.trxpos;
    case GS_TRXREG: return &gs.trxreg;
    case GS_TRXDIR: return &gs.trxdir;
    case GS_SIGNAL: return &gs.signal;
    case GS_FINISH: return &gs.finish;
    case GS_LABEL: return &gs.label;
    default: return nullptr;
    }
}

// TEX2 replaces the storage-mode and CLUT fields of TEX0.
constexpr u64 tex2_fields = (u64(0x3f) << 20) | ~((u64(1) << 37) - 1);

void set_tex0(u32 ctx, u64 value) {
    gs.ctx[ctx].tex0 = value;
    gs_clut_load(value);
}

} // namespace

void gs_reset_drawing() {
    gs_bands_finish();
    gs = gs_state{};
    gs_regs_version++;
    gs.q = 1.0f;
    gs.xfer.dir = 3;
    gs_priv.csr = 0;
    gs_clut_reset();
    gs_gif_reset();
}

void gs_reset() {
    gs_bands_finish();
    std::memset(gs_vram, 0, sizeof gs_vram);
    for (u64& p : gs_page_written) p = 0;
    for (u64& b : gs_block_written)
        b = 0;
    gs_write_clock++;
    // The top bytes were all just written (to 0).
    for (u64& p : gs_page_top_written)
        p = gs_write_clock;
    gs_priv = gs_priv_regs{};
    gs_texture_cache_reset();
    gs_reset_drawing();
}

u64 gs_read_reg(u8 addr) {
    if (u64* r = context_reg(addr)) return *r;
    if (u64* r = plain_reg(addr)) return *r;
    return 0;
}

void gs_write_reg(u8 addr, u64 value) {
    switch (addr) {
    case GS_XYZ2: gs_vertex_kick(value, false, true); return;
    case GS_XYZF2: gs_vertex_kick(value, true, true); return;
    case GS_XYZ3: gs_vertex_kick(value, false, false); return;
    case GS_XYZF3: gs_vertex_kick(value, true, false); return;
    // The registers every vertex brings, stored without the look-ups below.
    case GS_RGBAQ: gs.rgbaq = value; return;
    case GS_ST: gs.st = value; return;
    case GS_UV: gs.uv = value; return;
    case GS_FOG: gs.fog = value; return;
    // Each batch of primitives starts with its type and texture again:
    // the same values leave the drawing state as it was.
    case GS_PRIM:
        if ((gs.prim ^ value) & 0x7f8) gs_regs_version++;
        gs.prim = value & 0x7ff;
        gs.queue_count = 0;
        return;
    case GS_TEX0_1:
    case GS_TEX0_2: {
        const u32 c = addr - GS_TEX0_1;
        if (gs.ctx[c].tex0 != value) gs_regs_version++;
        set_tex0(c, value);
        return;
    }
    default: break;
    }
    gs_regs_version++;
    switch (addr) {
    case GS_TEX2_1:
    case GS_TEX2_2: {
        u32 c = addr - GS_TEX2_1;
        gs.tex2[c] = value;
        set_tex0(c, (gs.ctx[c].tex0 & ~tex2_fields) | (value & tex2_fields));
        return;
    }
    case GS_TRXDIR:
        gs.trxdir = value;
        gs_transfer_start();
        return;
    case GS_HWREG: gs_write_image_data(&value, 1); return;
    case GS_SIGNAL: {
        u32 id = u32(value), mask = u32(value >> 32);
        u32 old = u32(gs_priv.siglblid);
        gs_priv.siglblid = (gs_priv.siglblid & ~u64(0xffffffff)) | ((old & ~mask) | (id & mask));
        gs_priv.csr |= 1;
        gs.signal = value;
        return;
    }
    case GS_FINISH:
        gs_priv.csr |= 2;
        gs.finish = value;
        return;
    case GS_LABEL: {
        u32 id = u32(value), mask = u32(value >> 32);
        u32 old = u32(gs_priv.siglblid >> 32);
        gs_priv.siglblid = (gs_priv.siglblid & 0xffffffff) | u64((old & ~mask) | (id & mask)) << 32;
        gs.label = value;
        return;
    }
    default: break;
    }
    if (u64* r = context_reg(addr)) *r = value;
    else if (u64* r = plain_reg(addr)) *r = value;
}
