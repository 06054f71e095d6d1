// Guest apes (see bg_guest.h).
#include "ball/bg_guest.h"

#include "world/loaded_stage.h"
#include "ball/ape.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "render/common_sets.h"
#include "render/draw_sync.h"
#include "render/gs_texture.h"
#include "render/model_disp.h"
#include "render/qedisp.h"
#include "stage/stage_load.h"
#include "stage/stcoli.h"
#include "stage/stcoli_format.h"
#include "world/view_frustum.h"

#include <cstdio>
#include <cstring>

namespace {

// The model pointers start null; bg_guest_init looks them up by name.
bg_guest_prop billiard_props[5] = {
    {"BILL_ERIMAKI0", 1, 0, {0, 0, 0}, {-7791, -16384, -7791}, 0, 1.0f, 0, 0, nullptr},
    {"BILL_CUP", 8, 0, {0.6f, -0.1f, 0.28f}, {0, -32768, 0}, 0, 0.4082f, 0, 1, nullptr},
    {"BILL_ERIMAKI1", 1, 0, {0, 0, 0}, {-7791, -16384, -7791}, 0, 1.0f, 1, 0, nullptr},
    {"BILL_HAT", 3, 0, {0, 0, 0}, {0, 0, 0}, 0, 1.0f, 1, 0, nullptr},
    {"BILL_BIN", 12, 0, {0.37f, 0.73f, -0.7f}, {0, 0, 0}, 0, 0.4082f, 1, 2, nullptr},
};

// Links one visible spot into the draw list. The nodes come from one block that bg_guest_draw
// allocates and frees on each call, with the first two as head and tail sentinels.
struct sort_node {
    const bg_guest_spot* spot;
    f32 key;
    sort_node* prev;
    sort_node* next;
};

// The stage whose picture did not fit a guest's body was named once.
s32 warned_stage = -1;

// Gives null for a missing set, an index past its end or an entry without a model, so callers need
// just one test.
gcmf_model* set_model(gma_model_set* set, u32 index) {
    if (!set || index >= set->count) return nullptr;
    return set->entries.get()[index].model.get();
}

bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

void spot_matrix(const bg_guest_spot& s) {
    mtx_a_rotate_z(s.rot[2]);
    mtx_a_rotate_y(s.rot[1]);
    mtx_a_rotate_x(s.rot[0]);
}

// Draws the guest at one spot with its props.
void draw_full(ape* a, const bg_guest_spot& s) {
    const bg_guest_row* row = bg_guest.row;
    mtx_a_from_translate(s.pos[0], s.pos[1], s.pos[2]);
    spot_matrix(s);
    // Matrix A holds only the spot's place and turn here, without the view, so the facing comes
    // out in world terms.
    quat_from_mtx_a(&a->facing);
    a->position = {s.pos[0], s.pos[1], s.pos[2]};
    a->scale = s.scale * row->scale;
    if (row->bg_type == 30) {
        a->replace_texture = 1;
        gcmf_model* first = set_model(stage_gma, 0);
        const texture_object* picture = nullptr;
        if (first && first->texture_count && first->texobjs.get()) picture = first->texobjs.get();
        // The picture is set again on each draw, because the reset below takes it away afterwards;
        // only the warning is limited to once per stage.
        if (picture && !ape_body_texture_set(a, picture) && warned_stage != stage_loaded_id) {
            // Once per stage: the guest keeps its own picture every frame.
            warned_stage = stage_loaded_id;
            char text[128];
            std::snprintf(text, sizeof text,
                          "st%03d.gma: the first model's texture is not the size and format of "
                          "the guest's body texture; the guest keeps its own",
                          stage_loaded_id);
            UtilWarning("bg_guest.cpp", __LINE__, text);
        }
        // The flag is 1 around setting and resetting the picture but 0 for the draw itself, and it
        // is left at 0.
        a->replace_texture = 0;
        ape_draw(a);
        a->replace_texture = 1;
        ape_body_texture_reset(a);
        a->replace_texture = 0;
    } else {
        a->replace_texture = s.texture;
        ape_draw(a);
    }
    for (s32 p = 0; p < row->prop_count; ++p) {
        const bg_guest_prop& prop = row->props[p];
        if (prop.guest != s.guest || !prop.model) continue;
        // A prop with bit 0 lies at its fixed place while bit 0x80 of the guest's parameter is
        // clear, and goes to the joint once it is set.
        if ((prop.flags & 1) && !(a->rc.param & 0x80)) {
            mtx_a_from_mtx_b();
            mtx_a_translate(83.2045f, -4.70114f, 28.8903f);
            spot_matrix(s);
            mtx_a_rotate_y(-12888);
        } else {
            mtx_a_from_mtx_b();
            mtx_a_translate_v(&a->position);
            mtx_a_mul_quat(&a->facing);
            mtx_a_scale_uniform(a->scale);
            if (mtx* j = ape_get_joint_matrix(a, prop.joint)) mtx_a_mul_right(j);
            // Takes the row's scale out again after the joint has been placed with it. With a row
            // scale of 10 this is 0.1, so the prop's offset and size follow the spot's scale
            // alone. The test avoids dividing by a zero scale.
            mtx_a_scale_uniform(a->scale != 0.0f ? s.scale / a->scale : 1.0f);
            mtx_a_translate(prop.offset[0], prop.offset[1], prop.offset[2]);
            mtx_a_rotate_z(prop.rot[2]);
            mtx_a_rotate_y(prop.rot[1]);
            mtx_a_rotate_x(prop.rot[0]);
            mtx_a_scale_uniform(prop.scale);
            if (prop.flags & 2) {
                // Published after the prop's own scale and with matrix B included; if several
                // props publish in one frame, the last one stays.
                mtx_a_to_mtx(&bg_guest_prop_matrix);
                bg_guest_prop_matrix_valid = 1;
            }
        }
        mtx_load_current();
        model_draw_alpha(prop.model);
    }
}

} // namespace

bg_guest_row bg_guest_rows[2] = {
    {30, 0, 3, 10.0f, 2, 1, 5, billiard_props},
    {27, 8, 8, 1.0f, 3, 1, 0, nullptr},
};
bg_guest_state bg_guest;
mtx bg_guest_prop_matrix;
u8 bg_guest_prop_matrix_valid;
gma_model_set* bg_guest_bg_models;
u8 bg_guest_soccer_clip;
// Model indices in the background set, looked up by guest index modulo 10.
const u8 bg_guest_far_model_table[10] = {16, 17, 18, 19, 20, 21, 22, 23, 22, 24};

void bg_guest_init() {
    const bg_guest_row* row = nullptr;
    for (const bg_guest_row& r : bg_guest_rows)
        if (r.bg_type == bg_type) row = &r;
    // With no row for this background bg_guest.row stays as it was; while it is null, the main,
    // draw and exit functions return at once.
    if (!row) return;
    bg_guest.row = row;
    s32 heap = BackgroundHeap >= 0 ? BackgroundHeap : HEAP_CURRENT;
    u32 bytes = u32(row->count) * u32(sizeof(ape*));
    bg_guest.guests = static_cast<ape**>(heap_alloc_or_panic(heap, bytes, "bg_guest.cpp", 132));
    std::memset(static_cast<void*>(bg_guest.guests), 0, bytes);
    for (s32 i = 0; i < row->count; ++i) {
        ape* a = main_mode == MD_SEL ? ape_create(0, 1, 25)
                                     : ape_create_for_game(0, row->lod, row->extra);
        a->flags |= APE_FLAG_NO_BODY_OFFSET | APE_FLAG_NO_VIEW_TEST;
        // The OR works as an addition because the base has no bits in common with the index: 0 to
        // 2 for type 30, 8 to 15 for type 27.
        ape_rc_set_param(a, RC_GUEST, row->param_base | i);
        ape_rc_exec(a);
        bg_guest.guests[i] = a;
    }
    bg_guest.rate = 1.0f;
    for (s32 p = 0; p < row->prop_count; ++p) {
        bg_guest_prop& prop = row->props[p];
        // The stage's models come first and the background set is the fallback, so that set has to
        // be in place before this call. A prop found in neither keeps a null model and is skipped
        // when drawing.
        prop.model = model_find_by_name(stage_gma, prop.name);
        if (!prop.model) prop.model = model_find_by_name(bg_guest_bg_models, prop.name);
    }
    bg_guest.full_draw_limit = main_mode == MD_SEL ? 5 : 10;
}

void bg_guest_main() {
    // A pause stops only the animation; bg_guest_draw does not ask for it and keeps showing the
    // last pose.
    if (paused() || !bg_guest.row || !bg_guest.guests) return;
    for (s32 i = 0; i < bg_guest.row->count; ++i) {
        ape* a = bg_guest.guests[i];
        if (!a) continue;
        // Copies the cheer flag into bit 0x40 each tick and keeps the other parameter bits. It
        // must come before ape_rc_exec, so that the reaction sees this tick's value.
        a->rc.param = s16((a->rc.param & ~0x40) | ((bg_guest.flags & 1) ? 0x40 : 0));
        ape_rc_exec(a);
        ape_set_motion_rate(a, bg_guest.rate);
        ape_update(a);
    }
}

void bg_guest_exit() {
    if (!bg_guest.row) return;
    for (s32 i = 0; i < bg_guest.row->count; ++i) {
        if (bg_guest.guests) {
            ape_free(bg_guest.guests[i]);
            bg_guest.guests[i] = nullptr;
        }
    }
    // Cleared only after the loop, which needs the row's count. A second call then returns at the
    // top.
    bg_guest.row = nullptr;
    if (bg_guest.guests)
        OSFreeToHeap(BackgroundHeap >= 0 ? BackgroundHeap : OSGetCurrentHeap(), bg_guest.guests);
    bg_guest.guests = nullptr;
}

void bg_guest_draw() {
    const bg_guest_row* row = bg_guest.row;
    if (!row || !bg_guest.guests || !stage_def || !stage_def->guest_places.count) return;
    const bg_guest_spot* spots = stage_def->guest_places.items.get();
    u32 count = stage_def->guest_places.count;
    s32 heap = BackgroundHeap >= 0 ? BackgroundHeap : HEAP_CURRENT;
    auto* nodes = static_cast<sort_node*>(
        heap_alloc_or_panic(heap, (count + 2) * u32(sizeof(sort_node)), "bg_guest.cpp", 259));
    sort_node* head = &nodes[0];
    sort_node* tail = &nodes[1];
    *head = {nullptr, 0, nullptr, tail};
    *tail = {nullptr, 0, head, nullptr};
    mtx_a_push();
    mtx_a_from_mtx_b();
    u32 used = 2;
    for (u32 i = 0; i < count; ++i) {
        const bg_guest_spot& s = spots[i];
        // A guest index the row has no ape for is not drawn.
        if (s.guest < 0 || s.guest >= row->count) continue;
        vec3 p{s.pos[0], s.pos[1], s.pos[2]}, v;
        mtx_a_tf_point(&p, &v);
        // Tested with half the drawn size as the radius, so a guest partly in view is kept.
        if (!view_point_visible_b(&v, 0.5f * s.scale * row->scale)) continue;
        if (row->bg_type == 27 && bg_guest_soccer_clip && s.pos[2] > 10.9f) continue;
        sort_node* n = &nodes[used++];
        n->spot = &s;
        n->key = v.z;
        sort_node* at = head->next;
        // Keeps the list in falling view z. The view looks along -z, so the nearest guest comes
        // first: -5 goes before -20. Equal keys stay in spot order.
        while (at != tail && !(at->key < n->key))
            at = at->next;
        n->next = at;
        n->prev = at->prev;
        at->prev->next = n;
        at->prev = n;
    }
    bg_guest_prop_matrix_valid = 0;
    s32 k = 0;
    for (sort_node* n = head->next; n != tail; n = n->next, ++k) {
        const bg_guest_spot& s = *n->spot;
        ape* a = bg_guest.guests[s.guest];
        if (!a) continue;
        // The list starts with the nearest guests, so those get the full ape. Beyond the limit
        // type 27 falls back to single models, while type 30 draws nothing.
        if (k < bg_guest.full_draw_limit) {
            draw_full(a, s);
        } else if (row->bg_type == 27) {
            gcmf_model* far = set_model(bg_guest_bg_models, bg_guest_far_model_table[s.guest % 10]);
            if (!far) continue;
            mtx_a_from_mtx_b();
            mtx_a_translate(s.pos[0], s.pos[1], s.pos[2]);
            // Adds the root joint's offset, so that the single model still moves with the
            // animation.
            if (mtx* j0 = ape_get_joint_matrix(a, 0))
                mtx_a_translate((*j0)[3][0], (*j0)[3][1], (*j0)[3][2]);
            // Turned by the camera's yaw, to face the viewer.
            mtx_a_rotate_y(ape_draw_camera_yaw);
            mtx_load_current();
            model_draw_alpha(far);
        }
    }
    if (row->bg_type == 27) {
        // The shadows are a second pass over the same nearest guests, after the guests themselves
        // are drawn.
        k = 0;
        for (sort_node* n = head->next; n != tail && k < bg_guest.full_draw_limit;
             n = n->next, ++k) {
            const bg_guest_spot& s = *n->spot;
            if (!(s.guest <= 2 || s.guest == 5 || s.guest == 6)) continue;
            gcmf_model* shadow = set_model(common_gma, 87);
            if (!shadow) continue;
            model_disp_set_color(0.25f, 0.25f, 0.25f, 0.25f);
            mtx_a_from_mtx_b();
            // Raised by 0.01 to keep the shadow from flickering against the ground; the quarter
            // turn below lays it flat.
            mtx_a_translate(s.pos[0], s.pos[1] + 0.01f, s.pos[2]);
            mtx_a_rotate_x(0x4000);
            mtx_a_scale_uniform(0.36f);
            mtx_load_current();
            model_disp_set_blend(1, 3, 0);
            model_draw_culled(shadow);
            // Blend and colour are set back here, since they would otherwise carry over to later
            // draws.
            model_disp_set_blend(1, 3, 1);
            model_disp_set_color(1, 1, 1, 1);
        }
    }
    mtx_a_pop();
    OSFreeToHeap(BackgroundHeap >= 0 ? BackgroundHeap : OSGetCurrentHeap(), nodes);
}

// Holds until the next bg_guest_init, which sets the limit anew.
void bg_guest_param_set(u8 n) {
    bg_guest.full_draw_limit = n;
}
void bg_guest_flag_set() {
    bg_guest.flags |= 1;
}
void bg_guest_flag_clear() {
    bg_guest.flags &= ~1u;
}
void bg_guest_value_set(f32 rate) {
    bg_guest.rate = rate;
}
