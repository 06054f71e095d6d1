#include "platform/gs/vu1/vu1_vertex.h"

#include "platform/gs/vu1/vu1.h"
#include "platform/gs/vu1/vu1_simd.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <emmintrin.h>
#include <utility>

namespace {

// Fraction bits of 16-bit vertex data (the compact vertex format): positions
// and texture coordinates 13, normals 14. 8-bit data is taken as integers.
constexpr u32 FRAC_POSITION = 13;
constexpr u32 FRAC_NORMAL = 14;
constexpr u32 FRAC_TEXCOORD = 13;

u32 wrap(u32 qw) {
    return qw % VU1_DATA_QWORDS;
}

f32 lane(u32 qw, u32 e) {
    return std::bit_cast<f32>(vu1_mem[wrap(qw)][e]);
}

// An attribute quadword as numbers: floats as unpacked from 32-bit data,
// fixed point from 16-bit data, integers from 8-bit data.
vu1_vec attribute(u32 qw, u32 frac16) {
    qw = wrap(qw);
    const u32* w = vu1_mem[qw];
    switch (vu1_mem_width[qw]) {
    case 32:
        return vu1_load(qw);
    case 16: {
        f32 k = 1.0f / f32(1u << frac16);
        return {f32(s32(w[0])) * k, f32(s32(w[1])) * k, f32(s32(w[2])) * k, f32(s32(w[3])) * k};
    }
    default:
        return {f32(s32(w[0])), f32(s32(w[1])), f32(s32(w[2])), f32(s32(w[3]))};
    }
}

vu1_vec mul3(u32 addr, vu1_vec v) {
    vu1_vec a = vu1_load(addr), b = vu1_load(addr + 1), c = vu1_load(addr + 2);
    return {a.x * v.x + b.x * v.y + c.x * v.z, a.y * v.x + b.y * v.y + c.y * v.z,
            a.z * v.x + b.z * v.y + c.z * v.z, a.w * v.x + b.w * v.y + c.w * v.z};
}

// x, y, z scaled to length 1 (a zero vector stays zero); w = 0.
vu1_vec unit3(vu1_vec v) {
    f32 len2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (len2 == 0.0f) return {0, 0, 0, 0};
    f32 k = 1.0f / std::sqrt(len2);
    return {v.x * k, v.y * k, v.z * k, 0};
}

u32 params(u32 e) {
    return vu1_mem[VU1_PARAMS][e];
}

// --- Texture-coordinate generation, one function per kind --------------------

struct texgen_input {
    vu1_vec position; // model space, w = 1
    vu1_vec normal;   // model space, w = 0 (zero without normals)
    vu1_vec tex0;     // first texture coordinate (zero without one)
};

vu1_vec through_tex_mtx(vu1_vec v) {
    return vu1_mul4(VU1_TEX_MTX + 4 * params(1), v);
}

// The post-transform matrix, when one is named, after normalising.
vu1_vec through_post_mtx(vu1_vec v) {
    u32 slot = params(3);
    if (slot == VU1_NO_POST_MTX) return v;
    vu1_vec n = unit3(v);
    n.w = 1.0f;
    return vu1_mul4(VU1_POST_MTX + 4 * slot, n);
}

// Kind 0: the coordinates as given (immediate-mode drawing).
vu1_vec texgen_as_given(const texgen_input& in) {
    return in.tex0;
}

// Kind 1: scaled by the texture-generation quadword's x, y and moved by z, w.
vu1_vec texgen_scale_offset(const texgen_input& in) {
    vu1_vec q = vu1_load(VU1_TEXGEN);
    return {in.tex0.x * q.x + q.z, in.tex0.y * q.y + q.w, 0, 0};
}

// Kind 2: environment map: the normal through the texture matrix (the view
// rotation), normalised, then the post-transform matrix maps it to [0, 1].
vu1_vec texgen_environment(const texgen_input& in) {
    return through_post_mtx(through_tex_mtx(in.normal));
}

// Kind 3: the model's coordinates through the texture matrix.
vu1_vec texgen_tex_mtx(const texgen_input& in) {
    return through_tex_mtx({in.tex0.x, in.tex0.y, 0, 1});
}

// Kind 4: as kind 3, then the post-transform matrix when one is named.
vu1_vec texgen_tex_mtx_post(const texgen_input& in) {
    return through_post_mtx(texgen_tex_mtx(in));
}

// Kind 5: generated from the model-space position through the texture
// matrix (and the post-transform matrix when one is named).
vu1_vec texgen_position(const texgen_input& in) {
    return through_post_mtx(through_tex_mtx(in.position));
}

typedef vu1_vec (*texgen_fn)(const texgen_input&);
constexpr texgen_fn texgen_by_kind[6] = {
    texgen_as_given, texgen_scale_offset, texgen_environment,
    texgen_tex_mtx,  texgen_tex_mtx_post, texgen_position,
};

// --- Colour ------------------------------------------------------------------

// Ambient plus the three directional lights; the light colours already
// carry the material colour (gx_state.h describes the block).
void light(vu1_vec n_view, f32 rgba[4]) {
    vu1_vec dots = mul3(VU1_LIGHT_DIR, n_view);
    const f32 d[3] = {std::max(dots.x, 0.0f), std::max(dots.y, 0.0f), std::max(dots.z, 0.0f)};
    vu1_vec amb = vu1_load(VU1_LIGHT_COLOUR + 3);
    rgba[0] = amb.x;
    rgba[1] = amb.y;
    rgba[2] = amb.z;
    rgba[3] = amb.w;
    for (u32 i = 0; i < 3; ++i) {
        vu1_vec c = vu1_load(VU1_LIGHT_COLOUR + i);
        rgba[0] += d[i] * c.x;
        rgba[1] += d[i] * c.y;
        rgba[2] += d[i] * c.z;
    }
}

} // namespace

vu1_vec vu1_load(u32 qw) {
    return {lane(qw, 0), lane(qw, 1), lane(qw, 2), lane(qw, 3)};
}

vu1_vec vu1_mul4(u32 addr, vu1_vec v) {
    vu1_vec a = vu1_load(addr), b = vu1_load(addr + 1), c = vu1_load(addr + 2),
            d = vu1_load(addr + 3);
    return {a.x * v.x + b.x * v.y + c.x * v.z + d.x * v.w,
            a.y * v.x + b.y * v.y + c.y * v.z + d.y * v.w,
            a.z * v.x + b.z * v.y + c.z * v.z + d.z * v.w,
            a.w * v.x + b.w * v.y + c.w * v.z + d.w * v.w};
}

vu1_vertex vu1_shade_vertex(const vu1_program& p, u32 top, u32 i) {
    u32 qw = top + 1 + i * p.attrs;
    vu1_vec pos = attribute(qw, FRAC_POSITION);
    pos.w = 1.0f;
    u32 slot = p.mtx_index ? vu1_mem[wrap(qw)][3] / 3 : params(0);
    ++qw;

    vu1_vertex v{};
    vu1_vec view = vu1_mul4(VU1_POS_MTX + 4 * slot, pos);
    v.clip = vu1_mul4(VU1_CLIP_MTX, view);
    // Fog counts the distance in front of the eye (the eye looks down -z),
    // the unit in which fog start and end are given; the projected depth
    // would bend the fog with the projection.
    v.eye_depth = -view.z;

    texgen_input in{pos, {0, 0, 0, 0}, {0, 0, 0, 0}};
    vu1_vec n_view{0, 0, 0, 0};
    if (p.normal) {
        in.normal = attribute(qw++, FRAC_NORMAL);
        in.normal.w = 0;
        n_view = unit3(mul3(VU1_NRM_MTX + 3 * slot, in.normal));
    }
    f32 vc[4] = {0, 0, 0, 0};
    if (p.colour) {
        const u32* c = vu1_mem[wrap(qw++)];
        for (u32 e = 0; e < 4; ++e)
            vc[e] = f32(c[e]);
    }
    if (p.texcoords > 0) in.tex0 = attribute(qw, FRAC_TEXCOORD);

    if (p.normal) {
        light(n_view, v.rgba);
        if (p.colour) {
            for (u32 e = 0; e < 4; ++e)
                v.rgba[e] *= vc[e] / 255.0f;
        }
    } else if (p.colour) {
        for (u32 e = 0; e < 4; ++e)
            v.rgba[e] = vc[e];
    } else {
        for (u32 e = 0; e < 4; ++e)
            v.rgba[e] = f32(vu1_mem[VU1_CONST_COLOUR][e]);
    }
    // The model alpha of translucent models drawn with vertex colours.
    if (p.colour && vu1_mem[VU1_EXTRA][3] != 0) {
        v.rgba[3] *= f32(vu1_mem[VU1_EXTRA][0]) / 255.0f;
    }

    vu1_vec st = texgen_by_kind[p.texgen_kind](in);
    v.s = st.x;
    v.t = st.y;
    return v;
}

namespace {

// attribute() as a vector.
__m128 attribute_simd(u32 qw, u32 frac16) {
    qw = wrap(qw);
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(vu1_mem[qw]));
    switch (vu1_mem_width[qw]) {
    case 32:
        return _mm_castsi128_ps(w);
    case 16:
        return _mm_mul_ps(_mm_cvtepi32_ps(w), _mm_set1_ps(1.0f / f32(1u << frac16)));
    default:
        return _mm_cvtepi32_ps(w);
    }
}

vu1_vec to_vec(__m128 v) {
    vu1_vec r;
    _mm_storeu_ps(&r.x, v);
    return r;
}

// Lanes x, y, z of a, lane w of b.
__m128 xyz_of_w_of(__m128 a, __m128 b) {
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_or_ps(_mm_and_ps(xyz, a), _mm_andnot_ps(xyz, b));
}

// Colour words as numbers: f32 of the unsigned word, as the scalar path has it.
__m128 colour_words(u32 qw) {
    const u32* c = vu1_mem[wrap(qw)];
    return _mm_setr_ps(f32(c[0]), f32(c[1]), f32(c[2]), f32(c[3]));
}

// The light block as the four-vertex lighting reads it: every number of
// the light rows spread over the four lanes.
struct light_rows {
    __m128 dir[3][3];    // [light][component]
    __m128 colour[3][3]; // [light][channel]
    __m128 ambient[4];
    [[gnu::always_inline]] void load(const vu1_rows& dir, const vu1_rows& colour) {
        light_rows& l = *this;
        for (u32 k = 0; k < 3; ++k) {
            const f32* c = reinterpret_cast<const f32*>(&colour.r[k]);
            for (u32 j = 0; j < 3; ++j) {
                l.dir[k][j] = _mm_set1_ps(reinterpret_cast<const f32*>(&dir.r[j])[k]);
                l.colour[k][j] = _mm_set1_ps(c[j]);
            }
        }
        for (u32 c = 0; c < 4; ++c)
            l.ambient[c] = _mm_set1_ps(reinterpret_cast<const f32*>(&colour.r[3])[c]);
    }
};

// unit3 and the lights of vu1_shade_vertex for four view-space normals, one
// vertex to a lane, each lane taking the single-vertex steps in their order:
// the square root and the division wait on long chains, which four vertices
// side by side share. The results are the vertices' colours (alpha the
// ambient's). Inline: it runs for every four vertices of a lit batch.
[[gnu::always_inline]] inline void light_four(const light_rows& l, const __m128 normal[4],
                                              __m128 rgba[4]) {
    __m128 x = normal[0], y = normal[1], z = normal[2], w = normal[3];
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 zero = _mm_setzero_ps();
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 none = _mm_cmpeq_ps(len2, zero);
    const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(len2));
    x = _mm_andnot_ps(none, _mm_mul_ps(x, k));
    y = _mm_andnot_ps(none, _mm_mul_ps(y, k));
    z = _mm_andnot_ps(none, _mm_mul_ps(z, k));
    __m128 d[3];
    for (u32 i = 0; i < 3; ++i) {
        __m128 s = _mm_mul_ps(l.dir[i][0], x);
        s = _mm_add_ps(s, _mm_mul_ps(l.dir[i][1], y));
        s = _mm_add_ps(s, _mm_mul_ps(l.dir[i][2], z));
        d[i] = _mm_max_ps(zero, s);
    }
    __m128 c[4];
    for (u32 ch = 0; ch < 3; ++ch) {
        __m128 s = l.ambient[ch];
        for (u32 i = 0; i < 3; ++i)
            s = _mm_add_ps(s, _mm_mul_ps(d[i], l.colour[i][ch]));
        c[ch] = s;
    }
    c[3] = l.ambient[3];
    _MM_TRANSPOSE4_PS(c[0], c[1], c[2], c[3]);
    for (u32 v = 0; v < 4; ++v)
        rgba[v] = c[v];
}

// vu1_shade_batch for one kind of program: what the program id says is
// fixed, so the vertex loop carries no test of it.
template <bool NORMAL, bool COLOUR, bool MTX_INDEX, u32 KIND>
void shade_batch_as(const vu1_program& p, u32 top, u32 n, vu1_vertex* out) {
    const __m128 w_one = _mm_setr_ps(0, 0, 0, 1.0f);
    const __m128 zero = _mm_setzero_ps();
    // What the program reads of the state area, read once.
    u32 slot = params(0);
    vu1_rows pos_mtx = vu1_rows::load(VU1_POS_MTX + 4 * slot);
    vu1_rows nrm_mtx = NORMAL ? vu1_rows::load(VU1_NRM_MTX + 3 * slot, 3) : vu1_rows{};
    const vu1_rows light_dir = NORMAL ? vu1_rows::load(VU1_LIGHT_DIR, 3) : vu1_rows{};
    // Row 3: the ambient.
    const vu1_rows light_colour = NORMAL ? vu1_rows::load(VU1_LIGHT_COLOUR) : vu1_rows{};
    const vu1_rows clip_mtx = vu1_rows::load(VU1_CLIP_MTX);
    const __m128 const_colour =
        NORMAL || COLOUR ? _mm_setzero_ps() : colour_words(VU1_CONST_COLOUR);
    const __m128 colour_unit = _mm_set1_ps(255.0f);
    const bool model_alpha = COLOUR && vu1_mem[VU1_EXTRA][3] != 0;
    const f32 model_alpha_k = f32(vu1_mem[VU1_EXTRA][0]) / 255.0f;
    // Texture-coordinate generation: the kinds' matrices.
    const bool matrices = KIND >= 2;
    const vu1_rows tex_mtx = matrices ? vu1_rows::load(VU1_TEX_MTX + 4 * params(1)) : vu1_rows{};
    const bool post = params(3) != VU1_NO_POST_MTX;
    const vu1_rows post_mtx =
        matrices && post ? vu1_rows::load(VU1_POST_MTX + 4 * params(3)) : vu1_rows{};
    const vu1_vec texgen_q = vu1_load(VU1_TEXGEN);
    auto through_post = [&](__m128 v) {
        if (!post) return v;
        return vu1_mul4_rows(post_mtx, xyz_of_w_of(vu1_unit3(v), w_one));
    };

    // The lights as four-lane rows: light k's direction component j in
    // dir[k][j], light k's channel c in colour[k][c], the ambient in ambient.
    light_rows lights; // filled only for the lit programs: it is large
    if constexpr (NORMAL) lights.load(light_dir, light_colour);

    // Copies the compiler can keep in registers across the vertex stores.
    const u32 attrs = p.attrs;
    const bool texcoords = p.texcoords > 0;
    for (u32 first = 0; first < n; first += 4) {
        const u32 m = std::min(4u, n - first);
        // Filled for the batch's vertices, the lanes past its last cleared:
        // cleared whole they would go through the sanitizer's memset every
        // four vertices.
        __m128 normals[4]; // in view space, not yet unit
        __m128 colours[4];
        for (u32 j = m; j < 4; ++j)
            normals[j] = colours[j] = zero;
        for (u32 j = 0; j < m; ++j) {
            const u32 i = first + j;
            u32 qw = top + 1 + i * attrs;
            const __m128 pos = xyz_of_w_of(attribute_simd(qw, FRAC_POSITION), w_one);
            if constexpr (MTX_INDEX) {
                const u32 own = vu1_mem[wrap(qw)][3] / 3;
                if (own != slot) {
                    slot = own;
                    pos_mtx = vu1_rows::load(VU1_POS_MTX + 4 * slot);
                    if constexpr (NORMAL) nrm_mtx = vu1_rows::load(VU1_NRM_MTX + 3 * slot, 3);
                }
            }
            ++qw;

            vu1_vertex& v = out[i];
            const __m128 view = vu1_mul4_rows(pos_mtx, pos);
            _mm_storeu_ps(&v.clip.x, vu1_mul4_rows(clip_mtx, view));
            v.eye_depth = -vu1_lane0(_mm_movehl_ps(view, view));

            __m128 nrm = zero;
            if constexpr (NORMAL) {
                nrm = xyz_of_w_of(attribute_simd(qw++, FRAC_NORMAL), zero);
                normals[j] = vu1_mul3_rows(nrm_mtx, nrm);
            }
            __m128 vc = zero;
            if constexpr (COLOUR) vc = colour_words(qw++);
            colours[j] = vc;
            __m128 tex0 = zero;
            if (texcoords) tex0 = attribute_simd(qw, FRAC_TEXCOORD);

            if constexpr (!NORMAL) {
                _mm_storeu_ps(v.rgba, COLOUR ? vc : const_colour);
                if (model_alpha) v.rgba[3] *= model_alpha_k;
            }

            // As texgen_by_kind, kind by kind.
            __m128 st;
            if constexpr (KIND == 0) {
                st = tex0;
            } else if constexpr (KIND == 1) {
                const vu1_vec t = to_vec(tex0);
                st =
                    _mm_setr_ps(t.x * texgen_q.x + texgen_q.z, t.y * texgen_q.y + texgen_q.w, 0, 0);
            } else if constexpr (KIND == 2) {
                st = through_post(vu1_mul4_rows(tex_mtx, nrm));
            } else if constexpr (KIND == 3) {
                st = vu1_mul4_rows(tex_mtx, _mm_shuffle_ps(tex0, w_one, _MM_SHUFFLE(3, 2, 1, 0)));
            } else if constexpr (KIND == 4) {
                st = through_post(
                    vu1_mul4_rows(tex_mtx, _mm_shuffle_ps(tex0, w_one, _MM_SHUFFLE(3, 2, 1, 0))));
            } else {
                st = through_post(vu1_mul4_rows(tex_mtx, pos));
            }
            v.s = vu1_lane0(st);
            v.t = vu1_lane0(vu1_splat<1>(st));
        }
        if constexpr (!NORMAL) continue;

        __m128 lit[4];
        light_four(lights, normals, lit);
        for (u32 j = 0; j < m; ++j) {
            vu1_vertex& v = out[first + j];
            __m128 rgba = lit[j];
            if constexpr (COLOUR) rgba = _mm_mul_ps(rgba, _mm_div_ps(colours[j], colour_unit));
            _mm_storeu_ps(v.rgba, rgba);
            if (model_alpha) v.rgba[3] *= model_alpha_k;
        }
    }
}

typedef void (*shade_batch_fn)(const vu1_program&, u32, u32, vu1_vertex*);

// The table's entry k: normal << 5 | colour << 4 | matrix index << 3 |
// texture-generation kind (the ids name kinds 0 to 5).
template <u32 K> constexpr shade_batch_fn shade_batch_entry() {
    if constexpr (K % 8 < 6)
        return shade_batch_as<(K >> 5) & 1, (K >> 4) & 1, (K >> 3) & 1, K % 8>;
    else
        return nullptr;
}

template <u32... K>
constexpr std::array<shade_batch_fn, sizeof...(K)>
shade_batch_table(std::integer_sequence<u32, K...>) {
    return {shade_batch_entry<K>()...};
}

constexpr auto shade_batch_by_kind = shade_batch_table(std::make_integer_sequence<u32, 64>());

} // namespace

void vu1_shade_batch(const vu1_program& p, u32 top, u32 n, vu1_vertex* out) {
    const u32 k = u32(p.normal) << 5 | u32(p.colour) << 4 | u32(p.mtx_index) << 3 | p.texgen_kind;
    shade_batch_by_kind[k](p, top, n, out);
}
