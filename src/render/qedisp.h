// The model display library: draws one loaded GCMF model at a time with the
// current matrix. It loads the model's matrices, sets up each mesh's
// material (colour, lighting colours, texture, texture-coordinate kind,
// blending, culling) and hands the mesh's display lists to the drawing back
// end. Plain models carry ready-made display lists; multi-matrix models name
// up to eight of their matrices per mesh; effective models keep their
// vertices in two vertex buffers inside the model, may be deformed by a
// weighted-matrix skinning pass, and get their vertex packets built at
// their first draw.
#pragma once
#include "core/math/math_types.h"
#include "platform/ee/ptr32.h"
#include "platform/types.h"
#include "render/material_layers.h"
#include "render/qeload_format.h"

// Per-mesh material hook: replaces the library's material set-up; a result
// of 0 skips the mesh.
typedef s32 (*qedisp_mesh_hook)(gcmf_mesh* mesh, gcmf_texture* descriptors);
// Runs after the texture set-up of every mesh.
typedef void (*qedisp_tex_hook)(gcmf_mesh* mesh, gcmf_texture* descriptors);

constexpr u32 QEDISP_MATRICES = 128;
constexpr u32 QEDISP_TEX_SLOTS = 4;
constexpr u16 QEDISP_NO_TEXTURE = 0xffff;

// Texture matrix ids the material set-up uses.
enum : u32 {
    QEDISP_TEXMTX_DEFAULT = 33,
    QEDISP_TEXMTX_MODEL = 36,
    QEDISP_TEXMTX_ENV = 30,
    QEDISP_TEXMTX_IDENTITY = 60,
    QEDISP_POSTMTX_ENV = 64,
    QEDISP_POSTMTX_IDENTITY = 125,
};

// The texture-generation kind of an environment-mapped mesh.
constexpr u32 QEDISP_TEXGEN_ENVIRONMENT = 2;

// Descriptor flags read by the material set-up.
enum : u32 {
    GCMF_TEX_ENVIRONMENT = 0x1,
    GCMF_TEX_REBIND = 0x10000,
    GCMF_TEX_FROM_COORD0 = 0x20000,
};

enum : u32 {
    GCMF_MESH_OWN_SRC = 0x20,
    GCMF_MESH_OWN_DST = 0x40,
};

struct qedisp_lib_state {
    f32 alpha;
    u8 alpha_flag; // 1 when alpha is not exactly 1.0
    f32 material[4];
    f32 ambient[4]; // times 128
    f32 ambient_scale[3];
    u8 cull_flip; // 0 or 3
    qedisp_mesh_hook mesh_hook;
    qedisp_tex_hook tex_hook;
    // While set, every mesh blends with these factors instead of its own
    // (glows and halos drawn additively with ordinary models).
    u8 blend_forced;
    u8 forced_src;
    u8 forced_dst;
    mtx tex_mtx[QEDISP_TEX_SLOTS];
    u8 tex_mtx_on[QEDISP_TEX_SLOTS];
    mtx default_tex_mtx;
    // The matrix pool: one pointer per model matrix, and their products
    // with the current matrix.
    ptr32<mtx>* matrix_table;
    mtx* matrix_buffer;
    u32 matrix_count;
    u8 matrices_from_heap;
    vec3 eye_dir;
    // Per-model caches, reset by qedisp_begin_model.
    u16 cached_texture;
    u32 blend_src;
    u32 blend_dst;
    u8 env_built[2];
    // The lighting colours last sent (0..255 units).
    f32 sent_material[4];
    f32 sent_ambient[4];
    // The material hook of the following draws (material_layers.h) and
    // whether the next mesh is the first of its model: its hook sets the
    // layers up afresh.
    material_hook_fn material_hook;
    u8 layers_fresh;
};
extern qedisp_lib_state qedisp;

void qedisp_init();

// The three passes. Each draws with the current matrix loaded as position
// and normal matrix 0, and ends with force-opaque cleared, the display alpha
// at 1.0 and the normal format back to three floats.
void qedisp_draw_layer1(gcmf_model* model);
void qedisp_draw_layer2(gcmf_model* model);
void qedisp_draw_model_fx(gcmf_model* model);

void qedisp_set_alpha(f32 alpha);
// Light colours 0-2 times the material, the ambient times the material and
// the lit alpha, into the light block when they changed (colour units).
void qedisp_send_lighting(const f32 material[4], const f32 ambient[4]);
void qedisp_set_material_rgba(f32 r, f32 g, f32 b, f32 a);
void qedisp_set_ambient(f32 r, f32 g, f32 b, f32 a);
void qedisp_set_ambient_scale(f32 r, f32 g, f32 b);
void qedisp_set_cull_flip(u8 flag);
// Blend factors for every mesh of the following draws (forced 0: each mesh's
// own again).
void qedisp_force_blend(u8 forced, u8 src, u8 dst);
qedisp_mesh_hook qedisp_set_mesh_hook(qedisp_mesh_hook hook);
// The hook that adds texture layers to every mesh of the following draws;
// null: none.
void qedisp_set_material_hook(material_hook_fn hook);
qedisp_tex_hook qedisp_swap_mode(qedisp_tex_hook hook);
// Slot 0 is the model texture matrix (loaded as texture matrix 36 at each
// model); null disables the slot.
void qedisp_set_tex_mtx(u32 slot, const mtx* m);

// The matrix pool: from the top of the arena, or from the allocation hook.
ptr32<mtx>* qedisp_alloc_matrices(u32 count, bool from_arena);
void qedisp_free_matrices();
// Points the pool's entries at the model's matrix count of consecutive
// matrices of array.
void qedisp_set_model_matrices(gcmf_model* model, mtx* array);
// Null: points the pool at the model's default matrices; else copies them to
// the matrices the pointers name. Returns the default matrices.
mtx* qedisp_use_model_matrices(gcmf_model* model, mtx** dest);
// Names that other parts of the game use for the two.
inline void qedisp_set_mesh_matrices(gcmf_model* model, mtx* array) {
    qedisp_set_model_matrices(model, array);
}
inline void qedisp_set_mesh_color(gcmf_model* model, mtx* array) {
    qedisp_set_model_matrices(model, array);
}
inline mtx* qedisp_copy_rest_matrices(gcmf_model* model, mtx** dest) {
    return qedisp_use_model_matrices(model, dest);
}
inline mtx* qedisp_set_mesh_tex(gcmf_model* model, mtx** dest) {
    return qedisp_use_model_matrices(model, dest);
}

// Effective-model getters: a warning and null for other models.
void* qedisp_get_skin(gcmf_model* model);
gcmf_effective_header* qedisp_get_effective_header(gcmf_model* model);
// The skin table of a skinned model (one s16 per matrix: a parent or a
// linked joint, negative for none) into out, with every entry that names no
// other joint of the model (outside 0..N-1, or the joint itself) read as -1.
// The loader made sure the table is there. False, and out untouched, for
// other models.
bool qedisp_get_skin_table(gcmf_model* model, s16* out);
u8* qedisp_get_vertex_buffer(gcmf_model* model);
u8* qedisp_get_vertex_buffer_other(gcmf_model* model);

// ORs bits into the flags of every mesh of the group (-1: every mesh).
void qedisp_set_mesh_flags(gcmf_model* model, u32 bits, s32 group);
// Every descriptor with the texture number shows `image` (palette first)
// in place of its own, where `shape` (the image's TPL entry) has its own
// texture's size, format and levels; one that differs keeps its own image,
// since the upload would read the new one as large as the old. False when
// any descriptor kept its own.
bool qedisp_model_set_mesh_texture(gcmf_model* model, u32 texture_number, const void* image,
                                   const tpl_entry& shape);
// Every descriptor with the texture number shows its own image again.
void qedisp_model_reset_mesh_texture(gcmf_model* model, u32 texture_number);
void qedisp_set_texture_nibbles(gcmf_model* model, u32 texture_number, u32 s, u32 t);

// --- Inside the library ----------------------------------------------------------

void qedisp_begin_model(gcmf_model* model);
// 0 when the hook skipped the mesh.
s32 qedisp_setup_material(gcmf_mesh* mesh, gcmf_texture* descriptors);
s32 qedisp_mesh_material(gcmf_mesh* mesh, gcmf_texture* descriptors);
// The effective model's meshes of one pass: first, count.
void qedisp_draw_effective(gcmf_model* model, u32 first, u32 count);
// Bytes of the packet of one strip list under a vertex-attribute mask.
u32 qedisp_packet_size(const u32* strips, u32 words, u32 attr_mask);
// Builds that packet over a vertex buffer into out (qedisp_packet_size
// bytes); returns the bytes written. The packet refers to the buffer's
// records by address, so it must stay where it is.
u32 qedisp_build_packet(u8* out, const u32* strips, u32 words, u32 attr_mask, const u8* buffer);
void qedisp_skin(gcmf_model* model);

// --- Matrix and vector helpers (4 x 4, element [row][column]) -----------------------

void mtx_perspective(mtx* m, f32 fovy, f32 aspect, f32 n, f32 f);
void mtx_frustum(mtx* m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void mtx_ortho(mtx* m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f);
void mtx_look_at(mtx* m, const vec3* eye, const vec3* up, const vec3* target);
void mtx_from_quat(mtx* m, const quat* q);
u8* rgba_copy(u8* dst, const u8* src);
