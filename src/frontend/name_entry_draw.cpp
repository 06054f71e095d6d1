// The name-entry scene's draw: the stage and background through the world
// draw's parts, then the wheel with its gear and A button, the slot balls
// with their letters, the decoration balls, the characters and the board.
#include "ball/ball_draw.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "frontend/name_entry.h"
#include "frontend/name_entry_apes.h"
#include "frontend/name_entry_party.h"
#include "frontend/name_entry_scene.h"
#include "frontend/name_entry_wheel.h"
#include "frontend/ranking.h"
#include "frontend/ranking_board_paint.h"
#include "render/camera_select.h"
#include "render/model_disp.h"
#include "render/qeload.h"
#include "render/qeload_format.h"
#include "render/sprite.h"
#include "screens/screen_quad.h"
#include "screens/ultimate_result.h"
#include "render/world_draw.h"
#include "stage/stage_draw_util.h"
#include "stage/stage_load.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr u32 MODEL_GEAR = 94;
constexpr u32 MODEL_BUTTON_A = 73;
constexpr u32 MODEL_LAST = 106;
// The wheel turns about the z axis through this point; its letters stand on
// a rim of this radius.
constexpr vec3 WHEEL_CENTRE = {0.0f, 0.3f, -0.5f};
constexpr f32 WHEEL_RADIUS = 1.2f;
constexpr s16 wheel_angles[NAME_ENTRY_WINDOW] = {12288, 6144, 0, -6144, -12288};
constexpr f32 DECORATION_LETTER_SCALE = 1.5f;
constexpr f32 DECORATION_BALL_SCALE = 1.7f;
// Blending of the letters inside the balls: depth test less-or-equal, written.
constexpr u8 LETTER_ZFUNC = 3;

void call(void (*fn)()) {
    if (fn) fn();
}

bool running(s32 id) {
    const u8 s = event_get_state(id);
    return s == STAT_NORMAL || s == STAT_FREEZE;
}

gcmf_model* scene_model(s32 n) {
    return n < 0 ? nullptr : qeModelAt(stage_gma, u32(n));
}

// Matrix A = view x translate(p) x rotations x scale, loaded.
void place(const vec3& p, s16 rx, s16 ry, s16 rz, f32 scale) {
    mtx_a_from_mtx_b();
    mtx_a_translate(p.x, p.y, p.z);
    mtx_a_rotate_z(rz);
    mtx_a_rotate_y(ry);
    mtx_a_rotate_x(rx);
    if (scale != 1.0f) mtx_a_scale_uniform(scale);
    stage_load_matrix();
}

void draw_letter_in_ball(s16 model, const vec3& p, const s16 rot[3], f32 letter_scale,
                         f32 ball_scale) {
    if (gcmf_model* letter = scene_model(model)) {
        place(p, 0, 0, 0, letter_scale);
        model_disp_set_zmode(1, LETTER_ZFUNC, 1);
        model_draw(letter);
    }
    // The shell round the letter is a ball like the player's own (inner
    // shell, colour and emblem), sorted by depth with the other balls.
    place(p, rot[0], rot[1], rot[2], ball_scale);
    mtx m;
    mtx_a_to_mtx(&m);
    const ball* own = nowball;
    ball_draw_sorted(&m, own ? own->colour_index : 0, own ? own->shell_kind : 0);
}

void draw_wheel() {
    const name_entry_wheel_record& w = name_entry_wheel;
    if (gcmf_model* gear = scene_model(MODEL_GEAR)) {
        place(WHEEL_CENTRE, 0, 0, w.gear_angle, 1.0f);
        model_draw(gear);
    }
    if (gcmf_model* button = scene_model(MODEL_BUTTON_A)) {
        const bool party = name_entry_work.name_entry_mode == NAME_ENTRY_MODE_PARTY;
        const bool entering = party ? name_entry_party_phase() == 15 : name_entry_scene_phase() == 3;
        const bool held = (name_entry_scene_pad().current.button & 0x0100) != 0;
        const bool pressed = name_entry_scene.button_shown_pressed || (entering && w.idle && held);
        mtx_a_from_mtx_b();
        mtx_a_translate(0.0f, 0.0f, pressed ? -0.02f : 0.1f);
        stage_load_matrix();
        model_draw(button);
    }
    for (s32 i = 0; i < NAME_ENTRY_WINDOW; ++i) {
        gcmf_model* letter = w.window[i].model;
        if (!letter) continue;
        mtx_a_from_mtx_b();
        mtx_a_translate(WHEEL_CENTRE.x, WHEEL_CENTRE.y, WHEEL_CENTRE.z);
        mtx_a_rotate_z(s16(wheel_angles[i] + w.turn_angle));
        mtx_a_translate(0.0f, WHEEL_RADIUS, 0.0f);
        stage_load_matrix();
        model_draw(letter);
    }
}

void draw_slot_balls() {
    const name_entry_wheel_record& w = name_entry_wheel;
    constexpr f32 TO_RADIANS = 6.2831853f / 65536.0f;
    const f32 pulse = 0.9f + 0.2f * std::cos(f32((frame_counter * 1024u) & 0xffff) * TO_RADIANS);
    for (s32 p = 0; p < NAME_ENTRY_PLACES; ++p) {
        const s16 rot[3] = {w.ball_rot_x[p], 0, w.ball_rot_z[p]};
        const f32 scale = w.place_state[p] == NAME_APE_ON_PLACE ? pulse : 1.0f;
        draw_letter_in_ball(w.ball_model[p], w.ball_pos[p], rot, scale, 1.0f);
    }
}

void draw_decorations() {
    for (const name_entry_decoration& d : name_entry_scene.decorations)
        draw_letter_in_ball(d.model, d.position, d.rotation, DECORATION_LETTER_SCALE,
                            DECORATION_BALL_SCALE);
}

} // namespace

void name_entry_board_draw(sprite*) {
    // The Ultimate results panel stands over the middle of the screen, where
    // the board's rows would run across its lines: the board waits unseen
    // behind it, faces and all, until A takes it away.
    if (ultimate_result_shown()) {
        ranking_face_sprites_kill();
        return;
    }
    const s8 phase = name_entry_scene_phase();
    const u8 m = name_entry_work.name_entry_mode;
    sprite_wide_begin(320);
    if (m == NAME_ENTRY_MODE_CHALLENGE) {
        if (phase >= 2 && phase <= 5) ranking_challenge_entry_draw();
        if (phase >= 5 && phase <= 7) {
            ranking_challenge_title_draw();
            ranking_challenge_rows_draw();
        }
    } else if (m == NAME_ENTRY_MODE_STORY) {
        if (phase >= 2 && phase <= 5) ranking_story_entry_draw();
        if (phase >= 5 && phase <= 6) ranking_story_board_draw();
    }
    sprite_wide_end();
}

void name_entry_scene_draw() {
    name_entry_scene_draw_view(true);
}

void name_entry_scene_draw_view(bool effects) {
    const s32 id = name_entry_scene_camera_id();
    ball* saved = nowball;
    nowball = &ball_pool[id];
    camera_select(id);
    call(world_draw_parts.bg_view_hook);
    call(world_draw_parts.lights_view_reset);
    if (running(EVENT_STAGE)) call(world_draw_parts.stage_display);
    if (running(EVENT_BACKGROUND) && world_draw_parts.bg_draw) {
        if (world_draw_parts.ot_depth_bias) world_draw_parts.ot_depth_bias(400.0f);
        world_draw_parts.bg_draw();
        if (world_draw_parts.ot_depth_bias) world_draw_parts.ot_depth_bias(0.0f);
    }
    if (effects && running(EVENT_EFFECT)) call(world_draw_parts.effects_draw);
    mtx_a_push();
    draw_wheel();
    draw_slot_balls();
    draw_decorations();
    mtx_a_pop();
    name_entry_apes_draw();
    call(world_draw_parts.ot_flush);
    if (gcmf_model* last = scene_model(MODEL_LAST)) {
        mtx_a_from_mtx_b();
        stage_load_matrix();
        model_draw(last);
    }
    nowball = saved;
    camera_select(CAMERA_ID_2D);
}
