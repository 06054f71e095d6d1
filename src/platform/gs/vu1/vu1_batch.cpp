// The batch entry: shades every vertex of the batch, decides for each
// primitive whether the GS draws it as it is, whether it is culled or lies
// wholly outside the guard band (its closing vertex then goes out with the
// no-draw flag, so the rest of a strip or fan stays intact), or whether it
// crosses the guard band, in which case it is clipped and sent after the
// batch as triangles of the template at 0x3ff. The primitive and registers
// of the batch come from its own GIF tag (with ST added when the program
// generates coordinates the batch has none of). The fan template at 0x0a5 is not
// read: in the input layout based at 0x8c the batches overwrite it, while
// nothing reaches 0x3ff.
#include "platform/stop/ee_fatal.h"
#include "platform/gs/gif_out.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/vu1/vu1.h"
#include "platform/gs/vu1/vu1_simd.h"
#include "platform/gs/vu1/vu1_vertex.h"

#include <algorithm>
#include <emmintrin.h>
#include <bit>
#include <vector>

namespace {

enum : u32 {
    REG_RGBAQ = 0x1,
    REG_ST = 0x2,
    REG_XYZF2 = 0x4,
    REG_XYZ2 = 0x5,
};

struct gif_tag_words {
    u64 lo, hi;
    u32 nloop() const { return u32(lo & 0x7fff); }
    u32 prim() const { return u32(lo >> 47) & 7; }
    u32 nreg() const { return u32(lo >> 60) == 0 ? 16 : u32(lo >> 60); }
    u32 flg() const { return u32(lo >> 58) & 3; }
    u32 reg(u32 i) const { return u32(hi >> (4 * i)) & 15; }
};

gif_tag_words tag_at(u32 qw) {
    const u32* w = vu1_mem[qw % VU1_DATA_QWORDS];
    return {u64(w[0]) | u64(w[1]) << 32, u64(w[2]) | u64(w[3]) << 32};
}

// Only tags the programs can fill: PACKED, with the registers a vertex gives.
bool vertex_tag(const gif_tag_words& t) {
    bool ok = t.flg() == GS_GIF_PACKED;
    for (u32 i = 0; ok && i < t.nreg(); ++i) {
        u32 r = t.reg(i);
        ok = r == REG_RGBAQ || r == REG_ST || r == REG_XYZF2 || r == REG_XYZ2;
    }
    return ok;
}

void check_tag(const gif_tag_words& t, const char* what) {
    // Whether a tag is a vertex tag lies in its register words and the bits
    // of its format and register count; a draw's batches share them, so the
    // last form found good is not looked at again.
    constexpr u64 FORM = u64(0xf) << 60 | u64(3) << 58;
    static bool good_valid = false;
    static u64 good_lo = 0, good_hi = 0;
    if (good_valid && (t.lo & FORM) == good_lo && t.hi == good_hi) return;
    if (!vertex_tag(t)) {
        ee_emulation_fatal("VU1: %s is not a vertex GIF tag (0x%016llx 0x%016llx)", what,
                 (unsigned long long)t.lo, (unsigned long long)t.hi);
    }
    good_valid = true;
    good_lo = t.lo & FORM;
    good_hi = t.hi;
}

// --- Guard band ----------------------------------------------------------------

// One bit per clip plane the point lies beyond: 1, 4, 16 for x, y, z above
// w, 2, 8, 32 for them below -w, 64 for w not above 0. The comparisons are
// made four lanes at once, without a branch to guess wrong near the edges.
u32 outcode(const vu1_vec& c) {
    static constexpr u8 spread[8] = {0, 1, 4, 5, 16, 17, 20, 21};
    const __m128 v = _mm_loadu_ps(&c.x);
    const __m128 w = vu1_splat<3>(v);
    const __m128 minus_w = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
    const u32 above = u32(_mm_movemask_ps(_mm_cmpgt_ps(v, w))) & 7;
    const u32 below = u32(_mm_movemask_ps(_mm_cmplt_ps(v, minus_w))) & 7;
    return spread[above] | u32(spread[below]) << 1 | u32(!(c.w > 0.0f)) << 6;
}

f32 plane_distance(const vu1_vec& c, u32 plane) {
    switch (plane) {
    case 0:
        return c.w - c.x;
    case 1:
        return c.w + c.x;
    case 2:
        return c.w - c.y;
    case 3:
        return c.w + c.y;
    case 4:
        return c.w - c.z;
    default:
        return c.w + c.z;
    }
}

vu1_vertex lerp(const vu1_vertex& a, const vu1_vertex& b, f32 k) {
    auto mix = [k](f32 x, f32 y) { return x + (y - x) * k; };
    vu1_vertex r;
    r.clip = {mix(a.clip.x, b.clip.x), mix(a.clip.y, b.clip.y), mix(a.clip.z, b.clip.z),
              mix(a.clip.w, b.clip.w)};
    r.s = mix(a.s, b.s);
    r.t = mix(a.t, b.t);
    for (u32 e = 0; e < 4; ++e)
        r.rgba[e] = mix(a.rgba[e], b.rgba[e]);
    r.eye_depth = mix(a.eye_depth, b.eye_depth);
    return r;
}

// A triangle cut by the six planes: every plane adds at most one corner to a
// convex polygon, but rounding can leave the cut polygon a little out of
// true, and a plane then adds at most a third of what it is given (3, 4, 6,
// 8, 11, 15, 20 and 27 corners at most after each plane).
constexpr u32 CLIP_MAX = 32;

struct clip_poly {
    u32 n = 0;
    vu1_vertex v[CLIP_MAX];
};

// Cuts the triangle in poly to the inside of the guard band; other is room
// for the cuts. Returns whichever of the two holds the result.
clip_poly* clip_polygon(clip_poly* poly, clip_poly* other) {
    for (u32 plane = 0; plane < 6 && poly->n > 0; ++plane) {
        f32 d[CLIP_MAX];
        bool all_inside = true;
        for (u32 i = 0; i < poly->n; ++i) {
            d[i] = plane_distance(poly->v[i].clip, plane);
            all_inside = all_inside && d[i] >= 0;
        }
        // Nothing beyond this plane: the cut would copy the polygon as it is.
        if (all_inside) continue;
        clip_poly* out = other;
        out->n = 0;
        for (u32 i = 0; i < poly->n; ++i) {
            const u32 j = i + 1 == poly->n ? 0 : i + 1;
            const f32 da = d[i], db = d[j];
            if (da >= 0) out->v[out->n++] = poly->v[i];
            if ((da >= 0) != (db >= 0)) out->v[out->n++] = lerp(poly->v[i], poly->v[j], da / (da - db));
        }
        other = poly;
        poly = out;
    }
    return poly;
}

// --- Screen output ---------------------------------------------------------------

struct screen_vertex {
    f32 x, y, z, q;
};

// The screen matrix, read once per batch.
vu1_rows screen_mtx;

screen_vertex project(const vu1_vertex& v) {
    const __m128 s = vu1_mul4_rows(screen_mtx, _mm_loadu_ps(&v.clip.x));
    const __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), vu1_splat<3>(s));
    screen_vertex r;
    _mm_storeu_ps(&r.x, _mm_mul_ps(s, q));
    r.q = vu1_lane0(q);
    return r;
}

// Twice the signed screen area; positive for clockwise vertices (y down).
f32 area2(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// Float to integer as the unit converts: truncated, then held to the field.
u32 to_field(f32 v, f32 max) {
    if (!(v > 0.0f)) return 0;
    return v >= max ? u32(max) : u32(v);
}

// A batch tag's registers, read once for all its vertices, and the fog
// quadword the XYZF2 writes use.
struct vertex_regs {
    u32 n;
    u32 reg[16];
    vu1_vec fog;
    explicit vertex_regs(const gif_tag_words& t) : n(t.nreg()), fog(vu1_load(VU1_FOG)) {
        for (u32 i = 0; i < n; ++i)
            reg[i] = t.reg(i);
    }
};

// to_field on four lanes at once: clamped to 0 (NaN too) and max, truncated.
__m128i to_fields(__m128 v, __m128 max) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), max));
}

struct batch_work {
    std::vector<vu1_vertex> verts;
    std::vector<screen_vertex> screen;
    std::vector<u32> codes;
    std::vector<u8> no_draw;
    std::vector<vu1_vertex> clipped; // three per triangle
};

// One register's quadword of a vertex.
__attribute__((always_inline)) inline void emit_reg(u32 reg, const vu1_vertex& v,
                                                    const screen_vertex& s, bool no_draw,
                                                    const vu1_vec& fog, u64* out) {
    switch (reg) {
    case REG_ST:
        out[0] = u64(std::bit_cast<u32>(v.s * s.q)) | u64(std::bit_cast<u32>(v.t * s.q)) << 32;
        out[1] = std::bit_cast<u32>(s.q);
        break;
    case REG_RGBAQ:
        // Lanes r, g, b, a are the packed quadword's four words.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         to_fields(_mm_loadu_ps(v.rgba), _mm_set1_ps(255.0f)));
        break;
    case REG_XYZF2:
    case REG_XYZ2: {
        alignas(16) u32 xyz[4];
        const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(&s.x), _mm_setr_ps(16.0f, 16.0f, 1, 1));
        _mm_store_si128(reinterpret_cast<__m128i*>(xyz),
                        to_fields(scaled, _mm_setr_ps(65535, 65535, 16777215, 0)));
        out[0] = xyz[0] | u64(xyz[1]) << 32;
        u64 z = xyz[2];
        u64 hi;
        if (reg == REG_XYZF2) {
            u64 f = to_field(fog.x * v.eye_depth + fog.y, 255);
            hi = z << 4 | f << 36;
        } else {
            hi = z;
        }
        out[1] = hi | u64(no_draw) << 47;
        break;
    }
    default:
        out[0] = out[1] = 0;
        break;
    }
}

u64* emit_vertex(const vu1_vertex& v, const screen_vertex& s, bool no_draw, const vertex_regs& t,
                 u64* out) {
    for (u32 i = 0; i < t.n; ++i, out += 2)
        emit_reg(t.reg[i], v, s, no_draw, t.fog, out);
    return out;
}

// emit_vertex for every vertex of a batch, with the register orders the
// drawing back end sends (textured and not) unrolled.
template <u32... REGS>
u64* emit_fixed(const batch_work& w, u32 n, const vu1_vec& fog, u64* out) {
    for (u32 i = 0; i < n; ++i) {
        u32 k = 0;
        ((emit_reg(REGS, w.verts[i], w.screen[i], w.no_draw[i], fog, out + 2 * k), ++k), ...);
        out += 2 * sizeof...(REGS);
    }
    return out;
}

u64* emit_batch(const batch_work& w, u32 n, const vertex_regs& t, u64* out) {
    if (t.n == 3 && t.reg[0] == REG_ST && t.reg[1] == REG_RGBAQ && t.reg[2] == REG_XYZF2)
        return emit_fixed<REG_ST, REG_RGBAQ, REG_XYZF2>(w, n, t.fog, out);
    if (t.n == 2 && t.reg[0] == REG_RGBAQ && t.reg[1] == REG_XYZF2)
        return emit_fixed<REG_RGBAQ, REG_XYZF2>(w, n, t.fog, out);
    for (u32 i = 0; i < n; ++i)
        out = emit_vertex(w.verts[i], w.screen[i], w.no_draw[i], t, out);
    return out;
}

// --- Primitives ---------------------------------------------------------------

void judge_crossing(batch_work& w, const vu1_program& p, f32 cull, u32 a, u32 b, u32 c,
                    f32 orient);

// A triangle (a, b, c) closed by vertex c; orient (+1 or -1) turns the
// area of a strip's odd triangles back to the winding of the first. Front
// faces are clockwise on the screen, as in GX. A culling program keeps a
// triangle when cull sign x area < 0: sign -1 keeps front faces, +1 keeps
// back faces, and 0 (cull mode 3, "cull all") keeps none.
inline void judge_triangle(batch_work& w, const vu1_program& p, f32 cull, u32 a, u32 b, u32 c,
                           f32 orient) {
    u32 ca = w.codes[a], cb = w.codes[b], cc = w.codes[c];
    if (ca & cb & cc) {
        w.no_draw[c] = 1;
        return;
    }
    if ((ca | cb | cc) == 0) {
        // Set without a branch: which faces a mesh turns away is no pattern.
        f32 d = orient * area2(w.screen[a], w.screen[b], w.screen[c]);
        w.no_draw[c] = u8(p.culls & !(cull * d < 0));
        return;
    }
    judge_crossing(w, p, cull, a, b, c, orient);
}

// A triangle that crosses the guard band: the batch leaves it undrawn and
// its cut polygon, unless culled, goes out after the batch as triangles.
__attribute__((noinline)) void judge_crossing(batch_work& w, const vu1_program& p, f32 cull, u32 a,
                                              u32 b, u32 c, f32 orient) {
    w.no_draw[c] = 1;
    static clip_poly room[2];
    room[0].n = 3;
    room[0].v[0] = w.verts[a];
    room[0].v[1] = w.verts[b];
    room[0].v[2] = w.verts[c];
    const clip_poly& poly = *clip_polygon(&room[0], &room[1]);
    if (poly.n < 3) return;
    screen_vertex s[CLIP_MAX];
    for (u32 i = 0; i < poly.n; ++i)
        s[i] = project(poly.v[i]);
    f32 d = 0;
    for (u32 i = 1; i + 1 < poly.n; ++i)
        d += area2(s[0], s[i], s[i + 1]);
    if (p.culls && !(cull * orient * d < 0)) return;
    for (u32 i = 1; i + 1 < poly.n; ++i) {
        w.clipped.push_back(poly.v[0]);
        w.clipped.push_back(poly.v[i]);
        w.clipped.push_back(poly.v[i + 1]);
    }
}

// Points and lines are not clipped: one outside the guard band is dropped.
void judge_unclipped(batch_work& w, u32 first, u32 last) {
    u32 any = 0;
    for (u32 i = first; i <= last; ++i)
        any |= w.codes[i];
    if (any) w.no_draw[last] = 1;
}

void judge_primitives(batch_work& w, const vu1_program& p, u32 prim, u32 n) {
    f32 cull = std::bit_cast<f32>(vu1_mem[VU1_PARAMS][2]);
    // Triangle strips alternate their winding. The primitive sign at 0x084
    // (-1 for strips) tells the program to flip every other triangle, so that
    // each triangle (k, k + 1, k + 2) is judged with the winding of the first.
    bool alternate = std::bit_cast<f32>(vu1_mem[VU1_PRIM_SIGN][0]) < 0;
    switch (prim) {
    case GS_PRIM_TRIANGLE:
        for (u32 k = 0; k + 2 < n; k += 3)
            judge_triangle(w, p, cull, k, k + 1, k + 2, 1);
        break;
    case GS_PRIM_TRISTRIP:
        for (u32 k = 0; k + 2 < n; ++k) {
            f32 orient = alternate && (k & 1) ? -1.0f : 1.0f;
            judge_triangle(w, p, cull, k, k + 1, k + 2, orient);
        }
        break;
    case GS_PRIM_TRIFAN:
        for (u32 k = 0; k + 2 < n; ++k)
            judge_triangle(w, p, cull, 0, k + 1, k + 2, 1);
        break;
    case GS_PRIM_POINT:
        for (u32 k = 0; k < n; ++k)
            judge_unclipped(w, k, k);
        break;
    case GS_PRIM_LINE:
    case GS_PRIM_SPRITE:
        for (u32 k = 0; k + 1 < n; k += 2)
            judge_unclipped(w, k, k + 1);
        break;
    case GS_PRIM_LINESTRIP:
        for (u32 k = 0; k + 1 < n; ++k)
            judge_unclipped(w, k, k + 1);
        break;
    default:
        break;
    }
}

// The generators that make a vertex's coordinates from its position or its
// normal (a material layer's picture laid over a mesh): they have
// coordinates to send whatever the batch carries.
constexpr bool generates_coordinates(u32 texgen_kind) {
    return texgen_kind == 2 || texgen_kind == 5;
}

// The tag the batch goes out with: its own, with ST put in front when the
// program generates coordinates the batch's tag (written for a mesh without
// coordinates) has no register for. Without it the GS would sample the
// whole batch at the coordinates some earlier draw left in its ST register.
gif_tag_words output_tag(const gif_tag_words& tag, const vu1_program& p) {
    if (!generates_coordinates(p.texgen_kind)) return tag;
    const u32 n = tag.nreg();
    if (n >= 16) return tag;
    for (u32 i = 0; i < n; ++i)
        if (tag.reg(i) == REG_ST) return tag;
    gif_tag_words out = tag;
    out.lo = (tag.lo & ~(u64(0xf) << 60)) | u64(n + 1) << 60;
    out.hi = tag.hi << 4 | REG_ST;
    return out;
}

} // namespace

bool vu1_vertex_tag(const u32 tag[4]) {
    return vertex_tag({u64(tag[0]) | u64(tag[1]) << 32, u64(tag[2]) | u64(tag[3]) << 32});
}

void vu1_program_batch(const vu1_program& p, u32 top) {
    gif_tag_words tag = tag_at(top);
    u32 n = tag.nloop();
    if (n == 0) return;
    check_tag(tag, "the batch's tag");

    static batch_work w;
    screen_mtx = vu1_rows::load(VU1_SCREEN_MTX);
    // The buffers only grow: a batch uses the first n of each.
    if (w.verts.size() < n) {
        w.verts.resize(n);
        w.screen.resize(n);
        w.codes.resize(n);
        w.no_draw.resize(n);
    }
    w.clipped.clear();
    std::fill_n(w.no_draw.begin(), n, 0);
    vu1_shade_batch(p, top, n, w.verts.data());
    for (u32 i = 0; i < n; ++i) {
        w.codes[i] = outcode(w.verts[i].clip);
        w.screen[i] = project(w.verts[i]);
    }
    judge_primitives(w, p, tag.prim(), n);

    const gif_tag_words sent = output_tag(tag, p);
    const vertex_regs regs(sent);
    gif_tag_words tri{};
    u32 qwords = 1 + n * regs.n;
    if (!w.clipped.empty()) {
        tri = tag_at(VU1_TRI_TEMPLATE);
        check_tag(tri, "the triangle template");
        qwords += 1 + u32(w.clipped.size()) * tri.nreg();
    }
    static std::vector<u64> out;
    if (out.size() < 2 * qwords) out.resize(2 * qwords);
    u64* o = out.data();
    *o++ = (sent.lo & ~u64(0x7fff)) | n | u64(1) << 15;
    *o++ = sent.hi;
    o = emit_batch(w, n, regs, o);

    if (!w.clipped.empty()) {
        const vertex_regs tri_regs(tri);
        u32 count = u32(w.clipped.size());
        *o++ = (tri.lo & ~u64(0x7fff)) | count | u64(1) << 15;
        *o++ = tri.hi;
        for (const vu1_vertex& v : w.clipped)
            o = emit_vertex(v, project(v), false, tri_regs, o);
    }
    gif_out(out.data(), qwords, 1);
}
