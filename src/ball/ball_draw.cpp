// The ball drawing: shells through the ordering table, shadows as deferred
// draws, and the direct draws offered to other screens.
#include "ball/ball_draw.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "render/common_sets.h"
#include "render/draw_sync.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/ordering_table.h"
#include "render/qeload.h"
#include "render/qeload_format.h"
#include "render/world_draw.h"
#include "stage/stage_probe.h"
#include "world/ball_record.h"
#include "world/draw_view.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws the balls' shells and shadows. For the world view, ball_draw_all copies each visible
// ball's matrix, colour, kind, heading and radius into an ordering-table request, and a callback
// later restores the light group and emblem values and draws the shell. Other screens can draw at
// once or queue through the sorted forms. Shadows take another path: the stage is probed at each
// ball and a deferred draw is submitted. Tints are written into the shared models themselves, so a
// model has to be tinted again before each draw that needs its own colour.
const ball_shell_models ball_shell_table[BALL_SHELL_KINDS] = {
    {22, 26, 13, 17}, {23, 27, 14, 18}, {24, 28, 15, 19}, {21, 25, 12, 16}, {24, 28, 15, 19},
};

const u8 ball_shell_colours[BALL_SHELL_COLOURS][4] = {
    {255, 0, 0, 0},   {0, 76, 255, 0},  {255, 229, 0, 0}, {0, 204, 0, 0},
    {0, 204, 204, 0}, {255, 0, 204, 0}, {25, 51, 51, 0},  {255, 255, 229, 0},
    {178, 0, 255, 0}, {178, 255, 0, 0}, {0, 0, 0, 0},     {0, 0, 0, 0},
};
// Used in place of the table above when story_colours says so; the index means the same row in
// both.
const u8 ball_story_shell_colours[BALL_SHELL_COLOURS][4] = {
    {255, 0, 0, 0},    {0, 76, 255, 0},    {255, 229, 0, 0},   {255, 175, 234, 0},
    {25, 25, 25, 0},   {119, 244, 160, 0}, {239, 239, 140, 0}, {209, 234, 234, 0},
    {255, 127, 40, 0}, {63, 63, 142, 0},   {140, 117, 214, 0}, {89, 234, 193, 0},
};
const u8 ball_shadow_colours[BALL_SHADOW_COLOURS][4] = {
    {71, 95, 95, 255}, {95, 87, 71, 255}, {71, 73, 95, 255}, {95, 75, 95, 255}, {95, 75, 75, 255},
    {71, 95, 75, 255}, {92, 90, 90, 255}, {71, 71, 73, 255}, {78, 95, 71, 255}, {78, 71, 95, 255},
};

s16 ball_draw_story_word;

// The shell draw with the emblem's heading and radius already chosen.
void ball_draw_shell_emblem_set(const mtx* matrix, s32 colour, s32 kind);
u32 ball_draw_tint = 0xFFFFFFFF;

namespace {

u32 module_word;

constexpr s16 EMBLEM_TILT = -8192; // -45 degrees
constexpr s16 EMBLEM_LIFT = 1820;  // +10 degrees
constexpr u8 EMBLEM_ALPHA = 56;
constexpr u8 REFLECTIVE_ALPHA = 90;
// Set while the world draw draws the pass cut by clip plane A.
constexpr u32 CLIP_PLANE_PASS = 0x4;

// Whole shells and single parts switch over different ranges: with the word at 12, parts use the
// story colours while shells keep the ordinary ones.
bool story_colours(bool part_draw) {
    if (mode.game_kind != GAME_KIND_STORY) return false;
    s16 w = ball_draw_story_word;
    return part_draw ? (w >= 10 && w <= 13) : (w == 10 || w == 11);
}

// Kinds outside the table are pulled to its ends, so -1 reads row 0 and 9 reads row 4.
const ball_shell_models& shell_models(s32 kind) {
    return ball_shell_table[std::clamp(kind, 0, BALL_SHELL_KINDS - 1)];
}

// Calls f on each mesh of both layers. Meshes lie one after another with varying sizes, so each
// step depends on the size of the mesh just visited; f must not change anything that size is
// worked out from. A null or effective model is skipped.
template <typename F> void for_each_mesh(gcmf_model* model, F f) {
    if (!model || gcmf_is_effective(model->flags)) return;
    u8* at = reinterpret_cast<u8*>(model) + model->mesh_offset;
    u32 count = u32(model->layer1_count) + model->layer2_count;
    for (u32 i = 0; i < count; ++i) {
        auto* mesh = reinterpret_cast<gcmf_mesh*>(at);
        f(mesh);
        at += gcmf_mesh_size(mesh);
    }
}

gcmf_mesh* first_mesh(gcmf_model* model) {
    if (!model || gcmf_is_effective(model->flags) || !(model->layer1_count + model->layer2_count))
        return nullptr;
    return reinterpret_cast<gcmf_mesh*>(reinterpret_cast<u8*>(model) + model->mesh_offset);
}

// Overwrites the current matrix without saving it, so a caller that still needs its own must push
// first.
void draw_at(const mtx* matrix, gcmf_model* model) {
    if (!model) return;
    mtx_a_from_mtx(matrix);
    mtx_load_current();
    model_draw(model);
}

void draw_tinted(const mtx* matrix, gcmf_model* model, s32 colour) {
    if (!model) return;
    ball_model_tint(model, ball_shell_colour(u32(colour), true));
    model_disp_set_depth_mode(1, 3, 1);
    draw_at(matrix, model);
}

// The emblem's lift and turn for the next shell draw.
s16 emblem_heading;
f32 emblem_radius = 0.5f;

// Without a current ball the emblem gets heading 0 and radius 0.5.
void emblem_from_current_ball() {
    emblem_heading = nowball ? nowball->heading : 0;
    emblem_radius = nowball ? nowball->radius : 0.5f;
}

// Draws the emblem on the shell's surface. Only the position comes from the shell's matrix; the
// rotation is built anew, so the emblem does not roll with the ball but turns with its heading.
void draw_emblem(const mtx* matrix) {
    gcmf_model* emblem = ball_common_model(BALL_EMBLEM_MODEL);
    if (!emblem) return;
    mtx_a_push();
    mtx_a_from_mtx(matrix);
    vec3 t = {mtx_a[3][0], mtx_a[3][1], mtx_a[3][2]};
    // Sine and cosine of -20 degrees. This replaces the whole matrix, which is why the position
    // was saved and is written back next.
    mtx_a_from_rot_y_sc(-0.342f, 0.940f);
    mtx_a[3][0] = t.x;
    mtx_a[3][1] = t.y;
    mtx_a[3][2] = t.z;
    mtx_a_rotate_x(EMBLEM_TILT);
    mtx_a_rotate_z(s16(-emblem_heading));
    mtx_a_rotate_x(EMBLEM_LIFT);
    // Moves out along the turned Z axis by the radius, from the ball's centre to its surface.
    mtx_a_translate(0, 0, emblem_radius);
    // The blend and alpha are set on the first mesh alone, in the shared model, before it is
    // drawn.
    if (gcmf_mesh* m = first_mesh(emblem)) {
        m->flags |= 0x60;
        m->blend = 0x14; // source alpha onto one: additive
        m->alpha = EMBLEM_ALPHA;
    }
    mtx_load_current();
    model_draw(emblem);
    mtx_a_pop();
}

// Stores everything a later draw needs, because nowball, the light group and the caller's matrix
// may have changed by then. Returns null, and draws nothing, when the table has no room.
ball_draw_request* queue(const mtx* matrix, s32 colour, s32 kind, ot_draw_fn fn,
                         const ball* owner) {
    auto* r = reinterpret_cast<ball_draw_request*>(ot_alloc(sizeof(ball_draw_request)));
    if (!r) return nullptr;
    // The same memory is seen as a plain request by the table and as a ball_draw_request by the
    // callbacks, so the request header must stay first in that struct.
    auto* head = reinterpret_cast<ot_request*>(r);
    head->set_draw(fn);
    r->light_group = light_group_current();
    r->matrix = *matrix;
    r->colour = u8(colour);
    r->shell_kind = u8(kind);
    // An owner left out means the ball that is current now, not the one current when the request
    // is drawn.
    if (!owner) owner = nowball;
    r->heading = owner ? owner->heading : 0;
    r->radius = owner ? owner->radius : 0.5f;
    // The sort key comes from the matrix's translation, so the matrix must already include the
    // view.
    const vec3 at = {matrix->m[3][0], matrix->m[3][1], matrix->m[3][2]};
    ot_insert(ot_key_of_vec(&at), head);
    return r;
}

// Puts back the light group and emblem values saved by queue. It calls the emblem_set form because
// ball_draw_shell would overwrite them from nowball.
void ball_req_draw_shell(ot_request* head) {
    auto* r = reinterpret_cast<ball_draw_request*>(head);
    light_group_set(r->light_group);
    emblem_heading = r->heading;
    emblem_radius = r->radius;
    ball_draw_shell_emblem_set(&r->matrix, r->colour, r->shell_kind);
}

void ball_req_draw_part_b(ot_request* head) {
    auto* r = reinterpret_cast<ball_draw_request*>(head);
    light_group_set(r->light_group);
    ball_draw_part_b(&r->matrix, r->colour, r->shell_kind);
}

void ball_req_draw_part_a(ot_request* head) {
    auto* r = reinterpret_cast<ball_draw_request*>(head);
    light_group_set(r->light_group);
    ball_draw_part_a(&r->matrix, r->shell_kind);
}

// On the competition result screens only the ball in the slot of the current camera is drawn.
bool skipped_on_result(s32 slot) {
    if (mode.game_kind != GAME_KIND_COMPETITION || main_mode != MD_GAME) return false;
    bool result = sub_mode == SMD_GAME_RESULT_INIT || sub_mode == SMD_GAME_RESULT_MAIN ||
                  sub_mode == SMD_GAME_RESULT_MENU;
    return result && slot != camera_current_id;
}

// Draws a marker where the probe meets the stage, tilted from straight up to the surface normal.
// Nothing appears if the probe finds no surface.
void draw_debug_marker(const ball& b) {
    gcmf_model* marker = ball_common_model(BALL_DEBUG_MARKER_MODEL);
    stage_probe_result r = {};
    if (!marker || !stage_coli_sphere(&b.position, &r, nullptr)) return;
    const vec3 up = {0, 1, 0};
    quat q;
    quat_from_two_dirs(&q, &up, &r.normal);
    mtx_a_push();
    mtx_a_from_mtx_b_translate_v(&r.point);
    mtx turn;
    // The inner push lets the quaternion be turned into a matrix without losing the translated
    // view matrix, which is then multiplied by it.
    mtx_a_push();
    mtx_a_from_quat(&q);
    mtx_a_to_mtx(&turn);
    mtx_a_pop();
    mtx_a_mul_right(&turn);
    mtx_a_scale_uniform(0.2f);
    mtx_load_current();
    model_disp_set_cull_scale(0.2f);
    model_draw_culled(marker);
    mtx_a_pop();
}

} // namespace

gcmf_model* ball_common_model(u32 i) {
    return common_model(i);
}

const u8* ball_shell_colour(u32 index, bool part_draw) {
    // Too large an index takes the last row. A negative colour cast to u32 becomes huge and ends
    // up there as well.
    u32 i = std::min(index, u32(BALL_SHELL_COLOURS - 1));
    return story_colours(part_draw) ? ball_story_shell_colours[i] : ball_shell_colours[i];
}

const u8* ball_shadow_colour(u32 index) {
    // There are fewer shadow rows than shell rows, so colours 10 and 11 share the shadow of colour
    // 9.
    return ball_shadow_colours[std::min(index, u32(BALL_SHADOW_COLOURS - 1))];
}

// Changes only meshes in groups 1, 3 and 5, and copies three bytes, so alpha stays as it was. The
// colour remains in the model until the next tint.
void ball_model_tint(gcmf_model* model, const u8 rgb[3]) {
    for_each_mesh(model, [rgb](gcmf_mesh* m) {
        if (m->group != 1 && m->group != 3 && m->group != 5) return;
        std::memcpy(m->colour, rgb, 3);
        std::memcpy(m->ambient, rgb, 3);
    });
}

// Takes the emblem's heading and radius from nowball, so set that to the right ball before
// calling.
void ball_draw_shell(const mtx* matrix, s32 colour, s32 kind) {
    emblem_from_current_ball();
    ball_draw_shell_emblem_set(matrix, colour, kind);
}

void ball_draw_shell_emblem_set(const mtx* matrix, s32 colour, s32 kind) {
    const ball_shell_models& s = shell_models(kind);
    const u8* rgb = ball_shell_colour(u32(colour), false);
    gcmf_model* inner = ball_common_model(s.inner);
    gcmf_model* outer = ball_common_model(s.outer);
    // Kind 4 is a single outer model made partly transparent, with no inner model and no emblem.
    if (kind == 4) {
        if (!outer) return;
        ball_model_tint(outer, rgb);
        for_each_mesh(outer, [](gcmf_mesh* m) { m->alpha = REFLECTIVE_ALPHA; });
        draw_at(matrix, outer);
        return;
    }
    // The inner model is drawn first with the last depth argument at 0; it goes to 1 before the
    // outer model and the emblem.
    model_disp_set_depth_mode(1, 3, 0);
    if (inner) {
        ball_model_tint(inner, rgb);
        draw_at(matrix, inner);
    }
    model_disp_set_depth_mode(1, 3, 1);
    if (outer) {
        ball_model_tint(outer, rgb);
        draw_at(matrix, outer);
    }
    draw_emblem(matrix);
}

// The two shell models without the emblem. Kind 4 gets no special treatment here and is drawn as a
// pair like the others.
void ball_draw_shell_pair(const mtx* matrix, s32 colour, s32 kind) {
    const ball_shell_models& s = shell_models(kind);
    const u8* rgb = ball_shell_colour(u32(colour), false);
    gcmf_model* inner = ball_common_model(s.inner);
    gcmf_model* outer = ball_common_model(s.outer);
    model_disp_set_depth_mode(1, 3, 0);
    if (inner) {
        ball_model_tint(inner, rgb);
        draw_at(matrix, inner);
    }
    model_disp_set_depth_mode(1, 3, 1);
    if (outer) {
        ball_model_tint(outer, rgb);
        draw_at(matrix, outer);
    }
}

void ball_draw_part_b(const mtx* matrix, s32 colour, s32 kind) {
    draw_tinted(matrix, ball_common_model(shell_models(kind).part_b), colour);
}

void ball_draw_part_b2(const mtx* matrix, s32 colour, s32 kind) {
    ball_draw_part_b(matrix, colour, kind);
}

void ball_draw_model_tinted(const mtx* matrix, gcmf_model* model, s32 colour) {
    draw_tinted(matrix, model, colour);
}

// Part A keeps the model's own colours, which is why no colour is passed and the queued form
// stores 0.
void ball_draw_part_a(const mtx* matrix, s32 kind) {
    model_disp_set_depth_mode(1, 3, 1);
    draw_at(matrix, ball_common_model(shell_models(kind).part_a));
}

void ball_draw_part_a2(const mtx* matrix, s32 kind) {
    ball_draw_part_a(matrix, kind);
}

void ball_draw_sorted(const mtx* matrix, s32 colour, s32 kind) {
    queue(matrix, colour, kind, ball_req_draw_shell, nullptr);
}

void ball_draw_part_b_sorted(const mtx* matrix, s32 colour, s32 kind) {
    queue(matrix, colour, kind, ball_req_draw_part_b, nullptr);
}

void ball_draw_part_a_sorted(const mtx* matrix, s32 kind) {
    queue(matrix, 0, kind, ball_req_draw_part_a, nullptr);
}

void ball_draw_all() {
    if (!(draw_layer_mask & DRAW_LAYER_BALLS) || (dip_switch & DIP_NO_STAGE)) return;
    ball* keep = nowball;
    for (s32 i = 0; i < BALL_SLOTS; ++i) {
        ball& b = ball_pool[i];
        if (b.status == BALL_FREE || b.status == BALL_PARKED || skipped_on_result(i)) continue;
        // The ape is drawn before the tests below, so a placed, clipped or camera-hidden ball
        // loses its shell but not its ape.
        if (event_table[EVENT_APE].state != STAT_NULL && b.ape_ptr) ape_draw(b.ape_ptr);
        if (b.flags & BALL_FLAG_PLACED) continue;
        // In the pass cut by the clip plane, a ball whose centre lies behind the plane is left out
        // as a whole.
        if ((draw_pass_flags & CLIP_PLANE_PASS) && plane_dist_a(&b.position) < 0.0f) continue;
        // The range test keeps the shift within the eight mask bits; a camera number outside 0-7
        // hides nothing. A mask of 0x02 hides the shell from camera 1.
        if (ape_draw_camera >= 0 && ape_draw_camera < 8 &&
            (ball_camera_hide[i] & (1u << ape_draw_camera)))
            continue;
        mtx_a_push();
        mtx_a_from_mtx_b();
        if (view_point_visible_b(&b.position, 0.5f * b.scale)) {
            // The bias is set just around the queueing and put back to 0, so that it does not
            // shift the sort keys of later requests.
            ot_set_depth_bias(-1.0f);
            // View, then model, then scale: the stored matrix is complete, and the request does
            // not depend on the camera in force when it is drawn.
            mtx_a_mul_right(&b.model);
            mtx_a_scale_uniform(b.scale);
            mtx m;
            mtx_a_to_mtx(&m);
            queue(&m, b.colour_index, b.shell_kind, ball_req_draw_shell, &b);
            ot_set_depth_bias(0.0f);
        }
        mtx_a_pop();
        if (dip_switch & DIP_STCOLI) draw_debug_marker(b);
    }
    nowball = keep;
}

// Casts a shadow for each live ball that has stage beneath it. The ball's height above the probed
// point sets both the shadow's strength and its size.
void ball_draw_shadows() {
    gcmf_model* shadow = ball_common_model(BALL_SHADOW_MODEL);
    if (!shadow) return;
    for (ball& b : ball_pool) {
        if (b.status == BALL_FREE || b.status == BALL_PARKED) continue;
        // A placed ball gets a shadow only if it also carries BALL_FLAG_SHADOW_PLACED.
        if ((b.flags & BALL_FLAG_PLACED) && !(b.flags & BALL_FLAG_SHADOW_PLACED)) continue;
        stage_probe_result r = {};
        if (!stage_coli_sphere(&b.position, &r, nullptr)) continue;
        // Strength falls by 0.2 per unit of height, so the shadow is gone above 5 units. A centre
        // 0.5 above the floor gives 0.9.
        f32 a = 1.0f - 0.2f * (b.position.y - r.point.y);
        if (a < 0.0f) continue;
        const u8* c = ball_shadow_colour(b.colour_index);
        draw_req d = {};
        d.position = r.point;
        const vec3& n = r.normal;
        // Pitch and yaw lay the flat model along the surface normal, while the ball's own rotation
        // supplies the spin about it.
        d.rot_x = ang_atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
        d.rot_y = ang_atan2(-n.x, -n.z);
        d.rot_z = b.rotation[2];
        // Grows as it weakens: with radius 0.5, strength 0.9 gives 0.6, and strength 0.5 gives
        // 1.0.
        f32 size = b.radius * (1.0f + 2.0f * (1.0f - a));
        d.scale = {size, size, size};
        d.fade_start = 0.025f;
        d.fade_end = 0.05f;
        d.mdl = shadow;
        // The strength scales the colour rather than the alpha, which stays at the table's value.
        d.red = u8(f32(c[0]) * a);
        d.green = u8(f32(c[1]) * a);
        d.blue = u8(f32(c[2]) * a);
        d.alpha = c[3];
        d.cull_scale = 1.0f;
        draw_req_add_alt(&d);
    }
}

void ball_draw_extra() {
    ball_draw_shadows();
}

void ball_draw_set_color(u32 rgba) {
    ball_draw_tint = rgba;
}

// Returns the previous value so a caller can put it back afterwards.
u32 ball_draw_word_swap(u32 value) {
    u32 old = module_word;
    module_word = value;
    return old;
}
