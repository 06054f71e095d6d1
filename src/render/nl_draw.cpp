// Drawing NL objects: every vertex goes through the immediate-mode
// primitives, pre-lit meshes with their vertex colours, lit ones with
// normals under the current light group.
#include "core/math/math_mtx.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/nl_model.h"
#include "render/ordering_table.h"
#include "render/prim.h"
#include "render/qedisp.h"
#include "world/view_frustum.h"

#include <cstring>

namespace {

// The two masks must match what prelit_vertex and lit_vertex send for each vertex.
constexpr u32 PRELIT_ATTRS = 1u << GX_VA_POS | 1u << GX_VA_CLR0 | 1u << GX_VA_TEX0;
constexpr u32 LIT_ATTRS = 1u << GX_VA_POS | 1u << GX_VA_NRM | 1u << GX_VA_TEX0;
constexpr u8 depth_funcs[8] = {0, 6, 2, 6, 3, 5, 3, 7};
constexpr u8 cull_modes[4] = {3, 0, 2, 1};
constexpr u32 NL_TEXMTX = 30;

enum mesh_filter { MESHES_ALL, MESHES_OPAQUE, MESHES_BLENDED };

// What the draw of one object has sent so far.
struct draw_cache {
    bool alpha_scaled;
    u32 blend[3];
    u32 depth[2];
    u32 cull_index;
    const texture_object* texture;
    s32 rolling_index;
    f32 material[4];
    f32 ambient[4];
    bool textured;
};
// Good for one object only: begin refills it, because other drawing may have changed the graphics
// state since. Draws must therefore not nest.
draw_cache cache;

u8 to_byte(f32 v) {
    // Written as a negated test so that a NaN also gives 0.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : u8(v);
}

// Colour units of the vector unit: textures and alpha count 128 as 1.0.
f32 half(f32 v) {
    // 255 becomes 128.
    return v * (128.0f / 255.0f);
}

void set_blend(u32 type, u32 src, u32 dst) {
    if (cache.blend[0] == type && cache.blend[1] == src && cache.blend[2] == dst) return;
    cache.blend[0] = type;
    cache.blend[1] = src;
    cache.blend[2] = dst;
    GXSetBlendMode(type, src, dst);
}

void default_blend() {
    // With a scaled alpha even the meshes that are not blended must mix with the picture, so the
    // default turns to source alpha blending.
    if (cache.alpha_scaled) {
        set_blend(1, 4, 5);
    } else {
        set_blend(0, 1, 0);
    }
}

void set_fog() {
    const nl_fog_state& f = nl_state.fog;
    if (f.enable) {
        GXSetFogColor(u32(f.colour[0]) | u32(f.colour[1]) << 8 | u32(f.colour[2]) << 16);
        GXSetFog(f.type, f.start, f.end);
    } else {
        GXDisableFog();
    }
}

void send_colours(const f32 material[4], const f32 ambient[4]) {
    // Compares bits, not values, which at worst sends an equal colour twice.
    if (std::memcmp(material, cache.material, sizeof cache.material) == 0 &&
        std::memcmp(ambient, cache.ambient, sizeof cache.ambient) == 0) {
        return;
    }
    std::memcpy(cache.material, material, sizeof cache.material);
    std::memcpy(cache.ambient, ambient, sizeof cache.ambient);
    qedisp_send_lighting(material, ambient);
}

void begin(u32 object_flags, bool alpha_scaled) {
    gx->vtx_attr_mask = (object_flags & NL_OBJ_PRELIT) ? PRELIT_ATTRS : LIT_ATTRS;
    cache = {};
    // No real blend type has this value, so the default_blend below is sure to reach the hardware.
    cache.blend[0] = 0xffffffff;
    cache.depth[0] = 0xffffffff;
    cache.alpha_scaled = alpha_scaled;
    default_blend();
    GXSetZMode(1, depth_funcs[4], 1);
    cache.depth[0] = depth_funcs[4];
    cache.depth[1] = 1;
    set_fog();
    cache.cull_index = 2;
    GXSetCullMode(cull_modes[2]);
    cache.texture = nullptr;
    cache.rolling_index = 0;
    const f32* c = nl_state.colour;
    const f32 material[4] = {255.0f * c[0], 255.0f * c[1], 255.0f * c[2],
                             half(255.0f * (alpha_scaled ? nl_state.alpha : 1.0f))};
    const f32 ambient[4] = {0, 0, 0, 0};
    // Colours from 0 up cannot equal -1, so the first send_colours of an object is not skipped.
    cache.material[0] = -1.0f;
    send_colours(material, ambient);
    GsSetTexGenMtx(4, NL_TEXMTX, 0, 125);
    // The coordinates go as given; t is flipped as they are written.
    gx->texgen_kind = 0;
    mtx flip{};
    flip[0][0] = 1.0f;
    flip[1][1] = -1.0f;
    flip[2][2] = 1.0f;
    flip[3][3] = 1.0f;
    GXLoadTexMtxImm(&flip, NL_TEXMTX);
    // Matrix A is read here, so it must hold the object's transform before the draw starts.
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}

void material(const nl_mesh* m) {
    if (nl_mesh_blended(m)) {
        set_blend(1, nl_blend_src(m->texture), nl_blend_dst(m->texture));
    } else {
        default_blend();
    }
    // The top three bits give 0 to 7, so the index stays inside the table.
    u32 func = depth_funcs[m->depth >> 29];
    u32 write = (m->depth & NL_DEPTH_NO_WRITE) ? 0 : 1;
    if (func != cache.depth[0] || write != cache.depth[1]) {
        cache.depth[0] = func;
        cache.depth[1] = write;
        GXSetZMode(1, func, u8(write));
    }
    set_fog();
    const texture_object* t = m->texobj;
    // prelit_vertex reads this flag to choose its colour range, so material must run before
    // display_data.
    cache.textured = t && t->cache_id != TEX_CACHE_NONE;
    if (cache.textured) {
        if (t != cache.texture) {
            GsTexBind(t);
            cache.texture = t;
            // Each change of texture takes the next lower index and wraps: the first gets 7, the
            // next 6, and after 0 comes 7 again.
            if (--cache.rolling_index < 0) cache.rolling_index = 7;
        }
        GXSetTevOrder(0, 0, u32(cache.rolling_index));
    } else {
        GXSetTevOrder(0, 255, 255);
    }
    const f32* c = nl_state.colour;
    f32 alpha = 255.0f * m->alpha * (cache.alpha_scaled ? nl_state.alpha : 1.0f);
    f32 mat[4], amb[4];
    for (u32 i = 0; i < 3; ++i) {
        f32 v = 255.0f * m->diffuse[i] * c[i];
        // A textured mesh counts 128 as full colour: a diffuse of 1 under a colour of 1 sends 128,
        // and 255 without a texture. Alpha is halved in both cases.
        mat[i] = cache.textured ? half(v) : v;
        amb[i] = 255.0f * m->ambient * nl_state.ambient[i];
    }
    mat[3] = half(alpha);
    amb[3] = mat[3];
    send_colours(mat, amb);
}

u32 gx_prim(u32 flags) {
    // The strip flag wins when both are set, and quads are what remains when neither is.
    if (flags & NL_PRIM_STRIP) return GX_TRIANGLESTRIP;
    if (flags & NL_PRIM_TRIANGLES) return GX_TRIANGLES;
    return GX_QUADS;
}

void prelit_vertex(const nl_vertex_prelit* v) {
    prim_position3f(v->pos[0], v->pos[1], v->pos[2]);
    const f32* c = nl_state.colour;
    // The word is 0xAARRGGBB. With colour scales of 1, 0xFF804020 gives red 128, which a texture
    // halves to 64, while alpha 255 always goes out as 128.
    f32 r = f32((v->colour >> 16) & 255) * c[0];
    f32 g = f32((v->colour >> 8) & 255) * c[1];
    f32 b = f32(v->colour & 255) * c[2];
    f32 a = f32(v->colour >> 24);
    if (cache.alpha_scaled) a *= nl_state.alpha;
    if (cache.textured) {
        r = half(r);
        g = half(g);
        b = half(b);
    }
    prim_color4u8(to_byte(r), to_byte(g), to_byte(b), to_byte(half(a)));
    prim_texcoord2f(v->st[0], -v->st[1]);
}

void lit_vertex(const nl_vertex_lit* v) {
    prim_position3f(v->pos[0], v->pos[1], v->pos[2]);
    prim_normal3f(v->normal[0], v->normal[1], v->normal[2]);
    prim_texcoord2f(v->st[0], -v->st[1]);
}

void display_data(const nl_mesh* m, bool prelit) {
    // The data follows the mesh header directly: blocks back to back, each a small header and its
    // vertices, until data_size bytes are used.
    const u8* at = reinterpret_cast<const u8*>(m + 1);
    const u8* end = at + m->data_size;
    while (at < end) {
        const auto* b = reinterpret_cast<const nl_block*>(at);
        at += sizeof(nl_block);
        u32 cull = b->flags & NL_PRIM_CULL_MASK;
        if (cull != cache.cull_index) {
            cache.cull_index = cull;
            GXSetCullMode(cull_modes[cull]);
        }
        u32 n = nl_block_vertices(b);
        u32 type = gx_prim(b->flags);
        // Pre-lit blocks and strips are one primitive; lit triangles and
        // quads one primitive each.
        u32 per = (prelit || type == GX_TRIANGLESTRIP) ? n : type == GX_TRIANGLES ? 3 : 4;
        // 12 lit triangle vertices make four primitives of 3, while 12 pre-lit ones make a single
        // primitive. For lit blocks n must be a multiple of 3 or 4, as each pass reads a full set.
        for (u32 done = 0; done < n; done += per) {
            if (per) GsPrimBegin(type, 0, per);
            for (u32 i = 0; i < per; ++i) {
                u32 size;
                const u8* v = nl_vertex_of(at, &size);
                // Steps by the size the entry takes in the stream, which is not always a full
                // vertex, and v need not point at the entry itself.
                at += size;
                if (prelit) {
                    prelit_vertex(reinterpret_cast<const nl_vertex_prelit*>(v));
                } else {
                    lit_vertex(reinterpret_cast<const nl_vertex_lit*>(v));
                }
            }
            if (per) GsPrimEnd();
        }
    }
}

void object_draw(nl_object* obj, mesh_filter filter, bool alpha_scaled) {
    begin(obj->flags, alpha_scaled);
    // The list has no count; a mesh with flags 0 ends it.
    for (nl_mesh* m = nl_object_meshes(obj); m->flags != 0; m = nl_mesh_next(m)) {
        bool blended = nl_mesh_blended(m);
        if ((filter == MESHES_OPAQUE && blended) || (filter == MESHES_BLENDED && !blended))
            continue;
        material(m);
        // Tested after material, so a skipped mesh still sets the state and the cache.
        if (m->vertex_kind == NL_VTX_SKIP) continue;
        display_data(m, m->vertex_kind == NL_VTX_PRELIT);
    }
}

bool visible(nl_object* obj) {
    if (obj->empty == NL_EMPTY_OBJECT) return false;
    const vec3 centre{obj->centre[0], obj->centre[1], obj->centre[2]};
    if (nl_state.cull_scale == 1.0f) return view_point_visible_b(&centre, obj->radius) != 0;
    // A cull scale other than 1 serves one test and is then put back. An empty object returns
    // earlier and leaves it for the next.
    s32 seen = view_point_visible(&centre, obj->radius, nl_state.cull_scale);
    nl_state.cull_scale = 1.0f;
    return seen != 0;
}

// A queued put: the object, the matrix and the state to replay it with.
struct nl_put_entry : ot_request {
    // Only the pointer is kept, so the object must stay loaded until the table is drawn.
    ptr32<nl_object> obj;
    mtx matrix;
    f32 colour[3];
    f32 alpha;
    s32 light_group;
    f32 ambient[3];
    u8 fog_enable;
};
static_assert(sizeof(nl_put_entry) <= 144);
constexpr u32 PUT_ALPHA_BYTES = 144;
constexpr u32 PUT_SPLIT_BYTES = 128;

void replay(nl_put_entry* e, mesh_filter filter, bool alpha_scaled) {
    f32 saved[3];
    // The colour is put back at the end. Matrix A, the fog switch and any light group or ambient
    // set here keep the entry's values.
    std::memcpy(saved, nl_state.colour, sizeof saved);
    mtx_a_from_mtx(&e->matrix);
    std::memcpy(nl_state.colour, e->colour, sizeof saved);
    if (alpha_scaled) nl_state.alpha = e->alpha;
    nl_object* obj = e->obj;
    // Objects with this flag are drawn under whatever light group and ambient are current at the
    // replay.
    if (!(obj->flags & NL_OBJ_NO_BLENDED)) {
        light_group_set(e->light_group);
        nl_set_ambient(e->ambient[0], e->ambient[1], e->ambient[2]);
    }
    nl_state.fog.enable = e->fog_enable;
    object_draw(obj, filter, alpha_scaled);
    std::memcpy(nl_state.colour, saved, sizeof saved);
}

void replay_alpha(ot_request* r) {
    replay(static_cast<nl_put_entry*>(r), MESHES_ALL, true);
}

void replay_split(ot_request* r) {
    // The blended meshes alone, as nl_obj_put_split has already drawn the opaque ones.
    replay(static_cast<nl_put_entry*>(r), MESHES_BLENDED, false);
}

void queue(nl_object* obj, f32 alpha, u32 bytes, ot_draw_fn fn) {
    const vec3 centre{obj->centre[0], obj->centre[1], obj->centre[2]};
    ot_request* header = ot_key_of_point(&centre);
    auto* e = static_cast<nl_put_entry*>(ot_alloc(bytes));
    // With no room in the pool the put is dropped.
    if (!e) return;
    e->set_draw(fn);
    e->obj = obj;
    e->matrix = mtx_a;
    std::memcpy(e->colour, nl_state.colour, sizeof e->colour);
    e->alpha = alpha;
    e->light_group = light_group_current();
    std::memcpy(e->ambient, nl_state.ambient, sizeof e->ambient);
    // Only the switch is recorded. Fog colour and range are read at the replay, so they are the
    // ones set by then.
    e->fog_enable = nl_state.fog.enable;
    ot_insert(header, e);
}

} // namespace

void nl_obj_draw(nl_object* obj) {
    if (!visible(obj)) return;
    object_draw(obj, MESHES_ALL, false);
}

void nl_obj_put(nl_object* obj, f32 alpha) {
    if (!visible(obj)) return;
    queue(obj, alpha, PUT_ALPHA_BYTES, replay_alpha);
}

void nl_obj_put_split(nl_object* obj) {
    if (!visible(obj)) return;
    // Opaque meshes go out now and blended ones wait in the table. An object with neither flag
    // draws nothing, and the 1.0 has no effect, since replay_split does not scale alpha.
    if (obj->flags & NL_OBJ_OPAQUE) object_draw(obj, MESHES_OPAQUE, false);
    if (obj->flags & NL_OBJ_BLENDED) queue(obj, 1.0f, PUT_SPLIT_BYTES, replay_split);
}

void nl_obj_put_model(nl_object* obj) {
    nl_obj_put(obj, nl_state.put_alpha);
}

void nl_obj_put_scaled(nl_object* obj, f32 alpha) {
    nl_obj_put(obj, alpha);
}

void mesh_vertex_walk(nl_object* obj, nl_vertex_fn lit, nl_vertex_fn prelit) {
    if (obj->empty == NL_EMPTY_OBJECT) return;
    for (nl_mesh* m = nl_object_meshes(obj); m->flags != 0; m = nl_mesh_next(m)) {
        // Either callback may be null, which passes over the meshes of that kind.
        nl_vertex_fn fn = m->vertex_kind == NL_VTX_PRELIT ? prelit
                          : m->vertex_kind == NL_VTX_SKIP ? nullptr
                                                          : lit;
        if (!fn) continue;
        const u8* at = reinterpret_cast<const u8*>(m + 1);
        const u8* end = at + m->data_size;
        while (at < end) {
            const auto* b = reinterpret_cast<const nl_block*>(at);
            at += sizeof(nl_block);
            u32 n = nl_block_vertices(b);
            for (u32 i = 0; i < n; ++i) {
                u32 size;
                nl_vertex_of(at, &size);
                // Shorter entries are stepped over, so fn sees just the vertices stored in full at
                // this place.
                if (size == NL_VERTEX_SIZE) fn(at);
                at += size;
            }
        }
    }
}

void nl_strip_draw(nl_object* obj, const nl_vertex_lit* verts, u32 count) {
    // Fewer than three vertices make no triangle.
    if (count < 3) return;
    // Flags of 0 select the lit attributes, which match the lit_vertex calls below.
    begin(0, false);
    // The object lends only its first mesh's material; its own vertices are not drawn. Without one
    // the strip is untextured and keeps the colours begin sent.
    nl_mesh* m = obj && obj->empty != NL_EMPTY_OBJECT ? nl_object_meshes(obj) : nullptr;
    if (m && m->flags != 0) {
        material(m);
    } else {
        GXSetTevOrder(0, 255, 255);
    }
    // A ribbon: seen from either side.
    GXSetCullMode(cull_modes[1]);
    GsPrimBegin(GX_TRIANGLESTRIP, 0, count);
    for (u32 i = 0; i < count; ++i)
        lit_vertex(&verts[i]);
    GsPrimEnd();
}
