// Primitive set-up and rasterisation: sprites, triangles, lines and points
// become spans for the pixel stages. Pixels are sampled at integer window
// coordinates; edges follow the top-left rule (a pixel on a top or left edge
// is drawn, one on a right or bottom edge is not).
#include "platform/gs/gs_bands.h"
#include "platform/gs/gs_draw.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <utility>

namespace {

inline s32 ceil16(s32 v) {
    return (v + 15) >> 4;
}
// A triangle's least and greatest coordinate: std::min of a list would put
// the list on the stack and call out of line in the sanitizer build, for
// every triangle.
inline s32 min3(s32 a, s32 b, s32 c) {
    return std::min(a, std::min(b, c));
}
inline s32 max3(s32 a, s32 b, s32 c) {
    return std::max(a, std::max(b, c));
}
// Where a*px + k >= 0 begins (a > 0) or ends (a < 0, passed as -a): a
// floating-point guess made exact by looking at its neighbours.
inline s64 first_inside(s64 a, s64 k) {
    s64 p = s64(-double(k) / double(a));
    while (a * p + k < 0)
        p++;
    while (a * (p - 1) + k >= 0)
        p--;
    return p;
}
inline s64 last_inside(s64 neg_a, s64 k) {
    s64 p = s64(double(k) / double(neg_a));
    while (k - neg_a * p < 0)
        p--;
    while (k - neg_a * (p + 1) >= 0)
        p++;
    return p;
}

// Rounded 16.16 fixed point, clear of the C library's floor (a call here).
s64 fixed16z(double v) {
    double f = v * 65536.0 + 0.5;
    if (f != f) return 0;
    f = f < -9.0e18 ? -9.0e18 : (f > 9.0e18 ? 9.0e18 : f);
    s64 i = s64(f);
    return double(i) > f ? i - 1 : i;
}
s32 fixed16(double v) {
    s64 i = fixed16z(v);
    return s32(i < INT32_MIN ? INT32_MIN : (i > INT32_MAX ? INT32_MAX : i));
}

// fixed16 of two values at once. Clamping to the 32-bit range before
// rounding down gives what rounding down and then clamping gives, as the
// bounds are whole numbers.
inline __m128i fixed16x2(__m128d v) {
    const __m128d f = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(65536.0)), _mm_set1_pd(0.5));
    const __m128d nan = _mm_cmpunord_pd(f, f);
    const __m128d c =
        _mm_min_pd(_mm_max_pd(f, _mm_set1_pd(double(INT32_MIN))), _mm_set1_pd(double(INT32_MAX)));
    const __m128i t = _mm_cvttpd_epi32(c);
    const __m128i below = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), c));
    const __m128i down = _mm_shuffle_epi32(below, _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(nan), _MM_SHUFFLE(3, 3, 2, 0));
    return _mm_andnot_si128(keep, _mm_add_epi32(t, down));
}

// The colour and depth planes of a triangle side by side, so that a row's
// first values are worked out together.
struct row_planes {
    alignas(32) double at0[4], dx[4], dy[4]; // red, green, blue, alpha
    double z_at0, z_dx, z_dy;
};

// fixed16 of the four colours and fixed16z of the depth at (ox, oy) from
// vertex 0, each summed as plane::at sums it, for processors with AVX2.
// Clamping to a range before rounding down gives what rounding down and then
// clamping gives, as the bounds are whole numbers; NaN gives 0.
__attribute__((target("avx2"))) void row_start_wide(const row_planes& p, double ox, double oy,
                                                    gs_span& s) {
    const __m256d v =
        _mm256_add_pd(_mm256_add_pd(_mm256_load_pd(p.at0),
                                    _mm256_mul_pd(_mm256_load_pd(p.dx), _mm256_set1_pd(ox))),
                      _mm256_mul_pd(_mm256_load_pd(p.dy), _mm256_set1_pd(oy)));
    const __m256d f = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(65536.0)), _mm256_set1_pd(0.5));
    const __m256d n = _mm256_andnot_pd(_mm256_cmp_pd(f, f, _CMP_UNORD_Q), f);
    const __m256d c = _mm256_min_pd(_mm256_max_pd(n, _mm256_set1_pd(double(INT32_MIN))),
                                    _mm256_set1_pd(double(INT32_MAX)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s.c), _mm256_cvttpd_epi32(_mm256_floor_pd(c)));
    const __m128d z = _mm_set_sd((p.z_at0 + p.z_dx * ox) + p.z_dy * oy);
    const __m128d zf = _mm_add_sd(_mm_mul_sd(z, _mm_set_sd(65536.0)), _mm_set_sd(0.5));
    const __m128d zn = _mm_andnot_pd(_mm_cmpunord_sd(zf, zf), zf);
    const __m128d zc = _mm_min_sd(_mm_max_sd(zn, _mm_set_sd(-9.0e18)), _mm_set_sd(9.0e18));
    s.z = _mm_cvttsd_si64(_mm_floor_sd(zc, zc));
}

// The texture coordinate planes of a triangle side by side (s, t, q and a
// fourth left at 0).
struct tex_planes {
    alignas(32) double at0[4], dx[4], dy[4];
};

// f32 of s, t and q at (ox, oy) from vertex 0, each summed as plane::at sums
// it, for processors with AVX2; q is 1 without perspective.
__attribute__((target("avx2"))) void row_tex_wide(const tex_planes& p, double ox, double oy,
                                                  bool persp, gs_span& s) {
    const __m256d v =
        _mm256_add_pd(_mm256_add_pd(_mm256_load_pd(p.at0),
                                    _mm256_mul_pd(_mm256_load_pd(p.dx), _mm256_set1_pd(ox))),
                      _mm256_mul_pd(_mm256_load_pd(p.dy), _mm256_set1_pd(oy)));
    alignas(16) f32 f[4];
    _mm_store_ps(f, _mm256_cvtpd_ps(v));
    s.s = f[0];
    s.t = f[1];
    s.q = persp ? f[2] : 1.0f;
}

// Bounding box of what the primitive wrote, for the page marks.
struct dirty_box {
    s32 x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    void add(s32 x, s32 y, s32 n) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + n);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
    }
};

void mark_written(const dirty_box& box) {
    if (box.x1 <= box.x0) return;
    const gs_draw_env& e = gs_env;
    u32 frame = e.fpsm_code;
    const gs_context_regs& c = gs.ctx[(gs_prim_attrs() & GS_PRIM_CTXT) ? 1 : 0];
    const u32 fbw = u32(c.frame >> 16) & 0x3f; // the depth buffer shares the frame's width
    gs_mark_rect(frame, e.fbp_blocks, fbw, u32(box.x0), u32(box.y0), u32(box.x1), u32(box.y1));
    if (e.zwrite)
        gs_mark_rect(0x30 | (u32(c.zbuf >> 24) & 0xf), e.zbp_blocks, fbw, u32(box.x0), u32(box.y0),
                     u32(box.x1), u32(box.y1));
}

// Texture coordinates of a vertex in texels (STQ ones still divided by nothing).
struct tex_coords {
    double s, t, q;
};
tex_coords vertex_tex(const gs_vertex& v, bool divide) {
    const gs_draw_env& e = gs_env;
    if (e.fst) return {v.u / 16.0, v.v / 16.0, 1.0};
    double s = double(v.s) * e.tex.scale_u, t = double(v.t) * e.tex.scale_v;
    if (divide) return {s / v.q, t / v.q, 1.0};
    return {s, t, double(v.q)};
}

// A sprite samples texels along a row from s to s + n ds (the span's end
// included, where the last stretch of coordinates is aimed) and the same
// rows on every column; two texels of margin cover the bilinear filter's
// neighbour and the rounding of the stepped coordinates.
// False when the texels are not a bounded rectangle. Two texels of margin
// leave room to spare; tight, the rectangle is what the filters reach from
// the coordinates of the first and the last pixel, give or take 1/64 of a
// texel (the stepping's error is a few 4096ths, and a stepped coordinate
// never passes the exact one's reach): texels u - 1/2 and u + 1/2, rounded
// down. The span's end is no pixel's: a picture's copy reaching the last
// column of its texture would take in the column beyond, whose filter
// weight is nought.
bool sprite_texels(const gs_span& s, double t_first, double t_last, gs_texel_rect& r,
                   bool tight = false) {
    const f32 u_first = s.s, u_last = s.s + f32(tight ? s.n - 1 : s.n) * s.ds;
    const f32 v_first = f32(t_first), v_last = f32(t_last);
    const double limit = 1 << 20;
    const double u[2] = {std::min(u_first, u_last), std::max(u_first, u_last)};
    const double v[2] = {std::min(v_first, v_last), std::max(v_first, v_last)};
    // NaN fails every comparison, so it lands here too.
    if (!(u[0] > -limit && u[1] < limit && v[0] > -limit && v[1] < limit)) return false;
    if (tight) {
        const double reach = 0.5 + 1.0 / 64;
        r = {s32(std::floor(u[0] - reach)), s32(std::floor(u[1] + reach)),
             s32(std::floor(v[0] - reach)), s32(std::floor(v[1] + reach))};
        return true;
    }
    r = {s32(std::floor(u[0])) - 2, s32(std::floor(u[1])) + 2, s32(std::floor(v[0])) - 2,
         s32(std::floor(v[1])) + 2};
    return true;
}

void prepare_sprite_texels(const gs_span& s, double t_first, double t_last) {
    gs_texel_rect r;
    if (gs_reference_path || !sprite_texels(s, t_first, t_last, r)) {
        gs_texture_prepare(gs_env.tex, nullptr);
        return;
    }
    gs_texture_prepare(gs_env.tex, &r);
}

// A sprite stored plainly has one depth over a rectangle: that is filled
// whole, blocks at a time, and the spans write colours only; a flat-coloured
// one is filled whole too. True when the sprite is all drawn.
// Fills of a sprite's rectangle in the frame and the depth buffer, whose
// blocks of one value are recorded once the sprite's writes are marked.
struct sprite_fills {
    u64 token = 0;
    s32 x0, y0, x1, y1;
    bool depth = false, frame = false;
    void frame_rect(s32 fx0, s32 fy0, s32 fx1, s32 fy1, u32 value) {
        const gs_draw_env& e = gs_env;
        gs_fill_rect32(*e.fpsm->layout, e.fbp_blocks, e.fppr, fx0, fy0, fx1, fy1, value, 0, token);
        frame = true;
    }
    void settle() const {
        const gs_draw_env& e = gs_env;
        if (frame) gs_settle_fill(*e.fpsm->layout, e.fbp_blocks, e.fppr, x0, y0, x1, y1, token);
        if (depth) gs_settle_fill(*e.zpsm->layout, e.zbp_blocks, e.zppr, x0, y0, x1, y1, token);
    }
};

bool fill_sprite(const gs_span& s, sprite_fills& f) {
    const gs_draw_env& e = gs_env;
    if (gs_reference_path || !gs_stages_store_plainly()) return false;
    f.token = gs_fill_token();
    if (e.zwrite) {
        const u32 z = u32(std::min<s64>(s.z >> 16, s64(e.zmax)));
        const u32 keep = e.zmax == 0xffffffu ? 0xff000000u : 0;
        gs_fill_rect32(*e.zpsm->layout, e.zbp_blocks, e.zppr, f.x0, f.y0, f.x1, f.y1, z, keep,
                       f.token);
        f.depth = true;
        gs_stages_without_depth();
    }
    if (!gs_stages_fill_flat()) return false;
    auto channel = [](s32 c) { return u32(std::clamp(c >> 16, 0, 255)); };
    const u32 colour = gs_rgba(channel(s.c[0]), channel(s.c[1]), channel(s.c[2]), channel(s.c[3])) |
                       (e.fba ? 0x80000000u : 0);
    f.frame_rect(f.x0, f.y0, f.x1, f.y1, colour);
    return true;
}

// A plain decal copy of a 32-bit texture read where it lies (the display
// copy): where all the texels a band of rows samples hold one value, the
// bilinear filter gives that value back, and the band is filled with it.
struct uniform_copy {
    bool on = false;
    s32 u0 = 0, u1 = 0; // the texel columns every row samples, inclusive
};

uniform_copy uniform_copy_of(const gs_span& s) {
    const gs_draw_env& e = gs_env;
    uniform_copy c;
    if (gs_reference_path || !e.tme || !gs_stages_read_vram || !gs_stages_store_plainly() ||
        e.tex.tfx != GS_TFX_DECAL || !e.tex.tcc)
        return c;
    // The columns as the bilinear rows step them.
    s32 lo = INT32_MAX, hi = INT32_MIN;
    gs_sprite_row_places(s, [&](s32, s32 p) {
        lo = std::min(lo, p >> 4);
        hi = std::max(hi, (p >> 4) + 1);
    });
    const gs_tex_level& lv = e.tex.level[0];
    c.on = gs_wrap_keeps(lo, hi, lv.log2w, e.tex.repeat, lv.lo_u, lv.hi_u, lv.mask_u, lv.fix_u);
    c.u0 = lo;
    c.u1 = hi;
    return c;
}

// The value every pixel of rows [y0, y1) of the copy takes, when there is
// one (1; 2 when the texels are all of plain blocks of more than one value).
int uniform_band(const uniform_copy& c, s32 y0, s32 y1, const auto& t_of_row, u32* value) {
    const gs_draw_env& e = gs_env;
    s32 lo = INT32_MAX, hi = INT32_MIN;
    for (s32 y = y0; y < y1; y++) {
        const s32 vv = (gs_to_fixed12(t_of_row(y)) >> 8) - 8;
        lo = std::min(lo, vv >> 4);
        hi = std::max(hi, (vv >> 4) + 1);
    }
    const gs_tex_level& lv = e.tex.level[0];
    if (!gs_wrap_keeps(lo, hi, lv.log2h, e.tex.repeat, lv.lo_v, lv.hi_v, lv.mask_v, lv.fix_v))
        return 0;
    return gs_uniform_texels(e.tex.tbp, e.tex.tbw, c.u0, lo, c.u1, hi, value);
}

// A sprite's rectangle within the scissor, its first row's span and its
// texture's change down the rows.
struct sprite_geom {
    gs_vertex a, b;
    tex_coords ta, tb;
    s32 px0, px1, py0, py1;
    gs_span s;
    double dtdy;
    f32 t_of_row(s32 y) const { return f32(ta.t + (y * 16 - a.y) / 16.0 * dtdy); }
};

// False when the sprite covers no pixel.
bool sprite_setup(const gs_vertex* v, sprite_geom& g) {
    const gs_draw_env& e = gs_env;
    gs_vertex &a = g.a, &b = g.b;
    a = v[0];
    b = v[1];
    tex_coords &ta = g.ta, &tb = g.tb;
    ta = vertex_tex(a, true);
    tb = vertex_tex(b, true);
    if (a.x > b.x) {
        std::swap(a.x, b.x);
        std::swap(ta.s, tb.s);
    }
    if (a.y > b.y) {
        std::swap(a.y, b.y);
        std::swap(ta.t, tb.t);
    }
    s32 &px0 = g.px0, &px1 = g.px1, &py0 = g.py0, &py1 = g.py1;
    px0 = std::max(ceil16(a.x), e.sx0), px1 = std::min(ceil16(b.x), e.sx1 + 1);
    py0 = std::max(ceil16(a.y), e.sy0), py1 = std::min(ceil16(b.y), e.sy1 + 1);
    if (px0 >= px1 || py0 >= py1) return false;

    gs_span& s = g.s;
    s = {};
    s.x = px0;
    s.n = px1 - px0;
    s.c[0] = s32(b.r) << 16;
    s.c[1] = s32(b.g) << 16;
    s.c[2] = s32(b.b) << 16;
    s.c[3] = s32(b.a) << 16;
    s.z = s64(b.z) << 16;
    s.f = s32(b.f) << 16;
    s.q = 1.0f;
    double dsdx = 0;
    g.dtdy = 0;
    if (e.tme) {
        dsdx = (tb.s - ta.s) * 16.0 / (b.x - a.x);
        g.dtdy = (tb.t - ta.t) * 16.0 / (b.y - a.y);
        s.s = f32(ta.s + (px0 * 16 - a.x) / 16.0 * dsdx);
        s.ds = f32(dsdx);
    }
    return true;
}

// The texels a sprite samples, for the pages it reads; false when
// unbounded.
bool sprite_texel_rect(const sprite_geom& g, gs_texel_rect& r, bool tight = true) {
    return sprite_texels(g.s, g.ta.t + (g.py0 * 16 - g.a.y) / 16.0 * g.dtdy,
                         g.ta.t + ((g.py1 - 1) * 16 - g.a.y) / 16.0 * g.dtdy, r, tight);
}

// Sprites sample rows of constant t: stages that read the texture where it
// lies need nothing decoded.
void sprite_prepare(const sprite_geom& g) {
    const sprite_geom& p = g;
    if (gs_env.tme && !gs_stages_read_vram)
        prepare_sprite_texels(p.s, p.ta.t + (p.py0 * 16 - p.a.y) / 16.0 * p.dtdy,
                              p.ta.t + ((p.py1 - 1) * 16 - p.a.y) / 16.0 * p.dtdy);
}

// The rows of a sprite that rows owns, span by span (no fills).
dirty_box sprite_band_rows(sprite_geom g, const gs_band_rows& rows) {
    dirty_box box;
    for (s32 y = g.py0; y < g.py1; y++) {
        if (!rows.owns(y)) continue;
        g.s.y = y;
        if (gs_env.tme) g.s.t = g.t_of_row(y);
        gs_draw_span(g.s);
        box.add(g.px0, y, g.s.n);
    }
    return box;
}

void draw_sprite(const gs_vertex* v) {
    const gs_draw_env& e = gs_env;
    sprite_geom geom;
    if (!sprite_setup(v, geom)) return;
    sprite_prepare(geom);
    const gs_vertex& a = geom.a;
    const tex_coords& ta = geom.ta;
    const s32 px0 = geom.px0, px1 = geom.px1, py0 = geom.py0, py1 = geom.py1;
    const double dtdy = geom.dtdy;
    gs_span& s = geom.s;
    dirty_box box;
    box.add(px0, py0, s.n);
    box.add(px0, py1 - 1, s.n);
    sprite_fills fills;
    fills.x0 = px0, fills.y0 = py0, fills.x1 = px1, fills.y1 = py1;
    if (fill_sprite(s, fills)) {
        mark_written(box);
        fills.settle();
        return;
    }
    auto t_of_row = [&](s32 y) { return f32(ta.t + (y * 16 - a.y) / 16.0 * dtdy); };
    const uniform_copy copy = uniform_copy_of(s);
    s32 band_end = py0;
    int band = 0;
    for (s32 y = py0; y < py1; y++) {
        u32 colour;
        if (copy.on && y == band_end) {
            band_end = std::min(py1, (y | 7) + 1);
            band = uniform_band(copy, y, band_end, t_of_row, &colour);
            if (band == 1) {
                fills.frame_rect(px0, y, px1, band_end, colour | (e.fba ? 0x80000000u : 0));
                y = band_end - 1;
                continue;
            }
        }
        // A band across an edge between two colours still has rows of one.
        if (band == 2 && uniform_band(copy, y, y + 1, t_of_row, &colour) == 1) {
            fills.frame_rect(px0, y, px1, y + 1, colour | (e.fba ? 0x80000000u : 0));
            continue;
        }
        s.y = y;
        if (e.tme) s.t = t_of_row(y);
        gs_draw_span(s);
    }
    mark_written(box);
    fills.settle();
}

// A linear attribute over the triangle, per pixel, from vertex 0.
struct plane {
    double at0, dx, dy;
    double at(double px, double py, double x0, double y0) const {
        return at0 + dx * (px - x0) + dy * (py - y0);
    }
};

struct tri_geom {
    double x0, y0, dx1, dy1, dx2, dy2, area;
    plane make(double a0, double a1, double a2) const {
        return {a0, ((a1 - a0) * dy2 - (a2 - a0) * dy1) / area,
                ((a2 - a0) * dx1 - (a1 - a0) * dx2) / area};
    }
    // Two planes at once, each lane summed as make sums it.
    void make2(double a0, double a1, double a2, double b0, double b1, double b2, plane& pa,
               plane& pb) const {
        const __m128d v0 = _mm_setr_pd(a0, b0);
        const __m128d d1 = _mm_sub_pd(_mm_setr_pd(a1, b1), v0);
        const __m128d d2 = _mm_sub_pd(_mm_setr_pd(a2, b2), v0);
        const __m128d ar = _mm_set1_pd(area);
        alignas(16) double dx[2], dy[2];
        _mm_store_pd(dx, _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, _mm_set1_pd(dy2)),
                                               _mm_mul_pd(d2, _mm_set1_pd(dy1))),
                                    ar));
        _mm_store_pd(dy, _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, _mm_set1_pd(dx1)),
                                               _mm_mul_pd(d1, _mm_set1_pd(dx2))),
                                    ar));
        pa = {a0, dx[0], dy[0]};
        pb = {b0, dx[1], dy[1]};
    }
};

// The triangle's set-up and rows, compiled twice: once for any processor and
// once for those with AVX2, where the rows' first values are worked out in
// line (the same sums either way).
// Only the rows that rows owns are drawn, when it is given.
__attribute__((always_inline)) inline dirty_box draw_triangle_body(const gs_vertex* in, bool avx2,
                                                                   const gs_band_rows* rows) {
    const gs_draw_env& e = gs_env;
    const gs_vertex* v[3] = {&in[0], &in[1], &in[2]};
    s64 area2 =
        s64(v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - s64(v[2]->x - v[0]->x) * (v[1]->y - v[0]->y);
    if (area2 == 0) return {};
    if (area2 < 0) std::swap(v[1], v[2]);

    // Edge i runs from v[i] to v[(i + 1) % 3]; inside means a*px + k >= bias.
    s64 ea[3], eb[3], ec[3], bias[3];
    for (int i = 0; i < 3; i++) {
        const gs_vertex& p = *v[i];
        const gs_vertex& q = *v[(i + 1) % 3];
        s64 dx = q.x - p.x, dy = q.y - p.y;
        ea[i] = -dy * 16;
        eb[i] = dx * 16;
        ec[i] = dy * p.x - dx * p.y;
        bool top_left = dy < 0 || (dy == 0 && dx > 0);
        bias[i] = top_left ? 0 : 1;
    }
    s32 ymin = min3(v[0]->y, v[1]->y, v[2]->y), ymax = max3(v[0]->y, v[1]->y, v[2]->y);
    s32 xmin = min3(v[0]->x, v[1]->x, v[2]->x), xmax = max3(v[0]->x, v[1]->x, v[2]->x);
    s32 py0 = std::max(ceil16(ymin), e.sy0), py1 = std::min((ymax >> 4) + 1, e.sy1 + 1);
    s32 bx0 = std::max(ceil16(xmin), e.sx0), bx1 = std::min((xmax >> 4), e.sx1);
    if (py0 >= py1 || bx0 > bx1) return {};

    tri_geom g;
    g.x0 = v[0]->x / 16.0;
    g.y0 = v[0]->y / 16.0;
    g.dx1 = (v[1]->x - v[0]->x) / 16.0;
    g.dy1 = (v[1]->y - v[0]->y) / 16.0;
    g.dx2 = (v[2]->x - v[0]->x) / 16.0;
    g.dy2 = (v[2]->y - v[0]->y) / 16.0;
    g.area = g.dx1 * g.dy2 - g.dx2 * g.dy1;

    // What the span's stages read, asked once (the stages may write
    // anything that the compiler cannot see through). The planes of
    // attributes they never read (depth without a depth test or write, fog
    // without fogging) are not worked out.
    const bool iip = e.iip, depth = e.ztest || e.zwrite, fge = e.fge, tme = e.tme;
    const gs_vertex& last = in[2]; // flat shading takes the kicking vertex
    plane col[4], fog{}, z{}, ts{}, tt{}, tq{};
    const gs_vertex &v0 = *v[0], &v1 = *v[1], &v2 = *v[2];
    if (iip) {
        g.make2(v0.r, v1.r, v2.r, v0.g, v1.g, v2.g, col[0], col[1]);
        g.make2(v0.b, v1.b, v2.b, v0.a, v1.a, v2.a, col[2], col[3]);
    } else {
        col[0] = {double(last.r), 0, 0};
        col[1] = {double(last.g), 0, 0};
        col[2] = {double(last.b), 0, 0};
        col[3] = {double(last.a), 0, 0};
    }
    const bool fog_plane = fge && iip;
    if (depth && fog_plane)
        g.make2(v0.z, v1.z, v2.z, v0.f, v1.f, v2.f, z, fog);
    else if (depth)
        z = g.make(v0.z, v1.z, v2.z);
    else if (fog_plane)
        fog = g.make(v0.f, v1.f, v2.f);
    if (fge && !iip) fog = {double(last.f), 0, 0};
    bool persp = tme && !e.fst;
    if (tme) {
        tex_coords t0 = vertex_tex(v0, false), t1 = vertex_tex(v1, false),
                   t2 = vertex_tex(v2, false);
        g.make2(t0.s, t1.s, t2.s, t0.t, t1.t, t2.t, ts, tt);
        tq = g.make(t0.q, t1.q, t2.q);
    }

    gs_span s{};
    // A flat colour is the same on every row, and does not change along it.
    if (!iip)
        for (int k = 0; k < 4; k++)
            s.c[k] = fixed16(col[k].at0);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(s.dc),
                         _mm_unpacklo_epi64(fixed16x2(_mm_setr_pd(col[0].dx, col[1].dx)),
                                            fixed16x2(_mm_setr_pd(col[2].dx, col[3].dx))));
    if (depth) s.dz = fixed16z(z.dx);
    if (fge) s.df = fixed16(fog.dx);
    s.ds = f32(ts.dx);
    s.dt = f32(tt.dx);
    s.dq = f32(tq.dx);
    // Each sloped edge's bound on a row, walked from row to row with a
    // remainder (no division per row): first_inside (left edges) or
    // last_inside (right edges) of the row p, with rem = |a| p + k or
    // k - |a| p, in [0, |a|). The reference path works every row out afresh.
    const bool walk = !gs_reference_path;
    struct edge_walk {
        s64 p, rem, q, r, a;
        // The next row's bound moves by q + carry (k grows by eb = a q + r).
        s64 step() {
            const s64 t = rem + r;
            const s64 carry = t >= a ? 1 : 0;
            rem = t - carry * a;
            return q + carry;
        }
    };
    edge_walk left[3], right[3];
    int lefts = 0, rights = 0, flats[3], flat_count = 0;
    // The walk starts afresh at the first row of each run of rows drawn.
    auto start_walk = [&](s32 from) {
        lefts = rights = flat_count = 0;
        for (int i = 0; i < 3; i++) {
            if (ea[i] == 0) {
                flats[flat_count++] = i;
                continue;
            }
            const s64 a = ea[i] > 0 ? ea[i] : -ea[i];
            const s64 k = eb[i] * from + ec[i] - bias[i];
            edge_walk w;
            w.p = ea[i] > 0 ? first_inside(a, k) : last_inside(a, k);
            w.rem = ea[i] > 0 ? a * w.p + k : k - a * w.p;
            w.q = eb[i] / a;
            w.r = eb[i] % a;
            if (w.r < 0) {
                w.r += a;
                w.q--;
            }
            w.a = a;
            (ea[i] > 0 ? left[lefts++] : right[rights++]) = w;
        }
    };
    if (walk) start_walk(py0);
    row_planes rp;
    for (int k = 0; k < 4; k++) {
        rp.at0[k] = col[k].at0;
        rp.dx[k] = col[k].dx;
        rp.dy[k] = col[k].dy;
    }
    rp.z_at0 = z.at0;
    rp.z_dx = z.dx;
    rp.z_dy = z.dy;
    const bool wide = iip && depth && walk && avx2;
    tex_planes tp;
    const bool tex_wide = tme && walk && avx2;
    if (tex_wide) {
        const plane* planes[3] = {&ts, &tt, &tq};
        for (int k = 0; k < 3; k++) {
            tp.at0[k] = planes[k]->at0;
            tp.dx[k] = planes[k]->dx;
            tp.dy[k] = planes[k]->dy;
        }
        tp.at0[3] = tp.dx[3] = tp.dy[3] = 0;
    }
    // A fog the same at the three vertices (or flat) is the same at every
    // pixel: at0 plus nothing.
    const bool fog_flat = walk && fge && fog.dx == 0 && fog.dy == 0;
    if (fog_flat) s.f = fixed16(fog.at0);
    s32 box_x0 = INT32_MAX, box_x1 = INT32_MIN, box_y0 = -1, box_y1 = -1;
    for (s32 py = py0; py < py1; py++) {
        if (rows && !rows->owns(py)) {
            py = rows->next_owned(py);
            if (py >= py1) break;
            if (walk) start_walk(py);
        }
        s64 lo = bx0, hi = bx1;
        if (walk) {
            for (int j = 0; j < lefts; j++) {
                lo = std::max(lo, left[j].p);
                left[j].p -= left[j].step();
            }
            for (int j = 0; j < rights; j++) {
                hi = std::min(hi, right[j].p);
                right[j].p += right[j].step();
            }
            for (int j = 0; j < flat_count; j++)
                if (eb[flats[j]] * py + ec[flats[j]] < bias[flats[j]]) hi = lo - 1;
        } else {
            for (int i = 0; i < 3; i++) {
                const s64 k = eb[i] * py + ec[i];
                if (ea[i] > 0)
                    lo = std::max(lo, first_inside(ea[i], k - bias[i]));
                else if (ea[i] < 0)
                    hi = std::min(hi, last_inside(-ea[i], k - bias[i]));
                else if (k < bias[i])
                    hi = lo - 1;
            }
        }
        if (lo > hi) continue;
        double px = double(lo), pyd = double(py);
        s.x = s32(lo);
        s.y = py;
        s.n = s32(hi - lo + 1);
        // Attributes that the span's stages never read are left alone.
        if (wide) {
            row_start_wide(rp, px - g.x0, pyd - g.y0, s);
        } else {
            if (iip && walk) {
                // The four colours two at a time, each summed as plane::at sums it.
                const __m128d ox = _mm_set1_pd(px - g.x0), oy = _mm_set1_pd(pyd - g.y0);
                auto two = [&](int k) {
                    const __m128d at0 = _mm_load_pd(rp.at0 + k);
                    const __m128d dx = _mm_load_pd(rp.dx + k);
                    const __m128d dy = _mm_load_pd(rp.dy + k);
                    return fixed16x2(
                        _mm_add_pd(_mm_add_pd(at0, _mm_mul_pd(dx, ox)), _mm_mul_pd(dy, oy)));
                };
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s.c),
                                 _mm_unpacklo_epi64(two(0), two(2)));
            } else if (iip) {
                for (int k = 0; k < 4; k++)
                    s.c[k] = fixed16(col[k].at(px, pyd, g.x0, g.y0));
            }
            if (depth) s.z = fixed16z(z.at(px, pyd, g.x0, g.y0));
        }
        if (fge && !fog_flat) s.f = fixed16(fog.at(px, pyd, g.x0, g.y0));
        if (tex_wide) {
            row_tex_wide(tp, px - g.x0, pyd - g.y0, persp, s);
        } else if (tme) {
            s.s = f32(ts.at(px, pyd, g.x0, g.y0));
            s.t = f32(tt.at(px, pyd, g.x0, g.y0));
            s.q = persp ? f32(tq.at(px, pyd, g.x0, g.y0)) : 1.0f;
        }
        gs_draw_span(s);
        box_x0 = std::min(box_x0, s.x);
        box_x1 = std::max(box_x1, s.x + s.n);
        if (box_y0 < 0) box_y0 = py;
        box_y1 = py + 1;
    }
    dirty_box box;
    if (box_y0 >= 0) {
        box.add(box_x0, box_y0, box_x1 - box_x0);
        box.add(box_x0, box_y1 - 1, box_x1 - box_x0);
    }
    return box;
}

__attribute__((target("avx2"))) dirty_box draw_triangle_avx2(const gs_vertex* in,
                                                             const gs_band_rows* rows) {
    return draw_triangle_body(in, true, rows);
}
dirty_box draw_triangle_plain(const gs_vertex* in, const gs_band_rows* rows) {
    return draw_triangle_body(in, false, rows);
}
dirty_box draw_triangle_rows(const gs_vertex* in, const gs_band_rows* rows) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? draw_triangle_avx2(in, rows) : draw_triangle_plain(in, rows);
}
void draw_triangle(const gs_vertex* in) {
    mark_written(draw_triangle_rows(in, nullptr));
}

// Where a line's or point's pixels go: drawn at once, each is marked as it
// is written; queued, only a band's rows are drawn, and their box is kept.
struct plot_target {
    const gs_band_rows* rows = nullptr;
    dirty_box box;
};

// One pixel with the attributes of a point between a and b at fraction w.
void plot(s32 x, s32 y, const gs_vertex& a, const gs_vertex& b, double w, bool persp,
          plot_target& out) {
    const gs_draw_env& e = gs_env;
    if (x < e.sx0 || x > e.sx1 || y < e.sy0 || y > e.sy1) return;
    if (out.rows && !out.rows->owns(y)) return;
    auto mix = [w](double p, double q) { return p + (q - p) * w; };
    const gs_vertex& flat = b;
    gs_span s{};
    s.x = x;
    s.y = y;
    s.n = 1;
    s.c[0] = fixed16(e.iip ? mix(a.r, b.r) : flat.r);
    s.c[1] = fixed16(e.iip ? mix(a.g, b.g) : flat.g);
    s.c[2] = fixed16(e.iip ? mix(a.b, b.b) : flat.b);
    s.c[3] = fixed16(e.iip ? mix(a.a, b.a) : flat.a);
    s.z = fixed16z(mix(a.z, b.z));
    s.f = fixed16(e.iip ? mix(a.f, b.f) : flat.f);
    if (e.tme) {
        tex_coords ta = vertex_tex(a, false), tb = vertex_tex(b, false);
        s.s = f32(mix(ta.s, tb.s));
        s.t = f32(mix(ta.t, tb.t));
        s.q = persp ? f32(mix(ta.q, tb.q)) : 1.0f;
    }
    gs_draw_span(s);
    if (out.rows) {
        out.box.add(x, y, 1);
        return;
    }
    dirty_box box;
    box.add(x, y, 1);
    mark_written(box);
}

// Lines step along their longer axis, one pixel per step, from the first
// pixel centre at or after the start to the last one before the end, so the
// shared end of two strip segments is drawn once.
void draw_line(const gs_vertex* v, plot_target& out) {
    const gs_draw_env& e = gs_env;
    gs_vertex a = v[0], b = v[1];
    bool persp = e.tme && !e.fst;
    s32 dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    bool x_major = std::abs(dx) >= std::abs(dy);
    s32 from = x_major ? a.x : a.y, to = x_major ? b.x : b.y;
    s32 step = to > from ? 1 : -1;
    s32 len = x_major ? dx : dy;
    // Walk in the direction of the line; the end pixel is left out.
    s32 first = step > 0 ? ceil16(from) : from >> 4;
    s32 last = step > 0 ? ceil16(to) - 1 : (to >> 4) + 1;
    for (s32 p = first; step > 0 ? p <= last : p >= last; p += step) {
        double w = double(p * 16 - from) / len;
        double minor = x_major ? a.y + dy * w : a.x + dx * w;
        s32 m = s32(std::floor((minor + 8) / 16.0));
        if (x_major)
            plot(p, m, a, b, w, persp, out);
        else
            plot(m, p, a, b, w, persp, out);
    }
}

void draw_point(const gs_vertex& p, plot_target& out) {
    bool persp = gs_env.tme && !gs_env.fst;
    plot((p.x + 8) >> 4, (p.y + 8) >> 4, p, p, 0.0, persp, out);
}

// The rows a line or point may reach: every pixel's row lies between its
// ends' rows rounded down and rounded to nearest.
void plot_rows(u32 type, const gs_vertex* v, s32& y0, s32& y1) {
    const bool point = type == GS_PRIM_POINT;
    const s32 lo = point ? v[0].y : std::min(v[0].y, v[1].y);
    const s32 hi = point ? v[0].y : std::max(v[0].y, v[1].y);
    y0 = std::max(lo >> 4, gs_env.sy0);
    y1 = std::min(((hi + 8) >> 4) + 1, gs_env.sy1 + 1);
}

// The range of the source alpha of a triangle's or sprite's pixels, where
// its vertices fix the colour's (Gouraud alpha the same at the three
// vertices interpolates to exactly that value; fog leaves alpha alone) and
// the texels' alphas are known to lie within a range: false where they
// vary otherwise. Filtered texels lie within the range of those they are
// made from, and the texture functions grow with the texel's alpha.
bool primitive_alpha(u32 type, const gs_vertex* v, u32& lo, u32& hi) {
    const gs_draw_env& e = gs_env;
    u32 a;
    if (type == GS_PRIM_SPRITE)
        a = v[1].a; // the sprite's colour is its second vertex's
    else if ((type == GS_PRIM_TRIANGLE || type == GS_PRIM_TRISTRIP || type == GS_PRIM_TRIFAN) &&
             (!e.iip || (v[0].a == v[1].a && v[1].a == v[2].a)))
        a = v[2].a;
    else
        return false;
    lo = hi = a;
    if (!e.tme || !e.tex.tcc) return true;
    const u32 tlo = e.tex.alpha_lo, thi = e.tex.alpha_hi;
    switch (e.tex.tfx) {
    case GS_TFX_MODULATE:
        lo = std::min((tlo * a) >> 7, 255u);
        hi = std::min((thi * a) >> 7, 255u);
        break;
    case GS_TFX_HIGHLIGHT:
        lo = std::min(tlo + a, 255u);
        hi = std::min(thi + a, 255u);
        break;
    default: // decal and the second highlight take the texel's alpha
        lo = tlo;
        hi = thi;
        break;
    }
    return true;
}

// What a source alpha range known for the whole primitive settles, decided
// once instead of at every pixel: an alpha test that every pixel passes is
// no test; one that every pixel fails, keeping both buffers, leaves nothing
// to draw (false); and the usual blend with an alpha of 128 gives the
// source colour back.
bool settle_alpha(u32 type, const gs_vertex* v) {
    gs_draw_env& e = gs_env;
    if (!e.ate && !e.abe) return true;
    u32 lo, hi;
    if (!primitive_alpha(type, v, lo, hi)) return true;
    if (e.ate) {
        // A test's outcome is the same for every alpha below the reference,
        // and for every one above it: the two ends of the range and the
        // reference itself, where it lies within, give every outcome.
        const bool at_lo = gs_alpha_pass(lo, e.atst, e.aref);
        const bool at_hi = gs_alpha_pass(hi, e.atst, e.aref);
        const bool at_ref =
            lo <= e.aref && e.aref <= hi ? gs_alpha_pass(e.aref, e.atst, e.aref) : at_lo;
        if (at_lo && at_hi && at_ref)
            e.ate = false;
        else if (!at_lo && !at_hi && !at_ref && e.afail == GS_AFAIL_KEEP)
            return false;
    }
    // (Cs - Cd) 128 >> 7 + Cd is Cs exactly, clamped or not; dithering
    // alone treats blended and unblended colours differently.
    if (e.abe && lo == 128 && hi == 128 && !e.dither && e.blend_a == GS_BLEND_CS &&
        e.blend_b == GS_BLEND_CD && e.blend_c == GS_BLEND_AS && e.blend_d == GS_BLEND_CD)
        e.abe = false;
    return true;
}

} // namespace

namespace {

// The registers the last set-up decoded. Most primitives are drawn under the
// same ones as the primitive before, and keep what those gave; only the
// texture (whose memory may have changed) and the shading mode (which a
// sprite turns off) are set again every time.
struct env_key {
    u64 frame, zbuf, test, alpha, fba, scissor, pabe, colclamp, dthe, dimx, fogcol;
    u32 attrs;
    bool operator==(const env_key&) const = default;
};
thread_local env_key env_last;
thread_local bool env_known;
// What the texture state was made from: its registers and what else the
// sampler set-up reads. While these and the registers above stay as they
// were, the set-up would make the same state again, and is skipped.
struct sampler_key {
    u64 tex0, tex1, clamp, miptbp1, miptbp2, texa, inputs;
    bool operator==(const sampler_key&) const = default;
};
thread_local sampler_key sampler_last;
thread_local bool sampler_tme, sampler_direct; // what the set-up gave
// The name of the state the last set-up made: a state made again from
// other registers gets a new one. Names move on in steps of 16, leaving
// the low bits for the switches each primitive sets on its own copy.
u64 env_names;
thread_local u64 env_name;
thread_local bool env_frame_ok;   // a frame format the stages can draw into
thread_local bool env_scissor_ok; // a scissor that leaves some pixels
// The alpha test and blend switches as the registers give them: a primitive
// whose alpha is fixed may turn its own copy off, which must not carry over
// to the next primitive under the same registers.
thread_local bool env_ate, env_abe;
// The register writes and sampler inputs as of the last set-up.
thread_local u64 regs_seen = ~u64(0), inputs_seen;

void env_decode(gs_draw_env& e, u32 attrs, const gs_context_regs& c) {
    e.fpsm_code = u32(c.frame >> 24) & 0x3f;
    e.fpsm = gs_psm(e.fpsm_code);
    env_frame_ok = e.fpsm && e.fpsm->bits >= 16;
    if (!env_frame_ok) return;
    e.fbp_blocks = (u32(c.frame) & 0x1ff) * 32;
    e.fppr = gs_pages_per_row(*e.fpsm->layout, u32(c.frame >> 16) & 0x3f);
    e.fbmsk = u32(c.frame >> 32);

    e.zpsm = gs_psm(0x30 | (u32(c.zbuf >> 24) & 0xf));
    if (!e.zpsm) e.zpsm = gs_psm(GS_PSMZ32);
    e.zbp_blocks = (u32(c.zbuf) & 0x1ff) * 32;
    e.zppr = gs_pages_per_row(*e.zpsm->layout, u32(c.frame >> 16) & 0x3f);
    e.zmax = e.zpsm->mask;

    const u64 t = c.test;
    e.ate = t & 1;
    e.atst = u32(t >> 1) & 7;
    e.aref = u32(t >> 4) & 0xff;
    e.afail = u32(t >> 12) & 3;
    if (e.atst == GS_ATST_ALWAYS) e.ate = false;
    env_ate = e.ate;
    // The destination alpha test reads the alpha bit, which 24-bit frames lack.
    e.date = ((t >> 14) & 1) && e.fpsm->mask != 0xffffff;
    e.datm = u32(t >> 15) & 1;
    const bool zte = (t >> 16) & 1;
    e.ztst = zte ? u32(t >> 17) & 3 : u32(GS_ZTST_ALWAYS);
    e.ztest = e.ztst != GS_ZTST_ALWAYS;
    e.zwrite = zte && !((c.zbuf >> 32) & 1);

    e.abe = attrs & GS_PRIM_ABE;
    env_abe = e.abe;
    e.blend_a = u32(c.alpha) & 3;
    e.blend_b = u32(c.alpha >> 2) & 3;
    e.blend_c = u32(c.alpha >> 4) & 3;
    e.blend_d = u32(c.alpha >> 6) & 3;
    e.blend_fix = u32(c.alpha >> 32) & 0xff;
    e.pabe = gs.pabe & 1;
    e.colclamp = gs.colclamp & 1;
    e.fba = u32(c.fba) & 1;
    e.dither = (gs.dthe & 1) && e.fpsm->bits == 16;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            u32 d = u32(gs.dimx >> (y * 16 + x * 4)) & 7;
            e.dimx[y][x] = s8(d & 4 ? s32(d) - 8 : s32(d));
        }

    e.fge = attrs & GS_PRIM_FGE;
    e.fst = attrs & GS_PRIM_FST;
    e.fogcol = u32(gs.fogcol) & 0xffffff;

    e.sx0 = s32(c.scissor & 0x7ff);
    e.sx1 = s32((c.scissor >> 16) & 0x7ff);
    e.sy0 = s32((c.scissor >> 32) & 0x7ff);
    e.sy1 = s32((c.scissor >> 48) & 0x7ff);
    env_scissor_ok = e.sx0 <= e.sx1 && e.sy0 <= e.sy1;
}

} // namespace

bool gs_env_setup() {
    gs_draw_env& e = gs_env;
    const u32 attrs = gs_prim_attrs();
    const gs_context_regs& c = gs.ctx[(attrs & GS_PRIM_CTXT) ? 1 : 0];
    // Nothing written since the last set-up, and nothing else it reads
    // changed: the keys below would be the same, so they are not made.
    const u64 inputs = gs_sampler_inputs_version();
    if (env_known && regs_seen == gs_regs_version && inputs_seen == inputs && !gs_compare_states) {
        if (!env_frame_ok) return false;
        e.iip = attrs & GS_PRIM_IIP;
        e.ate = env_ate;
        e.abe = env_abe;
        e.tme = sampler_tme;
        e.tex.direct = sampler_direct;
        if (e.tme) gs_sampler_reused(e.tex);
        return env_scissor_ok;
    }
    regs_seen = gs_regs_version;
    inputs_seen = inputs;
    const env_key key{c.frame, c.zbuf,      c.test,  c.alpha, c.fba,     c.scissor,
                      gs.pabe, gs.colclamp, gs.dthe, gs.dimx, gs.fogcol, attrs};
    const sampler_key skey{c.tex0,    c.tex1, c.clamp, c.miptbp1,
                           c.miptbp2, gs.texa, gs_sampler_inputs_version()};
    bool same = env_known && key == env_last && !gs_compare_states;
    if (!same) {
        env_decode(e, attrs, c);
        env_last = key;
        env_known = true;
    }
    if (!env_frame_ok) return false;
    e.iip = attrs & GS_PRIM_IIP;
    e.ate = env_ate;
    e.abe = env_abe;
    same = same && skey == sampler_last;
    if (same) {
        // Only the pick of the stages changes the state made (it may
        // read the texture through its decoded copy after all).
        e.tme = sampler_tme;
        e.tex.direct = sampler_direct;
        if (e.tme) gs_sampler_reused(e.tex);
    } else {
        e.tme = (attrs & GS_PRIM_TME) && gs_sampler_setup(e.tex, c);
        sampler_last = {c.tex0,    c.tex1, c.clamp, c.miptbp1,
                        c.miptbp2, gs.texa, gs_sampler_inputs_version()};
        sampler_tme = e.tme;
        sampler_direct = e.tex.direct;
        inputs_seen = sampler_last.inputs;
        env_names += 16;
        env_name = env_names;
    }
    return env_scissor_ok;
}

namespace {

// The name of what gs_env holds for the primitive being drawn: the state
// the set-up made with the switches the primitive turned off.
u64 env_tag() {
    if (gs_compare_states) return 0;
    const gs_draw_env& e = gs_env;
    return env_name | (e.iip ? 1 : 0) | (e.ate ? 2 : 0) | (e.abe ? 4 : 0);
}

} // namespace

void gs_draw_primitive(u32 type, const gs_vertex* v) {
    if (!gs_env_setup()) return;
    bool sprite = type == GS_PRIM_SPRITE;
    if (sprite) gs_env.iip = false; // sprites are flat and map textures linearly
    if (!gs_reference_path && !settle_alpha(type, v)) return;
    const bool perspective = !sprite && !gs_env.fst;
    const u64 tag = env_tag();
    gs_select_stages(perspective, tag);
    if (gs_bands_on()) {
        // Triangles, lines, points, and sprites without the fills that keep
        // notes of blocks of one value, may go to the drawing threads;
        // lazily, every sprite does (a frame's clears and copies are what let the frame
        // before be dropped undrawn).
        const bool triangle =
            type == GS_PRIM_TRIANGLE || type == GS_PRIM_TRISTRIP || type == GS_PRIM_TRIFAN;
        const bool plotted =
            type == GS_PRIM_POINT || type == GS_PRIM_LINE || type == GS_PRIM_LINESTRIP;
        sprite_geom geom;
        s32 y0 = 0, y1 = 0;
        bool queue = false;
        if (gs_reference_path) {
        } else if (triangle) {
            const s32 ymin = min3(v[0].y, v[1].y, v[2].y);
            const s32 ymax = max3(v[0].y, v[1].y, v[2].y);
            y0 = std::max(ceil16(ymin), gs_env.sy0);
            y1 = std::min((ymax >> 4) + 1, gs_env.sy1 + 1);
            queue = true;
        } else if (plotted) {
            plot_rows(type, v, y0, y1);
            queue = true;
        } else if (sprite && (!gs_stages_store_plainly() || gs_lazy_drawing())) {
            if (!sprite_setup(v, geom)) return;
            y0 = geom.py0;
            y1 = geom.py1;
            queue = true;
        }
        auto stages_back = [&] {
            if (!gs_bands_took_stages) return;
            gs_bands_took_stages = false;
            gs_select_stages(perspective, tag);
        };
        if (queue) {
            const bool decodes = gs_env.tme && !(sprite && gs_stages_read_vram);
            gs_texel_rect texels, decoded;
            const bool bounded = sprite && gs_env.tme && sprite_texel_rect(geom, texels);
            // What sprite_prepare will decode: the sampled texels with the
            // decoder's margin.
            const bool decoded_bounded = bounded && sprite_texel_rect(geom, decoded, false);
            const bool admitted = gs_bands_admit(y0, y1, decodes, bounded ? &texels : nullptr,
                                                 decoded_bounded ? &decoded : nullptr, tag);
            stages_back();
            if (admitted) {
                if (sprite)
                    sprite_prepare(geom);
                else if (gs_env.tme)
                    gs_texture_prepare(gs_env.tex, nullptr);
                gs_written_box covers{};
                if (sprite) covers = {geom.px0, geom.py0, geom.px1, geom.py1};
                gs_bands_push(type, v, perspective, y0, y1, sprite ? &covers : nullptr, tag);
                return;
            }
        }
        gs_bands_finish();
        stages_back();
    }
    // Sprites bring their texels up to date once their extent is known.
    if (gs_env.tme && !sprite) gs_texture_prepare(gs_env.tex, nullptr);
    switch (type) {
    case GS_PRIM_POINT: {
        plot_target to;
        draw_point(v[0], to);
        break;
    }
    case GS_PRIM_LINE:
    case GS_PRIM_LINESTRIP: {
        plot_target to;
        draw_line(v, to);
        break;
    }
    case GS_PRIM_TRIANGLE:
    case GS_PRIM_TRISTRIP:
    case GS_PRIM_TRIFAN:
        draw_triangle(v);
        break;
    case GS_PRIM_SPRITE:
        draw_sprite(v);
        break;
    default:
        break;
    }
}

gs_written_box gs_band_draw(u32 type, const gs_vertex* v, const gs_band_rows& rows) {
    dirty_box b;
    switch (type) {
    case GS_PRIM_TRIANGLE:
    case GS_PRIM_TRISTRIP:
    case GS_PRIM_TRIFAN:
        b = draw_triangle_rows(v, &rows);
        break;
    case GS_PRIM_SPRITE: {
        sprite_geom geom;
        if (sprite_setup(v, geom)) b = sprite_band_rows(geom, rows);
        break;
    }
    case GS_PRIM_POINT:
    case GS_PRIM_LINE:
    case GS_PRIM_LINESTRIP: {
        plot_target to{&rows, {}};
        if (type == GS_PRIM_POINT)
            draw_point(v[0], to);
        else
            draw_line(v, to);
        b = to.box;
        break;
    }
    default:
        break;
    }
    return {b.x0, b.y0, b.x1, b.y1};
}
