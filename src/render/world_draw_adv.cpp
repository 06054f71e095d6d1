// The attract screens' tilt indicator (a small board in the lower-left
// corner leaning with the world and with the first pad's stick) and the
// player markers of the extra-camera pass.
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/pad/pad.h"
#include "render/camera_select.h"
#include "render/common_sets.h"
#include "render/gx_state.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/world_draw.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

draw_adv_indicator_state draw_adv_indicator = {{0, 0}, 0.0f, 0};

namespace {

constexpr f32 INDICATOR_SCALE = 0.0005f;
constexpr s32 INDICATOR_ANGLE_LIMIT = 4096;

s16* display_angles() {
    return draw_adv_indicator.angles;
}

s16 clamp_angle(s32 a) {
    return s16(std::clamp(a, -INDICATOR_ANGLE_LIMIT, INDICATOR_ANGLE_LIMIT));
}

// The board's projection: a very narrow field of view so that the tiny
// models close to the eye keep their shape.
void load_indicator_projection() {
    s16 fov = 182;
    if (mode.widescreen == 2) fov = s16(2 * ang_atan(0.003125f * 277.12814f * ang_tan(91)));
    else if (mode.widescreen == 1) fov = s16(2 * ang_atan(0.003125f * 240.0f * ang_tan(91)));
    const f32 aspect = mode.widescreen ? 16.0f / 9.0f : 4.0f / 3.0f;
    mtx projection;
    camera_projection_from_fov(&projection, fov, aspect, 0.1f, 100000.0f, 0.0f, 0.0f);
    GXSetProjection(&projection, 0);
}

void put(gcmf_model* m, f32 alpha) {
    if (!m) return;
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
    model_disp_set_alpha(alpha);
    model_draw_alpha(m);
}

// The first pad that reads without error, or null.
const pad_status* first_working_pad() {
    for (const pad_record& p : pad_records)
        if (p.current.err == PAD_ERR_NONE) return &p.current;
    return nullptr;
}

s16 stick_angle(s8 stick) {
    const f32 s = std::clamp(-f32(stick) / 60.0f, -1.0f, 1.0f);
    return clamp_angle(2 * s32(4187.0f * s));
}

} // namespace

void draw_adv_overlay() {
    // The depth of the lower-left quarter is not reset first: the board is
    // drawn 0.7 units in front of the eye, nearer than any scene surface the
    // attract cameras come to.
    if (draw_adv_indicator.show != 0) {
        draw_adv_info();
        return;
    }
    s16 tilt_x = 0, tilt_z = 0;
    if (world_draw_parts.world_tilt) world_draw_parts.world_tilt(0, &tilt_x, &tilt_z);
    const s16 yaw = camera_current ? camera_current->yaw : 0;
    mtx_a_from_rot_y(s16(-yaw));
    mtx_a_rotate_z(s16(-tilt_z));
    mtx_a_rotate_x(s16(-tilt_x));
    vec3 v;
    mtx_a_tf_vec_xyz(&v, 0.0f, 1.0f, 0.0f);
    const s16 a1 = ang_atan2(v.z, v.y);
    const s16 a2 = ang_atan2(v.x, std::sqrt(v.z * v.z + v.y * v.y));
    s16* angle = display_angles();
    angle[0] = s16(angle[0] + 0.2f * (s16(0.2f * s16(-a1)) - angle[0]));
    angle[1] = s16(angle[1] + 0.2f * (s16(0.2f * a2) - angle[1]));
    draw_adv_info();
}

void draw_adv_info() {
    draw_adv_indicator_state& d = draw_adv_indicator;
    if (!(debug_flags & DEBUG_FLAG_PAUSE)) {
        const f32 target = d.show > 0 ? 0.0f : 1.0f;
        if (d.visibility < target) d.visibility = std::min(target, d.visibility + 0.05f);
        else d.visibility = std::max(target, d.visibility - 0.05f);
    }
    if (!common_gma) return;
    const f32 vis = d.visibility;
    load_indicator_projection();
    light_group_set(2);
    const vec3 base = {mode.widescreen ? -0.007f : -0.0055f, -0.003f, -0.718f};
    const s16* angle = display_angles();

    // The stand.
    mtx_a_from_translate_v(&base);
    mtx_a_scale_uniform(INDICATOR_SCALE);
    mtx_a_rotate_x(s16(3328 + s32(32768.0f * (1.0f - vis))));
    put(common_model(58), 1.0f);
    // The board 2.7 below it, leaning with the world, and its shadow copy
    // leaning with the stick.
    mtx_a_push();
    mtx_a_translate(0.0f, -2.7f, 0.0f);
    mtx_a_push();
    mtx_a_rotate_x(clamp_angle(angle[0] * 12));
    mtx_a_rotate_z(clamp_angle(angle[1] * 8));
    put(common_model(57), vis);
    mtx_a_pop();
    if (const pad_status* pad = first_working_pad()) {
        mtx_a_scale_uniform(0.99f);
        mtx_a_rotate_x(stick_angle(pad->stick_y));
        mtx_a_rotate_z(stick_angle(pad->stick_x));
        put(common_model(57), 0.5f * vis);
    }
    mtx_a_pop();

    // The cover that folds away as the board appears.
    mtx_a_from_translate(base.x, base.y + 0.00058f, base.z);
    mtx_a_scale_uniform(INDICATOR_SCALE);
    mtx_a_rotate_x(s16(3328 - s32(32768.0f * vis)));
    put(common_model(35), 1.0f);
    mtx_a_from_translate_v(&base);
    mtx_a_scale(INDICATOR_SCALE, INDICATOR_SCALE * (d.show == 2 ? 0.25f : 1.0f), INDICATOR_SCALE);
    mtx_a_rotate_x(3328);
    put(common_model(34), 1.0f - vis);
    model_disp_set_alpha(1.0f);
    if (world_draw_parts.ot_flush) world_draw_parts.ot_flush();
}

void draw_player_markers() {
    if (!camera_current) return;
    for (s32 slot = 0; slot < 4; ++slot) {
        const u8 status = pool_table[POOL_PLAYER].status[slot];
        if (status == 0 || status == 4) continue;
        const ball& b = ball_pool[slot];
        if (b.flags & 16) continue;
        const f32 s = 0.8f - 0.1f * f32(((game_tick_counter >> 4) + u32(slot)) % 3);
        mtx_a_from_mtx(&camera_current->view);
        mtx_a_translate_v(&b.position);
        mtx_a_rotate_y(s16(camera_current->yaw - 0x8000));
        mtx_a_rotate_x(s16(-0x4000));
        mtx_a_translate(0.0f, b.radius, 0.0f);
        // Beyond a distance the marker keeps its size on screen.
        const f32 z = mtx_a[3][2];
        const f32 grow = z < -4.0f * s ? z / (-4.0f * s) : 1.0f;
        mtx_a_scale_uniform(s * grow);
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
        if (gcmf_model* m = common_model(unsigned(1 + 2 * slot))) model_draw_alpha(m);
    }
}
