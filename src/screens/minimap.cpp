// The minimap's event and modes: the iris opening and closing, the spin of
// the frame ring, and the zoom's easing of scale, centre and markers.
#include "screens/minimap.h"

#include "world/ball_record.h"
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "stage/stage_event.h"

#include <algorithm>

namespace {

constexpr f32 NO_STAGE_RADIUS = 50.0f;

const minimap_state_record START = {
    MINIMAP_OFF, 0, 1.0f, -0.8666667f, -0.175f, 0.271318f, 0, 0.265f, {0, 0, 0}, 640, 448, 0,
    0, 0, 0.0f, 0.0f, 0.0f, 0.0f, {0x00ffffff, 0x00ffffff, 0x00ffe080, 0x00ffffff},
};

// Up by 1/15 a tick, down by 1/30, stopping on the target.
void weigh(f32* value, f32 target) {
    // A rise from 0 to 1 takes about 15 ticks, the way back about 30. The clamp lands exactly on
    // the target, which matters because the draw compares both weights with 0 to choose what it
    // shows.
    if (*value < target)
        *value = std::min(target, *value + 1.0f / 15.0f);
    else if (*value > target)
        *value = std::max(target, *value - 1.0f / 30.0f);
}

} // namespace

minimap_state_record minimap_state = START;
minimap_stage_record minimap_stage = {{0, 0, 0}, NO_STAGE_RADIUS};

f32 minimap_scale_target(s32 zoom, f32 radius) {
    // A stage without extent (or none loaded) is mapped as the empty one.
    if (!(radius > 0.0f)) radius = NO_STAGE_RADIUS;
    // The caps on the radius keep a large stage from shrinking the map further in zooms 0 and 2.
    // Zoom 1 has none, so the whole stage fits: radius 100 gives 0.01325 there, but 2.65 / 48,
    // about 0.055, in zoom 0.
    switch (zoom) {
    case 0:
        return 2.65f / std::min(radius, 48.0f);
    case 1:
        return 1.325f / radius;
    default:
        return 5.3f / std::min(radius, 24.0f);
    }
}

void minimap_set_mode(s32 m) {
    const s32 before = minimap_state.mode;
    switch (m) {
    case MINIMAP_RESET:
        minimap_state.width = 0;
        minimap_state.overview_weight = 0.0f;
        minimap_state.zoom = 0;
        minimap_state.scale = 0.265f;
        break;
    case MINIMAP_OPENING:
        // Only a map opening from width 0 draws a new spin, 512 to 1535; one reopened while
        // closing goes on from its current width and spin.
        if (minimap_state.width == 0) minimap_state.spin_speed = s16(512 + (game_rand() & 0x3ff));
        break;
    case MINIMAP_SHOWN:
        minimap_state.width = MINIMAP_FULL_WIDTH;
        break;
    case MINIMAP_OFF:
        minimap_state.width = 0;
        minimap_state.overview_weight = 0.0f;
        break;
    default:
        break;
    }
    if (before == MINIMAP_OFF) minimap_state.centre = {0, 0, 0};
    if (m != MINIMAP_RESET) minimap_state.mode = m;
}

void minimap_zoom_change() {
    if (minimap_state.mode == MINIMAP_OFF) return;
    if (++minimap_state.zoom == 3) minimap_state.zoom = 0;
}

f32 minimap_get_scale() {
    return minimap_state.scale;
}

void minimap_main() {
    // The pause menu holds the game through DEBUG_FLAG_HOLD, so the map freezes in mid-movement
    // while it is up.
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    if (minimap_state.mode == MINIMAP_OFF) return;
    switch (minimap_state.mode) {
    case MINIMAP_OPENING:
        minimap_state.spin_speed = s16(minimap_state.spin_speed + 33);
        minimap_state.width = s16(minimap_state.width + 8);
        // Width 320 does not end the opening yet: from 0 it is reached on tick 40, and tick 41
        // makes 328, which is cut back to 320.
        if (minimap_state.width >= MINIMAP_FULL_WIDTH + 1) {
            minimap_state.mode = MINIMAP_SHOWN;
            minimap_state.width = MINIMAP_FULL_WIDTH;
        }
        break;
    case MINIMAP_SHOWN:
        // A sixteenth is lost each tick, but the shift yields 0 below 16, so a larger positive
        // spin settles at 15 and the ring keeps turning slowly.
        minimap_state.spin_speed = s16(minimap_state.spin_speed - (minimap_state.spin_speed >> 4));
        break;
    case MINIMAP_CLOSING:
        minimap_state.width = s16(minimap_state.width - 6);
        minimap_state.spin_speed = s16(minimap_state.spin_speed - 71);
        if (minimap_state.width < 0) {
            minimap_state.mode = MINIMAP_OFF;
            minimap_state.width = 0;
        }
        break;
    default:
        break;
    }
    // With 65536 units to a turn, width 0 gives 4096, 160 gives 10240 and 320 gives 16384.
    // Multiplying first keeps the integer division from losing the fraction.
    minimap_state.pitch = s16(4096 + minimap_state.width * 12288 / 320);
    minimap_state.angle = s16(minimap_state.angle + minimap_state.spin_speed);

    const f32 radius = minimap_stage.radius;
    const vec3 ball_at = nowball ? nowball->position : vec3{0, 0, 0};
    vec3 target = ball_at;
    f32 banana_target = 0.6f;
    minimap_state.overview_target = 0.0f;
    if (minimap_state.zoom == 0) {
        banana_target = 0.4f;
    } else if (minimap_state.zoom == 1) {
        target = {minimap_stage.centre.x, ball_at.y, minimap_stage.centre.z};
        minimap_state.overview_target = 1.0f;
        banana_target = 0.0f;
    }
    minimap_state.banana_target = banana_target;
    // Each tick covers a tenth of the remaining gap, so a change of zoom or stage glides in; about
    // a third of the gap is left after ten ticks.
    minimap_state.scale += 0.1f * (minimap_scale_target(minimap_state.zoom, radius) - minimap_state.scale);
    minimap_state.centre.x += 0.1f * (target.x - minimap_state.centre.x);
    minimap_state.centre.y += 0.1f * (target.y - minimap_state.centre.y);
    minimap_state.centre.z += 0.1f * (target.z - minimap_state.centre.z);
    weigh(&minimap_state.overview_weight, minimap_state.overview_target);
    weigh(&minimap_state.banana_weight, minimap_state.banana_target);
}

void minimap_init() {
    minimap_nl_attributes_set();
    const bool info = main_mode == MD_ADV && sub_mode == SMD_ADV_INFO_INIT;
    // The pixel centre and the normalised one must agree: 240 + 0.7666667 * 240 is 424, and
    // 0.8666667 gives 448.
    minimap_state.centre_y_px = info ? 424 : 448;
    minimap_state.shift_y = info ? -0.7666667f : -0.8666667f;
}

void minimap_dest(s32) {
    // Zoom, scale and banana weight are kept. The centre is cleared by the next minimap_set_mode,
    // which finds the mode off.
    minimap_state.mode = MINIMAP_OFF;
    minimap_state.width = 0;
    minimap_state.spin_speed = 0;
    minimap_state.overview_weight = 0.0f;
}

void minimap_origin_update() {
    f32 centre[3], radius;
    stage_group_pos(centre, &radius);
    minimap_stage.centre = {centre[0], centre[1], centre[2]};
    minimap_stage.radius = radius;
}
