// The model display library's state, its setters, the matrix pool and the
// three passes over a model's meshes.
#include "render/qedisp.h"

#include "core/os/frame_clock.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "platform/gs/dma/dma_codes.h"
#include "render/gs_packet.h"
#include "render/gs_record.h"
#include "render/gs_texture.h"
#include "render/gs_vu1_program.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/qeload.h"

#include <cstring>

// Shared by the setters, the matrix pool and the passes. A pass puts alpha back to 1 when it ends,
// while the hooks, the material colour and the forced blend stay until they are set again.
qedisp_lib_state qedisp;

namespace {

// In a list of matrix ids, this value leaves the slot with whatever matrix was loaded before.
constexpr u8 NO_MATRIX = 255;
constexpr u32 MATRIX_SLOTS = 8;

// Effective models carry one extra header between mesh_offset and the first mesh, which has to be
// stepped over.
gcmf_mesh* first_mesh(gcmf_model* model) {
    u8* at = reinterpret_cast<u8*>(model) + model->mesh_offset;
    if (gcmf_is_effective(model->flags)) at += sizeof(gcmf_effective_header);
    return reinterpret_cast<gcmf_mesh*>(at);
}

// The default matrices start right behind the last texture descriptor, so texture_count decides
// where they are found.
mtx* default_matrices(gcmf_model* model) {
    return reinterpret_cast<mtx*>(model->textures() + model->texture_count);
}

// Stops the program before a loop over the model's matrices can run past the pool. A pool larger
// than the model needs is fine: 5 matrices in a pool of 8 pass.
void check_pool(const gcmf_model* model) {
    if (!qedisp.matrix_table || model->matrix_count > qedisp.matrix_count) {
        OSPanic("qedisp", __LINE__,
                "a model of %u matrices drawn with a matrix pool of %u (none set up?)\n",
                model->matrix_count, qedisp.matrix_count);
    }
}

// The model's matrices under the current matrix, for the multi-matrix
// slots; a matrix not yet named uses the model's default one.
void build_matrix_products(gcmf_model* model) {
    check_pool(model);
    mtx* defaults = default_matrices(model);
    for (u32 i = 0; i < model->matrix_count; ++i) {
        const mtx* m = qedisp.matrix_table[i] ? qedisp.matrix_table[i].get() : &defaults[i];
        mtx_mul(&mtx_a, m, &qedisp.matrix_buffer[i]);
    }
}

void load_slot_matrices(const u8 ids[MATRIX_SLOTS]) {
    // Slots count from 1 while ids counts from 0. Slot 1 loads matrix index 3 and slot 8 loads
    // index 24, which leaves index 0 for the ordinary current matrix.
    for (u32 slot = 1; slot <= MATRIX_SLOTS; ++slot) {
        u8 id = ids[slot - 1];
        if (id == NO_MATRIX) continue;
        GXLoadPosMtxImm(&qedisp.matrix_buffer[id], 3 * slot);
        GXLoadNrmMtxImm(&qedisp.matrix_buffer[id], 3 * slot);
    }
}

void call_lists(const gcmf_mesh* mesh, u8* list) {
    // A double-sided mesh draws its lists with cull mode 0; otherwise the first list uses mode 1
    // and the second mode 2.
    bool both = (mesh->flags & GCMF_MESH_DOUBLE_SIDED) != 0;
    for (u32 l = 0; l < 2; ++l) {
        if (!(mesh->list_mask & (1u << l))) continue;
        GXSetCullMode(both ? 0 : l + 1);
        GsCallRecordedPacket(list);
        // The address moves only past lists that are present, because a missing one takes no room.
        // With list_mask 2, the second list starts right at the given address.
        list += mesh->list_size[l];
    }
}

// The back end's generator kind for a layer's coordinate source.
u32 layer_texgen_kind(const material_layer& l) {
    switch (l.source) {
    case 0: return 5; // position through the matrix
    case 1: return 2; // normal through the matrix, then the post-transform
    default: return 4; // the vertex's coordinate through the matrix
    }
}

// The installed material hook's layers over the mesh just drawn: each
// stage the hook set up is one more pass of the mesh's lists with that
// stage's map and coordinates, added onto the mesh where it lies.
void draw_material_layers(const gcmf_mesh* mesh, u8* lists) {
    // layers_fresh is 1 only for the first mesh to get here after draw_pass sets it; clearing it
    // tells the catch that later meshes belong to the same pass.
    const u32 added = material_layers_catch(qedisp.material_hook, qedisp.layers_fresh);
    qedisp.layers_fresh = 0;
    if (added == 0) return;
    u8 z_enable, z_update;
    u32 z_func;
    GXGetZMode(&z_enable, &z_func, &z_update);
    // The same lists give the same depths again, so the comparison must let equal values through.
    // Depth writes are off because the mesh has already stored its depth.
    GXSetZMode(z_enable, GX_CMP_LEQUAL, 0);
    // Added in the measure of the layer's alpha (the picture's times the
    // mesh's), so that a layer lights the mesh rather than whiting it out.
    GXSetBlendMode(1, 4, 1);
    // Added layers are numbered from 1, so the bound is inclusive; a stage marked unused is passed
    // over without ending the loop.
    for (u32 stage = 1; stage <= added; ++stage) {
        const material_layer& l = material_layers.stages[stage];
        if (!l.used) continue;
        // A generator the back end has no program for with the mesh's
        // attributes (a normal on a mesh without normals) is left out.
        const u32 kind = layer_texgen_kind(l);
        if (!gs_vu1_serves(mesh->attr_mask, kind)) continue;
        GsTexBind(l.map);
        GXSetTevOrder(0, 0, 0);
        GsSetLayerTexGen(kind, l.tex_mtx, l.normalise ? l.post_mtx : 0x7d);
        call_lists(mesh, lists);
    }
    // Puts back the caller's depth mode and the blend that qedisp_begin_model recorded. The cached
    // texture is forgotten because the layers bound their own maps, and the next mesh must not
    // take the old one for still bound.
    GXSetZMode(z_enable, z_func, z_update);
    GXSetBlendMode(1, qedisp.blend_src, qedisp.blend_dst);
    qedisp.cached_texture = QEDISP_NO_TEXTURE;
}

// One plain or multi-matrix mesh; returns the address after it.
u8* draw_mesh(gcmf_model* model, gcmf_mesh* mesh) {
    // The mesh's own ids replace slots loaded for the model or for an earlier mesh; slots it
    // leaves unnamed keep those matrices.
    if (model->flags & GCMF_MULTI_MATRIX) load_slot_matrices(mesh->matrix_ids);
    gx->vtx_attr_mask = mesh->attr_mask;
    u8* list = reinterpret_cast<u8*>(mesh) + sizeof(gcmf_mesh);
    // A zero result from the material step skips the drawing, yet the address below still
    // advances, so the walk over the meshes stays in step.
    if (qedisp_mesh_material(mesh, model->textures())) {
        call_lists(mesh, list);
        if (qedisp.material_hook) draw_material_layers(mesh, list);
    }
    // Cleared so that the coordinate generator of this mesh or its layers does not carry over to
    // the next one.
    gx->texgen_kind = 0;
    return reinterpret_cast<u8*>(mesh) + gcmf_mesh_size(mesh);
}

// The separator between meshes: the next mesh's state waits for this one.
void mesh_separator() {
    gs_pkt_flush_then(VIF_NOP);
}

u8* draw_plain_meshes(gcmf_model* model, u8* at, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        at = draw_mesh(model, reinterpret_cast<gcmf_mesh*>(at));
        mesh_separator();
    }
    return at;
}

// Plain meshes vary in size, so the second layer can only be found by walking over each mesh of
// the first.
u8* skip_plain_meshes(u8* at, u32 count) {
    for (u32 i = 0; i < count; ++i)
        at += gcmf_mesh_size(reinterpret_cast<gcmf_mesh*>(at));
    return at;
}

// The values are bits: BOTH is LAYER1 | LAYER2, and draw_pass tests each bit separately.
enum pass { LAYER1 = 1, LAYER2 = 2, BOTH = 3 };

void draw_pass(gcmf_model* model, u32 which) {
    model->vertex_buffer_select = frame_parity & 1;
    if (model->flags & GCMF_MULTI_MATRIX) {
        // The products must be built first, since the slots are loaded from them. They are rebuilt
        // in every pass, so the matrix current at the time of the call counts.
        build_matrix_products(model);
        load_slot_matrices(model->matrix_ids);
    }
    if ((model->flags & GCMF_SKINNED) && !(model->flags & GCMF_NO_SKIN_PASS)) qedisp_skin(model);
    // With a mesh hook installed, the model's alpha, blend and texture-cache setup is not done
    // here.
    if (!qedisp.mesh_hook) qedisp_begin_model(model);
    qedisp.layers_fresh = 1;

    // force_opaque makes the second layer run with translucent_pass at 0, as the first layer does.
    u8 layer2_pass = gx->force_opaque ? 0 : 1;
    if (gcmf_is_effective(model->flags)) {
        if (which & LAYER1) {
            gx->translucent_pass = 0;
            qedisp_draw_effective(model, 0, model->layer1_count);
        }
        if (which & LAYER2) {
            gx->translucent_pass = layer2_pass;
            qedisp_draw_effective(model, model->layer1_count, model->layer2_count);
        }
    } else {
        u8* at = reinterpret_cast<u8*>(first_mesh(model));
        if (which & LAYER1) {
            gx->translucent_pass = 0;
            at = draw_plain_meshes(model, at, model->layer1_count);
        } else {
            at = skip_plain_meshes(at, model->layer1_count);
        }
        if (which & LAYER2) {
            gx->translucent_pass = layer2_pass;
            draw_plain_meshes(model, at, model->layer2_count);
        }
    }

    // force_opaque and alpha last for one pass. A model drawn with separate calls for its two
    // layers needs them set before each call.
    gx->force_opaque = 0;
    // Multi-matrix meshes may leave another matrix selected; models without slots rely on index 0.
    if (model->flags & GCMF_MULTI_MATRIX) GXSetCurrentMtx(0);
    qedisp.alpha = 1.0f;
    GXSetVtxAttrFmt(0, GX_VA_NRM, 0, GX_F32, 0);
}

} // namespace

void qedisp_draw_layer1(gcmf_model* model) {
    draw_pass(model, LAYER1);
}

void qedisp_draw_layer2(gcmf_model* model) {
    draw_pass(model, LAYER2);
}

void qedisp_draw_model_fx(gcmf_model* model) {
    // One pass for both layers also builds the matrix products and skins the model once, where two
    // separate calls would do so twice.
    draw_pass(model, BOTH);
}

void qedisp_begin_model(gcmf_model* model) {
    GXLoadTexMtxImm(qedisp.tex_mtx_on[0] ? &qedisp.tex_mtx[0] : &qedisp.default_tex_mtx,
                    QEDISP_TEXMTX_MODEL);
    const gcmf_mesh* mesh = first_mesh(model);
    u32 mesh_count = u32(model->layer1_count) + model->layer2_count;
    // The first mesh's alpha stands for the whole model. The mesh pointer is read only when the
    // model has meshes; without any, 255 is used.
    u8 alpha = mesh_count ? mesh->alpha : 255;
    f32 word = f32(alpha) * qedisp.alpha;
    // The fraction is dropped, so 255 * 0.5 = 127.5 is sent as 127. A negative product becomes 0,
    // as converting it to an unsigned number would be undefined.
    GsSetModelAlpha(word > 0.0f ? u32(word) : 0u);
    u32 src = 4, dst = 5;
    // The blend byte holds the source factor in its low four bits and the destination in its high
    // four: 0x14 gives source 4 and destination 1 when the mesh sets both flags. A forced blend
    // overrides either.
    if (mesh_count && (mesh->flags & GCMF_MESH_OWN_SRC)) src = mesh->blend & 15;
    if (mesh_count && (mesh->flags & GCMF_MESH_OWN_DST)) dst = (mesh->blend >> 4) & 15;
    if (qedisp.blend_forced) {
        src = qedisp.forced_src;
        dst = qedisp.forced_dst;
    }
    GXSetBlendMode(1, src, dst);
    // Kept so that draw_material_layers can return to this blend after its additive passes.
    qedisp.blend_src = src;
    qedisp.blend_dst = dst;
    qedisp.cached_texture = QEDISP_NO_TEXTURE;
    qedisp.env_built[0] = qedisp.env_built[1] = 0;
    qedisp.eye_dir = {0, 0, -1};
}

s32 qedisp_mesh_material(gcmf_mesh* mesh, gcmf_texture* descriptors) {
    // The hook replaces the standard material setup entirely, and its result decides whether
    // draw_mesh draws the lists.
    if (qedisp.mesh_hook) return qedisp.mesh_hook(mesh, descriptors);
    return qedisp_setup_material(mesh, descriptors);
}

// --- State -------------------------------------------------------------------------

void qedisp_init() {
    qedisp.alpha = 1.0f;
    qedisp.alpha_flag = 0;
    for (f32& c : qedisp.material)
        c = 1.0f;
    for (f32& c : qedisp.ambient)
        c = 0.0f;
    qedisp.mesh_hook = nullptr;
    qedisp.tex_hook = nullptr;
    qedisp.material_hook = nullptr;
    material_layers_reset();
    qedisp.blend_forced = 0;
    qedisp.cull_flip = 0;
    for (f32& c : qedisp.ambient_scale)
        c = 1.0f;
    for (u8& on : qedisp.tex_mtx_on)
        on = 0;
    mtx_identity(&qedisp.default_tex_mtx);
    qedisp.default_tex_mtx[3][2] = 1.0f;
    GXLoadTexMtxImm(&qedisp.default_tex_mtx, QEDISP_TEXMTX_DEFAULT);
    qedisp.eye_dir = {0, 0, -1};
    GXSetBlendMode(0, 1, 0);
    GsSetColorReg(0, 0);
    qedisp.cached_texture = QEDISP_NO_TEXTURE;
    // -1 differs from the starting material and ambient values, so the record of sent colours
    // matches neither of them yet.
    for (f32& c : qedisp.sent_material)
        c = -1.0f;
    for (f32& c : qedisp.sent_ambient)
        c = -1.0f;
    // Forgets the pool without freeing it; a heap pool must go through qedisp_free_matrices before
    // another init.
    qedisp.matrix_table = nullptr;
    qedisp.matrix_buffer = nullptr;
    qedisp.matrix_count = 0;
    qedisp.matrices_from_heap = 0;
    qeSetDefaultMemHooks();
    qeSetDefaultFileHooks();
}

void qedisp_set_alpha(f32 alpha) {
    qedisp.alpha = alpha;
    qedisp.alpha_flag = alpha != 1.0f ? 1 : 0;
}

void qedisp_set_material_rgba(f32 r, f32 g, f32 b, f32 a) {
    qedisp.material[0] = r;
    qedisp.material[1] = g;
    qedisp.material[2] = b;
    qedisp.material[3] = a;
}

void qedisp_set_ambient(f32 r, f32 g, f32 b, f32 a) {
    // Stored in units where 128 stands for 1.0, so 0.5 becomes 64. The scale set by
    // qedisp_set_ambient_scale is kept apart and not multiplied in here.
    qedisp.ambient[0] = r * 128.0f;
    qedisp.ambient[1] = g * 128.0f;
    qedisp.ambient[2] = b * 128.0f;
    qedisp.ambient[3] = a * 128.0f;
}

void qedisp_set_ambient_scale(f32 r, f32 g, f32 b) {
    qedisp.ambient_scale[0] = r;
    qedisp.ambient_scale[1] = g;
    qedisp.ambient_scale[2] = b;
}

void qedisp_set_cull_flip(u8 flag) {
    qedisp.cull_flip = flag ? 3 : 0;
}

void qedisp_force_blend(u8 forced, u8 src, u8 dst) {
    qedisp.blend_forced = forced ? 1 : 0;
    // The factors are stored even when forcing is turned off, but qedisp_begin_model reads them
    // only while blend_forced is set.
    qedisp.forced_src = src;
    qedisp.forced_dst = dst;
}

void qedisp_set_material_hook(material_hook_fn hook) {
    qedisp.material_hook = hook;
}

qedisp_mesh_hook qedisp_set_mesh_hook(qedisp_mesh_hook hook) {
    // Handing back the old hook lets a caller install its own for a few draws and then restore the
    // former one.
    qedisp_mesh_hook previous = qedisp.mesh_hook;
    qedisp.mesh_hook = hook;
    return previous;
}

qedisp_tex_hook qedisp_swap_mode(qedisp_tex_hook hook) {
    qedisp_tex_hook previous = qedisp.tex_hook;
    qedisp.tex_hook = hook;
    return previous;
}

void qedisp_set_tex_mtx(u32 slot, const mtx* m) {
    if (slot >= QEDISP_TEX_SLOTS) return;
    // The matrix is copied, so the caller's may change afterwards. A null pointer switches the
    // slot off and leaves its old contents unused.
    if (m) qedisp.tex_mtx[slot] = *m;
    qedisp.tex_mtx_on[slot] = m ? 1 : 0;
}

// --- Matrix pool ---------------------------------------------------------------------

ptr32<mtx>* qedisp_alloc_matrices(u32 count, bool from_arena) {
    if (from_arena) {
        qedisp.matrix_buffer = static_cast<mtx*>(OSAllocFromArenaHi(count * sizeof(mtx), 32));
        qedisp.matrix_table =
            static_cast<ptr32<mtx>*>(OSAllocFromArenaHi(count * sizeof(ptr32<mtx>), 32));
        qedisp.matrices_from_heap = 0;
        // Null entries make build_matrix_products fall back to the model's default matrices until
        // a caller names others.
        std::memset(static_cast<void*>(qedisp.matrix_table), 0, count * sizeof(ptr32<mtx>));
    } else {
        qedisp.matrix_buffer = static_cast<mtx*>(qeCallAlloc(count * sizeof(mtx)));
        qedisp.matrix_table = static_cast<ptr32<mtx>*>(qeCallAlloc(count * sizeof(ptr32<mtx>)));
        if (!qedisp.matrix_buffer || !qedisp.matrix_table) {
            OSPanic("qedisp", __LINE__, "no memory for a pool of %u matrices\n", count);
        }
        qedisp.matrices_from_heap = 1;
        // A heap table starts out pointing at the buffer's own matrices, so its entries are not
        // null and the fallback to the model's defaults does not apply to them.
        for (u32 i = 0; i < count; ++i)
            qedisp.matrix_table[i] = &qedisp.matrix_buffer[i];
    }
    qedisp.matrix_count = count;
    return qedisp.matrix_table;
}

void qedisp_free_matrices() {
    // Arena memory does not belong to the heap and must not reach qeCallFree; such a pool is only
    // forgotten.
    if (qedisp.matrices_from_heap) {
        qeCallFree(qedisp.matrix_buffer);
        qeCallFree(qedisp.matrix_table);
    }
    qedisp.matrix_buffer = nullptr;
    qedisp.matrix_table = nullptr;
    // With the count at 0 and no table, check_pool stops any later multi-matrix draw until a new
    // pool is set up.
    qedisp.matrix_count = 0;
    qedisp.matrices_from_heap = 0;
}

void qedisp_set_model_matrices(gcmf_model* model, mtx* array) {
    // The table keeps pointers into the array, not copies, so the array must stay alive while
    // models are drawn with it.
    check_pool(model);
    for (u32 i = 0; i < model->matrix_count; ++i)
        qedisp.matrix_table[i] = &array[i];
}

mtx* qedisp_use_model_matrices(gcmf_model* model, mtx** dest) {
    mtx* defaults = default_matrices(model);
    // Without dest, the pool's table points at the model's own matrices, so a write through it
    // changes the model. With dest, the defaults are copied out and the pool is neither touched
    // nor needed; dest must then hold matrix_count valid pointers.
    if (!dest) {
        check_pool(model);
        for (u32 i = 0; i < model->matrix_count; ++i)
            qedisp.matrix_table[i] = &defaults[i];
    } else {
        for (u32 i = 0; i < model->matrix_count; ++i)
            *dest[i] = defaults[i];
    }
    return defaults;
}

// --- Mesh and texture edits ----------------------------------------------------------

void qedisp_set_mesh_flags(gcmf_model* model, u32 bits, s32 group) {
    bool effective = gcmf_is_effective(model->flags);
    u8* at = reinterpret_cast<u8*>(first_mesh(model));
    for (u32 i = 0; i < u32(model->layer1_count) + model->layer2_count; ++i) {
        auto* mesh = reinterpret_cast<gcmf_mesh*>(at);
        // A group of -1 matches each mesh; other values are compared as a byte. Bits are only
        // added, never cleared.
        if (group == -1 || mesh->group == u8(group)) mesh->flags |= bits;
        // Effective meshes have their headers side by side, while a plain mesh is followed by its
        // lists, which the step must cover.
        at += effective ? sizeof(gcmf_mesh) : gcmf_mesh_size(mesh);
    }
}

bool qedisp_model_set_mesh_texture(gcmf_model* model, u32 texture_number, const void* image,
                                   const tpl_entry& shape) {
    // A level count of 0 is treated as 1.
    const u32 levels = shape.levels > 1 ? shape.levels : 1u;
    const bool empty = (shape.format & TPL_FORMAT_EMPTY) != 0;
    bool all = true;
    gcmf_texture* desc = model->textures();
    for (u32 i = 0; i < model->texture_count; ++i) {
        if (desc[i].texture_number != texture_number || !desc[i].texobj) continue;
        if (empty || !gs_tex_obj_accepts(desc[i].texobj, shape.width, shape.height,
                                         shape.format & TPL_FORMAT_MASK, levels)) {
            // One refused descriptor does not end the loop: the others with this number still get
            // the image, and the result is false. If no descriptor matches, the result is true.
            all = false;
            continue;
        }
        GsTexObjReplaceImage(desc[i].texobj, image);
    }
    return all;
}

void qedisp_model_reset_mesh_texture(gcmf_model* model, u32 texture_number) {
    gcmf_texture* desc = model->textures();
    for (u32 i = 0; i < model->texture_count; ++i) {
        if (desc[i].texture_number != texture_number || !desc[i].texobj) continue;
        // Goes back to the image the descriptor itself names, so no shape check is made here.
        GsTexObjReplaceImage(desc[i].texobj, desc[i].image.get());
    }
}

void qedisp_set_texture_nibbles(gcmf_model* model, u32 texture_number, u32 s, u32 t) {
    gcmf_texture* desc = model->textures();
    for (u32 i = 0; i < model->texture_count; ++i) {
        if (desc[i].texture_number != texture_number) continue;
        desc[i].coord_nibbles = (desc[i].coord_nibbles & 0xff) | (s & 15) | (t & 15) << 4;
    }
}
