// The minimap's draw after the world: a dimmed square in the lower-right
// corner under the frame ring, the stage drawn a second time into it from
// the map camera, and the player's marker.
#include "screens/minimap.h"

#include "world/ball_record.h"
#include "ball/camera.h"
#include "world/view_frustum.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/math/math_proj.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/bitmap.h"
#include "render/gs_display.h"
#include "render/gx_state.h"
#include "render/qeload.h"
#include "render/light.h"
#include "render/model_disp.h"
#include "render/nl_format.h"
#include "render/nl_model.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload_format.h"
#include "render/sprite_quad.h"
#include "render/world_draw.h"
#include "screens/face_icon.h"
#include "stage/item.h"
#include "stage/stage_draw.h"
#include "stage/stage_load.h"
#include "stage/stobj.h"
#include "stage/world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr u32 DRAW_PASS_MINIMAP = 0x400;
constexpr f32 NEAR_PLANE = 0.1f;
constexpr f32 FAR_PLANE = 20000.0f;
// Behind everything the map draws (it lies about ten units from the eye).
constexpr f32 MAP_BACK_DEPTH = 1000.0f;
constexpr f32 FOV_DEGREES = 59.996338f;
constexpr f32 TAN_30 = 0.57735026f;
// The panel's picture: the plain white sheet of the common group.
constexpr u32 PANEL_BITMAP = 0x60;
constexpr u32 ARROW_BITMAP = 0x600;
constexpr u32 NL_BALL_MARKER = 1;
constexpr u32 NL_DISC = 3;
constexpr u32 QUAD_FACE_FLAGS = 0x0100100a;
constexpr u32 QUAD_ARROW_FLAGS = 0x0002000a;

nl_object* common_object(u32 n) {
    nl_model* m = common_nl_slot.model;
    if (!m || nl_model_object_count(m) <= n) return nullptr;
    return m->objects[n].get();
}

// The mode's model set (the main game's "init/m_main%s.gma"): model 0 is
// the frame ring.
gcmf_model* frame_ring() {
    return qeModelAt(minigame_gma, 0);
}

bool running(s32 event) {
    return event_get_state(event) == STAT_NORMAL;
}

bool running_or_frozen(s32 event) {
    const u8 s = event_get_state(event);
    return s == STAT_NORMAL || s == STAT_FREEZE;
}

// A quad of the 2-D layer drawn at once, whatever phase the frame is in.
void quad_now(sprite_quad* q) {
    const s32 phase = sprite_buffer_phase;
    sprite_buffer_phase = SPRQ_PHASE_DRAIN;
    sprite_put_quad(q);
    sprite_buffer_phase = phase;
}

// The screen's orthographic 640 x 480 projection over the whole frame.
void screen_projection() {
    const gx_render_mode& rm = gs_render_mode;
    GXUploadViewProjection(0.0f, 0.0f, rm.fb_width, rm.efb_height, 0.0f, 1.0f);
    GXSetScissor(0, 0, rm.fb_width, rm.xfb_height);
    bitmap_set_2d_state();
    mtx p;
    mtx_ortho(&p, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, FAR_PLANE);
    p[3][3] = 1.0f;
    GXSetProjection(&p, 1);
    mtx id{};
    id[0][0] = id[1][1] = id[2][2] = id[3][3] = 1.0f;
    GXLoadPosMtxImm(&id, 0);
}

sprite_quad panel_quad(const f32 rect[4], f32 depth) {
    sprite_quad q{};
    q.bitmap_id = PANEL_BITMAP;
    q.x = rect[0];
    q.y = rect[1];
    q.depth = depth;
    q.u_right = q.v_bottom = 1.0f;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_LEFT_TOP;
    // The panel picture is 8 x 8 texels: stretched over the square.
    q.scale_x = (rect[2] - rect[0]) / 8.0f;
    q.scale_y = (rect[3] - rect[1]) / 8.0f;
    return q;
}

// The map camera: centre, scale, the world's lean, the camera's heading and
// the map's pitch, ten units in front of the eye.
void map_matrix(const camera& cam) {
    mtx_a_from_translate(0.0f, 0.0f, -10.0f);
    mtx_a_rotate_x(minimap_state.pitch);
    mtx_a_rotate_y(s16(-cam.yaw));
    if (!(cam.flags & CAMERA_FLAG_NO_TILT) && running(EVENT_WORLD)) {
        mtx_a_rotate_x(world_records[0].tilt_x);
        mtx_a_rotate_z(world_records[0].tilt_z);
    }
    mtx_a_scale_uniform(minimap_state.scale);
    mtx_a_translate(-minimap_state.centre.x, -minimap_state.centre.y, -minimap_state.centre.z);
}

// The map's perspective: the full screen's, moved so that its axis meets
// the screen at the look point (normalised, y up).
void map_projection(f32 look_x, f32 look_y) {
    mtx m;
    camera_projection_from_fov(&m, CAMERA_DEFAULT_FOV, camera_screen_ratio, NEAR_PLANE, FAR_PLANE,
                               0.0f, 0.0f);
    m[3][2] = 1.0f;
    GXSetProjection(&m, 0);
    const gx_render_mode& rm = gs_render_mode;
    const f32 w = rm.fb_width, h = rm.efb_height;
    GXUploadViewProjection(look_x * w / 2.0f, -look_y * h / 2.0f, w, h, 0.0f, 1.0f);
    const vec3 origin{0.0f, 0.0f, 0.0f};
    const s16 level[3] = {0, 0, 0};
    view_frustum_set(&origin, level, FOV_DEGREES, camera_screen_ratio, 0.0f, 0.0f);
}

void frame_ring_draw() {
    gcmf_model* ring = frame_ring();
    if (!ring) return;
    const f32 w = f32(minimap_state.width) / 320.0f;
    PushLightGroup();
    light_group_set(1);
    model_disp_set_color(1.0f, 1.0f, 1.0f, 1.0f);
    mtx m;
    camera_projection_from_fov(&m, CAMERA_DEFAULT_FOV, camera_screen_ratio, NEAR_PLANE, FAR_PLANE,
                               0.0f, 0.0f);
    m[3][2] = 1.0f;
    GXSetProjection(&m, 0);
    const gx_render_mode& rm = gs_render_mode;
    GXUploadViewProjection(minimap_state.shift_x * rm.fb_width / 2.0f, -minimap_state.shift_y * rm.efb_height / 2.0f,
                  rm.fb_width, rm.efb_height, 0.0f, 1.0f);
    if (nl_object* disc = common_object(NL_DISC)) {
        mtx_a_from_translate(0.0f, 0.0f, -1000.0f);
        mtx_a_rotate_z(minimap_state.angle);
        mtx_a_scale_uniform(415.0f * w);
        nl_obj_draw(disc);
    }
    const f32 depth = NEAR_PLANE + 1.0f;
    mtx_a_from_translate(0.0f, 0.0f, -depth);
    mtx_a_rotate_z(minimap_state.angle);
    mtx_a_scale_uniform(0.21f * 2.0f * depth * w);
    model_disp_set_zmode(1, GX_CMP_ALWAYS, 0);
    model_draw(ring);
    model_disp_set_zmode(1, GX_CMP_LEQUAL, 1);
    PopLightGroup();
}

// The player's marker: the face while the map follows the ball, the arrow
// (in the character's colour) once the overview has taken over.
void marker_draw(const ball* b, f32 look_x, f32 look_y, f32 opacity) {
    vec3 screen;
    mtx_a_from_mtx_b();
    project_to_screen_persp(&b->position, &screen, TAN_30);
    f32 sx = screen.x + look_x, sy = screen.y + look_y;
    const f32 info_drop = (main_mode == MD_ADV && sub_mode == SMD_ADV_INFO_MAIN) ? 24.0f : 0.0f;
    const f32 px = 320.0f + sx * 320.0f, py = 240.0f - sy * 240.0f + info_drop;
    const s32 character = std::clamp<s32>(face_player_character[std::clamp(mode.current_player, 0, 3)], 0, 3);
    if (minimap_state.overview_weight <= 0.0f) {
        sprite_quad q{};
        q.bitmap_id = u32(face_icon_get(0, 0, character));
        q.x = px;
        q.y = py;
        q.depth = -screen.z - 0.5f;
        q.scale_x = 0.2884615f;
        q.scale_y = 0.1875f;
        q.u_right = q.v_bottom = 1.0f;
        q.alpha = opacity;
        q.minus_one = -1;
        // Over the map whatever its depth: the map's depth is not the screen's.
        q.flags = QUAD_FACE_FLAGS | SPRQ_DEPTH_ALWAYS;
        q.colour = 0xffffff;
        // A ball far off the map (a floor's pieces a world away) projects
        // past any screen: the word keeps its extreme value.
        q.squeeze_x = s16(math_trunc_clamp(px, INT16_MIN, INT16_MAX));
        quad_now(&q);
        return;
    }
    // The arrow points away from the disc's centre towards the ball.
    f32 dx = -sy - 0.5f * sx, dy = sx - 0.5f * sy;
    if (dx == 0.0f && dy == 0.0f) return;
    const f32 len = std::sqrt(dx * dx + dy * dy);
    dx *= 0.1125f * minimap_state.overview_weight / len;
    dy *= 0.1125f * minimap_state.overview_weight / len;
    sprite_quad q{};
    q.bitmap_id = ARROW_BITMAP;
    q.x = px + dx * 320.0f;
    q.y = py - dy * 240.0f;
    q.depth = 2.0f;
    q.scale_x = q.scale_y = minimap_state.overview_weight;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = 0.75f * opacity;
    // Half a turn comes out as 32768, which wraps to the same angle.
    q.angle = s32(
        s16(math_trunc_s32(std::atan2(dy, dx * (4.0f / 3.0f)) * (32768.0f / 3.14159265f))) + 16384);
    q.minus_one = -1;
    q.flags = QUAD_ARROW_FLAGS | SPRQ_DEPTH_ALWAYS;
    q.colour = minimap_state.marker_colours[character] & 0xffffff;
    quad_now(&q);
}

void ball_marker_draw(const ball* b) {
    nl_object* marker = common_object(NL_BALL_MARKER);
    if (!marker) return;
    const f32 s = b->scale > 0.0f ? b->scale : 1.0f;
    mtx_a_from_mtx_b();
    vec3 at;
    mtx_a_tf_point(&b->position, &at);
    // Facing the eye, turned about the view axis, moved towards the eye.
    const f32 toward = 0.5f * s * minimap_state.scale;
    const f32 d = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
    if (d > toward) {
        at.x -= at.x / d * toward;
        at.y -= at.y / d * toward;
        at.z -= at.z / d * toward;
    }
    mtx_a_from_translate(at.x, at.y, at.z);
    mtx_a_rotate_z(s16(frame_counter * 384));
    mtx_a_scale_uniform(2.0f * s * minimap_state.scale);
    nl_obj_draw(marker);
}

} // namespace

void minimap_nl_attributes_set() {
    struct mask {
        u32 object;
        u32 flags_and, flags_or, depth_and, depth_or, tex_and, tex_or;
    };
    static const mask masks[] = {
        {1, ~0u, 0, 0x1bffffff, 0x24000000, ~0u, 0},
        {2, ~0u, 0, 0x1fffffff, 0xe0000000, ~0u, 0},
        {3, 0xf8ffffff, 0x02000000, 0x1fffffff, 0xe0000000, 0x90efffff, 0x10000000},
    };
    for (const mask& m : masks) {
        nl_object* o = common_object(m.object);
        if (!o || o->empty == NL_EMPTY_OBJECT) continue;
        for (nl_mesh* mesh = nl_object_meshes(o); mesh->flags != 0; mesh = nl_mesh_next(mesh)) {
            mesh->flags = (mesh->flags & m.flags_and) | m.flags_or;
            mesh->depth = (mesh->depth & m.depth_and) | m.depth_or;
            mesh->texture = (mesh->texture & m.tex_and) | m.tex_or;
        }
    }
}

void minimap_depth_quad(const f32 rect[4], f32 depth) {
    // Depth only: the colour stays as it is (all but invisible, since a
    // wholly transparent quad would be dropped before its depth is written).
    // Placed in the perspective the map is drawn with, so that its depth
    // compares with the map's.
    mtx p;
    mtx_perspective(&p, 60.0f, 4.0f / 3.0f, NEAR_PLANE, FAR_PLANE);
    p[3][2] = 1.0f;
    GXSetProjection(&p, 0);
    sprite_quad q = panel_quad(rect, depth);
    q.flags |= SPRQ_DEPTH_ALWAYS | SPRQ_PERSPECTIVE;
    q.alpha = 2.0f / 255.0f;
    quad_now(&q);
}

void minimap_panel_quad(const f32 rect[4], f32 depth) {
    sprite_quad q = panel_quad(rect, depth);
    q.colour = 20u << 16 | 20u << 8 | 20u;
    q.alpha = 64.0f / 255.0f;
    // Over whatever the world drew there: its depth is not the screen's.
    q.flags |= SPRQ_DEPTH_ALWAYS;
    quad_now(&q);
}

void minimap_draw() {
    if (!(draw_layer_mask & DRAW_LAYER_MINIMAP)) return;
    if (dip_switch & (DIP_NO_MINIMAP | DIP_NO_STAGE)) return;
    if (minimap_state.width == 0) return;
    draw_pass_flags |= DRAW_PASS_MINIMAP;
    stage_minimap_drawing = 1;
    model_disp_set_fog(0);
    GXSetFog(0, 0.0f, 0.0f);

    const s32 cam_id = (main_mode == MD_GAME && mode.game_kind == 0)
                           ? std::clamp(mode.current_player, 0, CAMERA_COUNT - 1)
                           : 0;
    camera_select_view(cam_id);
    const camera& cam = camera_pool[cam_id];

    const f32 x0 = f32(minimap_state.centre_x_px - minimap_state.width / 2);
    const f32 y0 = f32(minimap_state.centre_y_px - minimap_state.width / 2);
    const f32 rect[4] = {x0, y0, std::min(x0 + minimap_state.width, 640.0f),
                         std::min(y0 + minimap_state.width, 480.0f)};

    // The scene behind the square is dimmed and its depth cleared for the map.
    screen_projection();
    minimap_panel_quad(rect, 1.0f);
    minimap_depth_quad(rect, MAP_BACK_DEPTH);
    frame_ring_draw();

    // The map, inside the square.
    const f32 lines = f32(gs_render_mode.efb_height) / 480.0f;
    GXSetScissor(s32(rect[0]), s32(rect[1] * lines), s32(rect[2] - rect[0]),
                 s32((rect[3] - rect[1]) * lines));
    const f32 look_x = minimap_state.shift_x + minimap_state.map_offset_x;
    const f32 look_y = minimap_state.shift_y + minimap_state.map_offset_y;
    map_projection(look_x, look_y);
    map_matrix(cam);
    mtx_a_to_mtx_b();
    // The bananas' matrix: the map's, scaled so that a banana stands banana
    // weight units tall on the map whatever the zoom.
    mtx_a_scale_uniform(minimap_state.scale > 0.0f ? minimap_state.banana_weight / minimap_state.scale : 0.0f);
    mtx_a_to_mtx(&camera_draw_work()[DRAW_WORK_VIEW]);

    const ball* b = nowball;
    light_set_global_factor(minimap_state.scale);
    PushLightGroup();
    mtx_a_from_mtx_b();
    light_group_load(LIGHT_GROUP_DEF_MINIMAP);
    if (running_or_frozen(EVENT_STAGE)) stage_display();
    if (minimap_state.banana_weight > 0.0f && running(EVENT_ITEM)) item_draw_view(nullptr);
    if (running(EVENT_STOBJ)) stobj_draw_all();
    if (b && minimap_state.width == MINIMAP_FULL_WIDTH) ball_marker_draw(b);
    ot_flush();
    PopLightGroup();
    light_set_global_factor(1.0f);

    // The marker fades in over the second half of the opening.
    const f32 opacity = std::max(0.0f, f32(minimap_state.width - 160) / 160.0f);
    screen_projection();
    if (b && opacity > 0.0f) {
        mtx saved;
        mtx_copy(&mtx_b, &saved);
        map_matrix(cam);
        mtx_a_to_mtx_b();
        marker_draw(b, look_x, look_y, opacity);
        mtx_copy(&saved, &mtx_b);
    }
    minimap_depth_quad(rect, MAP_BACK_DEPTH);

    camera_apply(cam_id);
    camera_apply_2d();
    stage_minimap_drawing = 0;
    draw_pass_flags &= ~DRAW_PASS_MINIMAP;
}
