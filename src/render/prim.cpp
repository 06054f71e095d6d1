// Vertex batches in the packet. A batch is one GIF tag unpacked to the
// start of the program's input area, then each present attribute as a
// compact array that VIF UNPACK spreads over the vertices (cycle = the
// number of attributes, write 1), from relative address 1 + the attribute's
// ordinal. The arrays are reserved when the batch opens; the writers fill
// them; the batch entry of the program runs when the batch is full.
#include "render/prim.h"

#include "core/math/math_float.h"
#include "core/os/os.h"
#include "platform/gs/dma/dma_codes.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1_map.h"
#include "render/gs_draw.h"
#include "render/gs_packet.h"

#include <cmath>
#include <cstring>

u8 prim_tex_mtx_index[8] = {60, 60, 60, 60, 60, 60, 60, 60};

namespace {

constexpr u32 FIRST_ATTR = GX_VA_POS; // attributes 9..16
constexpr u32 MAX_ATTRS = 8;
constexpr u32 BATCH_QUADS = 4;
constexpr u32 BATCH_OTHER = 36;

struct attr_slot {
    u32 attr;  // GX attribute
    u32 type;  // component type
    u32 frac;  // fraction bits of 8- and 16-bit data
    u8* start; // this batch's array
    u8* first; // the primitive's first vertex (a fan's centre)
    u8* end;   // end of its data
    u32 vertex_bytes;
    u32 matrix_words; // trailing words of a matrix index
};

// Per primitive: the present attributes in order, the colour and texture
// ones among them, and the vertices not yet given a batch.
attr_slot slots[MAX_ATTRS];
u8 colour_slot[2];
u8 texcoord_slot[4];
u32 vertices_unopened;
bool in_primitive;

struct prim_code {
    u32 gx;
    u8 gs;
};
constexpr prim_code prim_codes[] = {
    {GX_QUADS, GS_PRIM_TRIFAN},
    {GX_TRIANGLES, GS_PRIM_TRIANGLE},
    {GX_TRIANGLESTRIP, GS_PRIM_TRISTRIP},
    {GX_TRIANGLEFAN, GS_PRIM_TRIFAN},
    {GX_LINES, GS_PRIM_LINE},
    {GX_LINESTRIP, GS_PRIM_LINESTRIP},
    {GX_POINTS, GS_PRIM_POINT},
};

bool is_colour(u32 attr) {
    return attr == GX_VA_CLR0 || attr == GX_VA_CLR0 + 1;
}

u32 unpack_format(u32 components, u32 width) {
    const u32 width_code = width == 4 ? 0 : width == 2 ? 1 : 2;
    return (components - 1) << 2 | width_code;
}

// Writers that would run past the batch arrays reserved at begin stop here.
[[noreturn]] void overrun(const char* writer) {
    OSPanic("prim", __LINE__, "%s: more than the %u vertices announced to GsPrimBegin\n", writer,
            u32(gx->prim_count));
}

[[noreturn]] void misuse(const char* what) {
    OSPanic("prim", __LINE__, "%s\n", what);
}

u8* take(attr_slot& s, u32 bytes, const char* what) {
    u8* p = gx->attr[&s - slots].write;
    if (!in_primitive) misuse("a vertex written outside GsPrimBegin and GsPrimEnd");
    if (p + bytes > s.end) overrun(what);
    gx->attr[&s - slots].write = p + bytes;
    return p;
}

// A number in the attribute's storage: floats as they are, 16- and 8-bit
// data in fixed point with the format's fraction bits.
void put(u8*& p, const attr_slot& s, f32 v) {
    const u32 width = gx->attr[&s - slots].bytes;
    // Out-of-range values keep the type's extreme, as the console's quantised
    // stores do.
    const f32 scaled = std::ldexp(v, s.frac);
    if (width == 4) {
        std::memcpy(p, &v, 4);
    } else if (width == 2) {
        const s32 x = s.type == GX_U16 ? math_trunc_clamp(scaled, 0, 0xffff)
                                       : math_trunc_clamp(scaled, -0x8000, 0x7fff);
        const u16 bits = u16(x);
        std::memcpy(p, &bits, 2);
    } else {
        const s32 x = s.type == GX_U8 ? math_trunc_clamp(scaled, 0, 0xff)
                                      : math_trunc_clamp(scaled, -0x80, 0x7f);
        *p = u8(x);
    }
    p += width;
}

void put_word(u8*& p, u32 w) {
    std::memcpy(p, &w, 4);
    p += 4;
}

// How a primitive that goes on in a new batch picks up where the last one
// stopped: a strip repeats its last two vertices, a fan its centre and its
// last rim vertex, a line strip its last point. The rest start afresh.
struct continuation {
    u32 centre;   // vertices copied from the primitive's start (0 or 1)
    u32 previous; // vertices copied from the end of the batch before
};

continuation continuation_of(u32 type) {
    switch (type) {
    case GX_TRIANGLESTRIP:
        return {0, 2};
    case GX_TRIANGLEFAN:
        return {1, 1};
    case GX_LINESTRIP:
        return {0, 1};
    default:
        return {0, 0};
    }
}

// Reserves the batch of n new vertices, preceded by the copies that
// continue the primitive from the batch before.
void open_batch(u32 n, bool continued) {
    const u32 count = gx->attr_count;
    u8* previous_end[MAX_ATTRS];
    for (u32 i = 0; i < count; ++i)
        previous_end[i] = gx->attr[i].write;
    const continuation carry = continued ? continuation_of(gx->prim_type) : continuation{0, 0};
    const u32 total = n + carry.centre + carry.previous;

    u32 qwords = 1;
    for (u32 i = 0; i < count; ++i)
        qwords += 1 + (total * slots[i].vertex_bytes + 15) / 16;
    const u32 rel = VIF_UNPACK_TOPS | VIF_UNPACK_UNSIGNED;
    gs_pkt_tag(dma_tag(DMA_TAG_CNT, qwords), vif_stcycl(1, 1), vif_unpack(VIF_V4_32, 1, 0, rel));
    const bool st = gx->texcoord_attrs > 0;
    const u64 regs = st ? u64(GS_ST) | u64(GS_RGBAQ) << 4 | u64(GS_XYZF2) << 8
                        : u64(GS_RGBAQ) | u64(GS_XYZF2) << 4;
    gs_pkt_qword(gs_giftag(total, 1, 1, gx->gs_prim, GS_GIF_PACKED, st ? 3 : 2), regs);

    for (u32 i = 0; i < count; ++i) {
        attr_slot& s = slots[i];
        const u32 components = gx->attr[i].components, width = gx->attr[i].bytes;
        // Signed data keeps its sign; colours and unsigned types are zero-extended.
        const bool is_unsigned = is_colour(s.attr) || s.type == GX_U8 || s.type == GX_U16;
        const u32 flags = VIF_UNPACK_TOPS | (is_unsigned ? VIF_UNPACK_UNSIGNED : 0);
        const u32 unpack = vif_unpack(unpack_format(components, width), total, 1 + i, flags);
        gs_pkt_qword(0, u64(vif_stcycl(count, 1)) | u64(unpack) << 32);
        const u32 bytes = total * s.vertex_bytes;
        const u32 room = (bytes + 15) & ~15u;
        u8* array = gs_pkt_reserve(room);
        std::memset(array, 0, room);
        s.start = array;
        s.end = array + bytes;
        if (!continued) s.first = array;
        u8* w = array;
        if (carry.centre) {
            std::memcpy(w, s.first, s.vertex_bytes);
            w += s.vertex_bytes;
        }
        const u32 overlap = carry.previous * s.vertex_bytes;
        if (overlap) std::memcpy(w, previous_end[i] - overlap, overlap);
        gx->attr[i].write = w + overlap;
    }
    gx->batch_verts = u16(total);
    gx->verts_left = u16(n);
    vertices_unopened -= n;
}

u32 next_batch_vertices() {
    return vertices_unopened < gx->batch_size ? vertices_unopened : gx->batch_size;
}

void close_batch() {
    gs_pkt_flush_then(vif_mscal(VU1_BATCH_ENTRY));
}

void count_vertex() {
    if (!in_primitive) misuse("a vertex written outside GsPrimBegin and GsPrimEnd");
    if (gx->verts_left == 0) {
        if (vertices_unopened == 0) overrun("prim_position3f");
        close_batch();
        open_batch(next_batch_vertices(), true);
    }
    --gx->verts_left;
}

void position(f32 x, f32 y, f32 z) {
    count_vertex();
    attr_slot& s = slots[0];
    u8* p = take(s, s.vertex_bytes, "prim_position3f");
    put(p, s, x);
    put(p, s, y);
    if (gx->attr[0].components - s.matrix_words >= 3) put(p, s, z);
    if (s.matrix_words) put_word(p, gx->pos_mtx_index);
}

void texcoord(f32 s_coord, f32 t) {
    if (gx->texcoord_attrs == 0)
        misuse("prim_texcoord2f: the vertex-attribute mask has no texture coordinate");
    const u32 k = gx->next_texcoord;
    gx->next_texcoord = u8((k + 1) % gx->texcoord_attrs);
    attr_slot& s = slots[texcoord_slot[k]];
    u8* p = take(s, s.vertex_bytes, "prim_texcoord2f");
    put(p, s, s_coord);
    if (gx->attr[&s - slots].components - s.matrix_words >= 2) put(p, s, t);
    if (s.matrix_words) {
        put(p, s, 1.0f);
        put_word(p, prim_tex_mtx_index[s.attr - GX_VA_TEX0]);
    }
}

} // namespace

u32 GsPrimBatchSize(u32 type) {
    return type == GX_QUADS ? BATCH_QUADS : BATCH_OTHER;
}

void prim_vtx_format_check(u32 attr, u32 count, u32 type, u32* components, u32* width) {
    if (attr == GX_VA_PNMTXIDX) {
        *components = 1;
    } else if (attr == GX_VA_POS) {
        if (count > 1) OSPanic("prim", 112, "Vertex component cnt error\n");
        *components = count == 0 ? 2 : 3;
    } else if (attr == GX_VA_NRM) {
        if (count > 1) OSPanic("prim", 127, "Vertex component cnt error\n");
        *components = 3;
    } else if (is_colour(attr)) {
        if (count > 1) OSPanic("prim", 143, "Vertex component cnt error\n");
        *components = count == 0 ? 3 : 4;
    } else {
        if (count > 1) OSPanic("prim", 165, "Vertex component cnt error\n");
        *components = count == 0 ? 1 : 2;
    }
    if (is_colour(attr) || type == GX_U8 || type == GX_S8) {
        *width = 1;
    } else if (type == GX_U16 || type == GX_S16) {
        *width = 2;
    } else {
        *width = 4;
    }
}

u32 prim_begin_check(u32 type, u32 fmt) {
    gx->gs_prim = 0;
    bool known = false;
    for (const prim_code& c : prim_codes) {
        if (c.gx == type) {
            gx->gs_prim = c.gs;
            known = true;
        }
    }
    if (!known) OSPanic("prim", 34, "Wrong primitive type!\n");

    gx->attr_count = 0;
    gx->colour_attrs = 0;
    gx->texcoord_attrs = 0;
    gx->next_colour = 0;
    gx->next_texcoord = 0;
    const u32 mask = gx->vtx_attr_mask;
    for (u32 attr = FIRST_ATTR; attr < FIRST_ATTR + MAX_ATTRS; ++attr) {
        if (!(mask >> attr & 1)) continue;
        const gx_vtx_attr_fmt& f = gx->vtx_fmt[fmt % GX_VTX_FORMATS][attr];
        u32 components, width;
        prim_vtx_format_check(attr, f.count, f.type, &components, &width);
        const u32 i = gx->attr_count++;
        attr_slot& s = slots[i];
        s.attr = attr;
        s.type = f.type;
        s.frac = f.frac;
        s.matrix_words = 0;
        if (attr == GX_VA_POS && (mask & 1)) s.matrix_words = 1;
        if (attr >= GX_VA_TEX0 && (mask >> (1 + attr - GX_VA_TEX0) & 1)) s.matrix_words = 2;
        // A matrix index is a 32-bit word, so the array is all 32-bit then.
        if (s.matrix_words) width = 4;
        components += s.matrix_words;
        gx->attr[i].components = components;
        gx->attr[i].bytes = width;
        s.vertex_bytes = components * width;
        if (is_colour(attr)) colour_slot[gx->colour_attrs++] = u8(i);
        if (attr >= GX_VA_TEX0) texcoord_slot[gx->texcoord_attrs++] = u8(i);
    }
    if (gx->attr_count == 0 || slots[0].attr != GX_VA_POS) {
        OSPanic("prim", __LINE__, "vertex-attribute mask 0x%x has no position\n", mask);
    }
    return GsPrimBatchSize(type);
}

void GsPrimBegin(u32 type, u32 fmt, u32 count) {
    if (type != gx->prim_type) gx->dirty |= GX_DIRTY_PRIM_TYPE;
    gx->prim_type = type;
    gx->prim_fmt = fmt;
    gx->prim_count = u16(count);
    GsFlushState();
    gx->batch_size = u16(prim_begin_check(type, fmt));
    vertices_unopened = count;
    in_primitive = true;
    open_batch(next_batch_vertices(), false);
}

void GsPrimEnd() {
    if (gx->verts_left != 0 || vertices_unopened != 0) {
        OSPanic("prim", __LINE__, "GsPrimEnd after %u of the %u vertices announced\n",
                gx->prim_count - vertices_unopened - gx->verts_left, u32(gx->prim_count));
    }
    in_primitive = false;
    close_batch();
}

void prim_position3f(f32 x, f32 y, f32 z) {
    position(x, y, z);
}

void prim_position3f_b(f32 x, f32 y, f32 z) {
    position(x, y, z);
}

void prim_position_vec(const f32 xy[2], f32 z) {
    position(xy[0], xy[1], z);
}

void prim_normal3f(f32 x, f32 y, f32 z) {
    u32 i = 0;
    while (i < gx->attr_count && slots[i].attr != GX_VA_NRM)
        ++i;
    if (i == gx->attr_count) misuse("prim_normal3f: the vertex-attribute mask has no normal");
    u8* p = take(slots[i], slots[i].vertex_bytes, "prim_normal3f");
    put(p, slots[i], x);
    put(p, slots[i], y);
    put(p, slots[i], z);
}

void prim_color4u8(u8 r, u8 g, u8 b, u8 a) {
    if (gx->colour_attrs == 0) misuse("prim_color4u8: the vertex-attribute mask has no colour");
    const u32 k = gx->next_colour;
    gx->next_colour = u8((k + 1) % gx->colour_attrs);
    attr_slot& s = slots[colour_slot[k]];
    u8* p = take(s, s.vertex_bytes, "prim_color4u8");
    const u8 rgba[4] = {r, g, b, a};
    std::memcpy(p, rgba, s.vertex_bytes);
}

void prim_texcoord2f(f32 s, f32 t) {
    texcoord(s, t);
}

void prim_texcoord2f_b(f32 s, f32 t) {
    texcoord(s, t);
}

void prim_texcoord_vec(const f32 st[2]) {
    texcoord(st[0], st[1]);
}
