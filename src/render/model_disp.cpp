// The display state, its setters and the eight draw calls.
#include "render/model_disp.h"

#include "core/disc/file.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/qeload.h"
#include "render/world_draw.h"
#include "world/view_frustum.h"

#include <cmath>
#include <cstddef>
#include <cstring>

// The live state. Colour, ambient, cull flip and the hooks also go to the library as soon as they
// are set, while alpha, depth mode, fog and forced blending wait here until apply_state runs for a
// direct draw. Queued draws copy from here, so a setting made only in the library would not reach
// them.
model_disp_state model_disp;
f32 model_disp_cull_scale = 1.0f;
u8 model_disp_tex_mtx_enabled;
vec3 model_disp_light_dir;

namespace {

// Rounded up to a multiple of 16: a size of 200 would become 208.
constexpr u32 ENTRY_BYTES = (sizeof(model_draw_entry) + 15) & ~15u;

// The heap that was current in model_disp_init, kept for model_disp_shutdown; -1 until then.
s32 model_heap = -1;
// The display module's file records: the loader's and a spare one.
file_handle model_files[2];

// --- Loader hooks through the file layer and the current heap -----------------------

void* file_record(const char*) {
    // Every name gets the same record, so these hooks can serve one open file at a time.
    return &model_files[0];
}
s32 file_open_hook(const char* name, void* record) {
    return file_open(name, static_cast<file_handle*>(record));
}
s32 file_length_hook(void* record) {
    return file_length(static_cast<file_handle*>(record));
}
s32 file_read_hook(void* record, void* buffer, s32 length, s32 offset) {
    return file_read(static_cast<file_handle*>(record), buffer, length, offset);
}
s32 file_close_hook(void* record) {
    return file_close(static_cast<file_handle*>(record));
}
void file_after_close(void*) {}

constexpr qe_file_hooks display_file_hooks = {file_record,    file_open_hook,  file_length_hook,
                                              file_read_hook, file_close_hook, file_after_close};

void* alloc_current(u32 size) {
    return OSAllocFromHeap(OSGetCurrentHeap(), size);
}
// Frees to whichever heap is current now, so the caller must have the heap current that the block
// came from.
void free_current(void* block) {
    OSFreeToHeap(OSGetCurrentHeap(), block);
}

// --- Drawing ---------------------------------------------------------------------

void apply_fog(u8 enable, u8 type, const u8 colour[4], f32 start, f32 end) {
    if (enable) {
        // Packs red into the lowest byte: 10, 20, 30, ff in hex becomes 0xff302010.
        GXSetFogColor(u32(colour[0]) | u32(colour[1]) << 8 | u32(colour[2]) << 16 |
                      u32(colour[3]) << 24);
        GXSetFog(type, start, end);
    } else {
        GXDisableFog();
    }
}

// Hands over the settings whose setters only store them. Each direct draw needs this before its
// library call.
void apply_state() {
    qedisp_set_alpha(model_disp.alpha);
    qedisp_force_blend(model_disp.blend_forced, model_disp.blend_src, model_disp.blend_dst);
    GXSetZMode(model_disp.z_enable, model_disp.z_func, model_disp.z_update);
    // With a mesh hook installed, the fog is left as it stands.
    if (!model_disp.mesh_hook) {
        apply_fog(model_disp.fog_enable, model_disp.fog_type, model_disp.fog_colour,
                  model_disp.fog_start, model_disp.fog_end);
    }
}

void end_draw() {
    model_disp.alpha = 1.0f;
    model_disp_cull_scale = 1.0f;
}

// Reads the cull scale, so it has to run before end_draw puts that back to 1.0.
bool visible(gcmf_model* model) {
    const auto* centre = reinterpret_cast<const vec3*>(model->centre);
    return view_sphere_visible(centre, reinterpret_cast<const view_box*>(model->box), model->radius,
                               model_disp_cull_scale) != 0;
}

// Puts the library back to the live block after a replay.
void restore_library(bool entry_had_tex_mtx) {
    qedisp_set_mesh_hook(model_disp.mesh_hook);
    qedisp_set_material_hook(model_disp.material_hook);
    const f32* c = model_disp.colour;
    qedisp_set_material_rgba(c[0], c[1], c[2], c[3]);
    const f32* a = model_disp.ambient;
    qedisp_set_ambient(a[0], a[1], a[2], a[3]);
    qedisp_set_cull_flip(model_disp.cull_flip);
    qedisp_force_blend(model_disp.blend_forced, model_disp.blend_src, model_disp.blend_dst);
    GXSetZMode(model_disp.z_enable, model_disp.z_func, model_disp.z_update);
    // The same condition under which replay touched texture matrix 0: the entry had its own, or
    // the live one had to be switched off.
    if (model_disp_tex_mtx_enabled || entry_had_tex_mtx) {
        qedisp_set_tex_mtx(0, model_disp_tex_mtx_enabled ? &model_disp.tex_mtx : nullptr);
    }
}

// Draws a queued entry from its own copies, since the live state may have changed many times since
// it was queued. The library is then put back to the live state.
void replay(ot_request* request, void (*draw)(gcmf_model*)) {
    auto* e = reinterpret_cast<model_draw_entry*>(request);
    // Sets matrix A as well as GX matrix 0; replay does not put the earlier matrix A back.
    mtx_a_from_mtx(&e->matrix);
    GXLoadPosMtxImm(&e->matrix, 0);
    GXLoadNrmMtxImm(&e->matrix, 0);
    qedisp_set_alpha(e->alpha);
    qedisp_set_material_rgba(e->colour[0], e->colour[1], e->colour[2], e->colour[3]);
    qedisp_set_ambient(e->ambient[0], e->ambient[1], e->ambient[2], e->ambient[3]);
    GXSetZMode(e->z_enable, e->z_func, e->z_update);
    qedisp_set_mesh_hook(e->mesh_hook);
    qedisp_set_material_hook(e->material_hook);
    qedisp_set_cull_flip(e->cull_flip);
    qedisp_force_blend(e->blend_forced, e->blend_src, e->blend_dst);
    if (!e->mesh_hook)
        apply_fog(e->fog_enable, e->fog_type, e->fog_colour, e->fog_start, e->fog_end);
    // The group that was current when the model was queued, not the one current now.
    light_group_set(e->current_light_group);
    if (e->tex_mtx) {
        qedisp_set_tex_mtx(0, e->tex_mtx);
    } else if (model_disp_tex_mtx_enabled) {
        // The entry was queued without a texture matrix, so the live one must not leak into its
        // draw.
        qedisp_set_tex_mtx(0, nullptr);
    }
    draw(e->model);
    restore_library(e->tex_mtx != nullptr);
}

void replay_layer2(ot_request* request) {
    replay(request, qedisp_draw_layer2);
}

void replay_all(ot_request* request) {
    replay(request, qedisp_draw_model_fx);
}

// Queues the model with the key of its bounding-sphere centre; nothing when
// the pool is exhausted.
void queue(gcmf_model* model, ot_draw_fn draw) {
    const ot_request* key = ot_key_of_point(reinterpret_cast<const vec3*>(model->centre));
    auto* e = reinterpret_cast<model_draw_entry*>(ot_alloc(ENTRY_BYTES));
    if (!e) return;
    e->head.set_draw(draw);
    e->model = model;
    // Whatever matrix A holds at this moment is what the model will be drawn with, so it must
    // already be the model's matrix.
    e->matrix = mtx_a;
    e->current_light_group = light_group_current();
    std::memcpy(e->colour, model_disp.colour, sizeof e->colour);
    std::memcpy(e->ambient, model_disp.ambient, sizeof e->ambient);
    e->alpha = model_disp.alpha;
    e->z_enable = model_disp.z_enable;
    e->z_func = model_disp.z_func;
    e->z_update = model_disp.z_update;
    e->cull_flip = model_disp.cull_flip;
    e->fog_enable = model_disp.fog_enable;
    e->fog_type = model_disp.fog_type;
    std::memcpy(e->fog_colour, model_disp.fog_colour, 4);
    e->fog_start = model_disp.fog_start;
    e->fog_end = model_disp.fog_end;
    e->light_group = model_disp.light_group;
    e->mesh_hook = model_disp.mesh_hook;
    e->material_hook = model_disp.material_hook;
    e->blend_forced = model_disp.blend_forced;
    e->blend_src = model_disp.blend_src;
    e->blend_dst = model_disp.blend_dst;
    // Stays null when the texture matrix is off or the pool has no room for the copy; the entry is
    // still queued and draws without one.
    e->tex_mtx = nullptr;
    if (model_disp_tex_mtx_enabled) {
        auto* copy = reinterpret_cast<mtx*>(ot_alloc(sizeof(mtx)));
        if (copy) {
            *copy = model_disp.tex_mtx;
            e->tex_mtx = copy;
        }
    }
    // Inserted last, once every field that replay reads has been filled in.
    ot_insert(key, &e->head);
}

// Chooses between drawing now and sorting. An alpha other than exactly 1.0 makes the whole model
// translucent, so all of it is queued. At 1.0 a model with no second layer is drawn at once;
// otherwise the first layer, if there is one, is drawn now and only the second is queued.
void draw_alpha(gcmf_model* model) {
    if (model_disp.alpha != 1.0f) {
        // This calls end_draw itself, after queue has copied the alpha.
        model_draw_sorted(model);
        return;
    }
    if (model->layer2_count == 0) {
        apply_state();
        qedisp_draw_model_fx(model);
    } else {
        if (model->layer1_count) {
            apply_state();
            qedisp_draw_layer1(model);
        }
        queue(model, replay_layer2);
    }
    end_draw();
}

} // namespace

// --- Life cycle ---------------------------------------------------------------------

void model_disp_init() {
    frame_hook_empty();
    model_heap = OSGetCurrentHeap();
    qedisp_init();
    qeSetFileHooks(&display_file_hooks);
    qeSetAllocHook(alloc_current);
    qeSetFreeHook(free_current);
    qedisp_alloc_matrices(QEDISP_MATRICES, true);
    model_disp_cull_scale = 1.0f;
    // Has to come before the defaults below, because it zeroes colour, ambient, alpha and depth
    // mode. Fog, forced blending and the mesh hook stay at zero and so start switched off.
    std::memset(&model_disp, 0, offsetof(model_disp_state, tex_mtx));
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    model_disp_set_ambient(0.0f, 0.0f, 0.0f, 0.0f);
    model_disp.alpha = 1.0f;
    model_disp.z_enable = 1;
    // GX compare function 3, less-or-equal.
    model_disp.z_func = 3;
    model_disp.z_update = 1;
    qedisp_set_tex_mtx(0, nullptr);
    model_disp_tex_mtx_enabled = 0;
}

void model_disp_shutdown() {
    // Makes the heap from model_disp_init current while the matrices allocated there are freed,
    // then gives the caller its own heap back.
    s32 previous = OSSetCurrentHeap(model_heap);
    qedisp_free_matrices();
    OSSetCurrentHeap(previous);
}

// Overwrites both records without closing them, so no file should still be open through them.
void model_disp_files_reset() {
    for (file_handle& f : model_files) {
        f.kind = FILE_KIND_DISC;
        DVDEmuFileInfoReset(&f.info);
        f.aram_address = 0;
        f.length = 0;
    }
}

// --- Setters ---------------------------------------------------------------------------

void model_disp_set_color(f32 r, f32 g, f32 b, f32 a) {
    model_disp.colour[0] = r;
    model_disp.colour[1] = g;
    model_disp.colour[2] = b;
    model_disp.colour[3] = a;
    // The library gets the colour at once; the stored copy serves queued draws and
    // restore_library.
    qedisp_set_material_rgba(r, g, b, a);
}

void model_disp_set_ambient(f32 r, f32 g, f32 b, f32 a) {
    model_disp.ambient[0] = r;
    model_disp.ambient[1] = g;
    model_disp.ambient[2] = b;
    model_disp.ambient[3] = a;
    qedisp_set_ambient(r, g, b, a);
}

void model_disp_get_ambient(f32* r, f32* g, f32* b, f32* a) {
    *r = model_disp.ambient[0];
    *g = model_disp.ambient[1];
    *b = model_disp.ambient[2];
    *a = model_disp.ambient[3];
}

void model_disp_set_alpha(f32 alpha) {
    model_disp.alpha = alpha;
}

void model_disp_set_zmode(u8 enable, u8 func, u8 update) {
    model_disp.z_enable = enable;
    model_disp.z_func = func;
    model_disp.z_update = update;
}

void model_disp_set_zupdate(u8 update) {
    model_disp.z_update = update;
}

void model_disp_set_cull_flip(u8 flag) {
    model_disp.cull_flip = flag;
    qedisp_set_cull_flip(flag);
}

void model_disp_set_fog(u8 enable) {
    model_disp.fog_enable = enable;
}

void model_disp_set_fog_color(u8 r, u8 g, u8 b) {
    model_disp.fog_colour[0] = r;
    model_disp.fog_colour[1] = g;
    model_disp.fog_colour[2] = b;
}

void model_disp_set_fog_range(u8 type, f32 start, f32 end) {
    model_disp.fog_type = type;
    model_disp.fog_start = start;
    model_disp.fog_end = end;
}

void model_disp_set_light_group(s32 group) {
    model_disp.light_group = group;
}

// Returning the old hook lets a caller install its own for a few draws and then put the earlier
// one back.
model_material_hook model_disp_set_material_hook(model_material_hook hook) {
    model_material_hook previous = model_disp.material_hook;
    model_disp.material_hook = hook;
    qedisp_set_material_hook(hook);
    return previous;
}

void model_disp_set_mesh_hook(qedisp_mesh_hook hook) {
    model_disp.mesh_hook = hook;
    qedisp_set_mesh_hook(hook);
}

// Only stored here; the factors reach the library at the next direct draw, or through a queued
// entry's copy.
void model_disp_set_blend_mode(u8 src, u8 dst) {
    model_disp.blend_forced = 1;
    model_disp.blend_src = src;
    model_disp.blend_dst = dst;
}

// Unlike the setter, this tells the library at once. The stored factors keep their old values,
// which have no effect while the flag is 0.
void model_disp_reset_blend_mode() {
    model_disp.blend_forced = 0;
    qedisp_force_blend(0, 0, 0);
}

// Only slot 0 is kept in the state, so queued draws carry no copy of other slots. A null matrix
// goes to the library but leaves the stored one in place for model_disp_enable_tex_mtx.
void model_disp_set_tex_mtx(u32 slot, const mtx* m) {
    if (slot == 0 && m) model_disp.tex_mtx = *m;
    qedisp_set_tex_mtx(slot, m);
}

// Switches the stored matrix on or off without changing it, and returns the old flag so that a
// caller can restore it.
u8 model_disp_enable_tex_mtx(u8 flag) {
    u8 previous = model_disp_tex_mtx_enabled;
    model_disp_tex_mtx_enabled = flag;
    qedisp_set_tex_mtx(0, flag ? &model_disp.tex_mtx : nullptr);
    return previous;
}

void model_disp_set_cull_scale(f32 scale) {
    model_disp_cull_scale = scale;
}

void model_disp_set_vec3(f32 r, f32 g, f32 b) {
    qedisp_set_ambient_scale(r, g, b);
}

void model_disp_set_light_dir(const vec3* dir) {
    vec3 d = *dir;
    f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero vector skips the division and is
    // stored as zero.
    if (len > 0.0f) d = {d.x / len, d.y / len, d.z / len};
    model_disp_light_dir = d;
}

// --- Draw calls ----------------------------------------------------------------------

void model_draw(gcmf_model* model) {
    apply_state();
    qedisp_draw_model_fx(model);
    end_draw();
}

void model_draw_culled(gcmf_model* model) {
    if (visible(model)) {
        apply_state();
        qedisp_draw_model_fx(model);
    }
    end_draw();
}

void model_draw_alpha(gcmf_model* model) {
    draw_alpha(model);
}

// model_draw_alpha with a visibility test in front. The culled path has to end the draw itself;
// the other path does so inside draw_alpha.
void model_draw_scaled(gcmf_model* model) {
    if (!visible(model)) {
        end_draw();
        return;
    }
    draw_alpha(model);
}

void model_draw_sorted(gcmf_model* model) {
    queue(model, replay_all);
    end_draw();
}

// The entry takes its own copy of the alpha, so resetting it straight after queueing does not
// affect the later draw.
void model_draw_sorted_scaled(gcmf_model* model) {
    if (visible(model)) queue(model, replay_all);
    end_draw();
}

// Draws the second layer immediately, with no sorting, so the caller is responsible for the order.
void model_draw_raw_layer2(gcmf_model* model) {
    apply_state();
    qedisp_draw_layer2(model);
    end_draw();
}

void model_draw_raw_layer1(gcmf_model* model) {
    apply_state();
    qedisp_draw_layer1(model);
    end_draw();
}

// "abc" and "abd" give 2, "ab" and "abc" give 2, and "ab" twice gives 3 because the terminator
// counts.
u32 str_match_len(const char* a, const char* b) {
    u32 n = 0;
    while (a[n] == b[n]) {
        ++n;
        // Without this stop, equal strings would be read past their ends.
        if (a[n - 1] == '\0') break;
    }
    return n;
}
