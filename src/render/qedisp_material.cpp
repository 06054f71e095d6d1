// A mesh's material: its colour (lighting colours for lit meshes, the
// constant colour or the model alpha for pre-lit ones), its texture and
// texture-coordinate generation, and its blending.
//
// Colour units are those of the vector-unit programs: 255 is full colour
// for untextured drawing, 128 is 1.0 for textures (the texture is shown
// unchanged) and for alpha.
#include "core/math/math_mtx.h"
#include "render/gs_texture.h"
#include "render/gx_state.h"
#include "render/qedisp.h"

#include <cstring>

namespace {

// Half a byte, rounded up, so that 255 becomes 128 (1.0).
f32 half(u32 byte) {
    return f32((byte + 1) / 2);
}

void store_light_colours(const f32 colour[4][4]) {
    gx_light_block& lights = gx->lights;
    if (std::memcmp(colour, lights.colour, sizeof lights.colour) == 0) return;
    std::memcpy(lights.colour, colour, sizeof lights.colour);
    gx->dirty |= GX_DIRTY_MATRICES;
}

// Light colours 0-2 times the material, ambient times the material and the
// lit alpha, into the light block when they changed.
void send_lighting(const f32 material[4], const f32 ambient[4]) {
    const gx_light_block& lights = gx->lights;
    f32 colour[4][4];
    for (u32 i = 0; i < 3; ++i) {
        for (u32 c = 0; c < 3; ++c)
            colour[i][c] = f32(lights.rgba[i][c]) * material[c] / 255.0f;
        colour[i][3] = 0.0f;
    }
    for (u32 c = 0; c < 3; ++c)
        colour[3][c] = ambient[c] * material[c] / 255.0f;
    colour[3][3] = material[3];
    std::memcpy(qedisp.sent_material, material, sizeof qedisp.sent_material);
    std::memcpy(qedisp.sent_ambient, ambient, sizeof qedisp.sent_ambient);
    store_light_colours(colour);
}

} // namespace

void qedisp_send_lighting(const f32 material[4], const f32 ambient[4]) {
    send_lighting(material, ambient);
}

namespace {

// The vector-unit programs light every vertex that has a normal. A pre-lit
// mesh with normals is lit by its own colour alone: no light colours, and
// the colour (or white, for vertex colours) as the ambient term.
void unlit_colour(const f32 rgba[4]) {
    if (!(gx->vtx_attr_mask & (1u << GX_VA_NRM))) return;
    f32 colour[4][4] = {};
    std::memcpy(colour[3], rgba, sizeof colour[3]);
    store_light_colours(colour);
    for (f32& c : qedisp.sent_material)
        c = -1.0f;
}

void lighting_colours(const gcmf_mesh* mesh) {
    f32 material[4], ambient[4];
    const f32* scale = qedisp.ambient_scale;
    for (u32 c = 0; c < 3; ++c) {
        if (mesh->flags & GCMF_MESH_COLOUR) {
            material[c] = half(mesh->colour[c]);
            ambient[c] = f32(mesh->ambient[c]) * scale[c];
        } else {
            material[c] = mesh->flags & GCMF_MESH_UNTEXTURED ? f32(mesh->colour[c]) : 128.0f;
            ambient[c] = 255.0f * scale[c];
        }
    }
    material[3] = half(mesh->alpha);
    if (qedisp.alpha_flag) material[3] *= qedisp.alpha;
    // The library's material colour tints every mesh: glows fading in,
    // effect models taking their curves' colour.
    for (u32 c = 0; c < 4; ++c)
        material[c] *= qedisp.material[c];
    ambient[3] = 255.0f * qedisp.alpha;
    send_lighting(material, ambient);
}

u8 to_byte(f32 v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : u8(v);
}

void prelit_colour(const gcmf_mesh* mesh) {
    if (mesh->flags & GCMF_MESH_VERTEX_COLOURS) {
        GsSetModelAlphaSwitch(qedisp.alpha != 1.0f ? 1 : 0);
        const f32 white[4] = {255.0f, 255.0f, 255.0f, 255.0f};
        unlit_colour(white);
        return;
    }
    bool untextured = (mesh->flags & GCMF_MESH_UNTEXTURED) || mesh->layer_count == 0;
    bool own = (mesh->flags & (GCMF_MESH_COLOUR | GCMF_MESH_UNTEXTURED)) != 0;
    u32 rgba = 0;
    for (u32 c = 0; c < 3; ++c) {
        u32 v = own ? mesh->colour[c] : 255;
        rgba |= u32(to_byte(f32(untextured ? v : u32(half(v))) * qedisp.material[c])) << (8 * c);
    }
    f32 alpha = half(mesh->alpha) * qedisp.material[3];
    if (qedisp.alpha_flag) alpha *= qedisp.alpha;
    GsSetColorReg(0, rgba | u32(to_byte(alpha)) << 24);
    const f32 as_lit[4] = {f32(rgba & 255), f32(rgba >> 8 & 255), f32(rgba >> 16 & 255),
                           f32(to_byte(alpha))};
    unlit_colour(as_lit);
}

// Texture matrix 30: the current matrix without its translation, which
// turns normals into the view; matrix 64 maps a view normal seen along the
// eye direction to [0, 1].
void build_environment_matrices() {
    mtx rotation = mtx_a;
    rotation[3][0] = rotation[3][1] = rotation[3][2] = 0.0f;
    GXLoadTexMtxImm(&rotation, QEDISP_TEXMTX_ENV);
    mtx to_unit{};
    const vec3& eye = qedisp.eye_dir;
    f32 facing = eye.z < 0.0f ? 1.0f : -1.0f;
    to_unit[0][0] = 0.5f * facing;
    to_unit[1][1] = -0.5f;
    to_unit[3][0] = 0.5f;
    to_unit[3][1] = 0.5f;
    to_unit[3][3] = 1.0f;
    GXLoadTexMtxImm(&to_unit, QEDISP_POSTMTX_ENV);
    qedisp.env_built[0] = qedisp.env_built[1] = 1;
}

void bind_texture(gcmf_mesh* mesh, gcmf_texture* descriptors) {
    u16 index = mesh->texture_index;
    gcmf_texture& desc = descriptors[index];
    if (!desc.texobj) return;
    if (index == qedisp.cached_texture && !(desc.flags & GCMF_TEX_REBIND)) return;
    GsTexBind(desc.texobj);
    qedisp.cached_texture = index;
    if (desc.flags & GCMF_TEX_ENVIRONMENT) {
        gx->texgen_kind = QEDISP_TEXGEN_ENVIRONMENT;
        if (!qedisp.env_built[0]) build_environment_matrices();
        GsSetTexGenMtx(1, QEDISP_TEXMTX_ENV, 1, QEDISP_POSTMTX_ENV);
    } else if (desc.flags & GCMF_TEX_FROM_COORD0) {
        GsSetTexGenMtx(4, QEDISP_TEXMTX_MODEL, 0, QEDISP_POSTMTX_IDENTITY);
    } else {
        GsSetTexGenMtx(4, QEDISP_TEXMTX_IDENTITY, 0, QEDISP_POSTMTX_IDENTITY);
    }
}

void texture(gcmf_mesh* mesh, gcmf_texture* descriptors) {
    // The back end generates through a texture matrix (kind 3) only for
    // vertices with normals; the others take their coordinates as given,
    // which is the same through the identity matrix.
    if (gx->texgen_kind != 4 && gx->texgen_kind != 5) {
        gx->texgen_kind = mesh->attr_mask & (1u << GX_VA_NRM) ? 3 : 0;
    }
    // A descriptor left without a texture (the loader warned) draws the
    // mesh untextured rather than with whatever texture was bound last.
    bool untextured = (mesh->flags & GCMF_MESH_UNTEXTURED) || mesh->layer_count == 0 ||
                      !descriptors[mesh->texture_index].texobj;
    if (untextured) {
        GXSetTevOrder(0, 0, 255);
    } else {
        GXSetTevOrder(0, 0, 0);
        if (gx->texgen_kind == 4 || gx->texgen_kind == 5) {
            gcmf_texture& desc = descriptors[mesh->texture_index];
            if (mesh->texture_index != qedisp.cached_texture && desc.texobj) {
                GsTexBind(desc.texobj);
                qedisp.cached_texture = mesh->texture_index;
            }
            return;
        }
        bind_texture(mesh, descriptors);
    }
    if (qedisp.tex_hook) qedisp.tex_hook(mesh, descriptors);
}

void blending(const gcmf_mesh* mesh) {
    u32 src = mesh->flags & GCMF_MESH_OWN_SRC ? mesh->blend & 15 : 4;
    u32 dst = mesh->flags & GCMF_MESH_OWN_DST ? (mesh->blend >> 4) & 15 : 5;
    if (qedisp.blend_forced) {
        src = qedisp.forced_src;
        dst = qedisp.forced_dst;
    }
    if (src == qedisp.blend_src && dst == qedisp.blend_dst) return;
    GXSetBlendMode(1, src, dst);
    qedisp.blend_src = src;
    qedisp.blend_dst = dst;
}

} // namespace

s32 qedisp_setup_material(gcmf_mesh* mesh, gcmf_texture* descriptors) {
    if (!(mesh->flags & GCMF_MESH_PRELIT)) {
        lighting_colours(mesh);
    } else {
        prelit_colour(mesh);
    }
    texture(mesh, descriptors);
    blending(mesh);
    return 1;
}
