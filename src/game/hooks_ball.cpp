// Wires the ball drawing, the effects and the commend line-up into the world
// draw, and the ball's reach into the floor screens: the heads-up display
// hears of every banana picked up in the normal game.
#include "game/hooks_ball.h"

#include "effect/effect.h"
#include "effect/effect_calls.h"
#include "ball/ape.h"
#include "ball/ball_draw.h"
#include "ball/commend.h"
#include "core/mode/mode.h"
#include "render/world_draw.h"
#include "screens/banner.h"
#include "screens/disp_nml.h"
#include "screens/face_icon.h"
#include "sound/sound_request.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

// A character's voice line: the explicit variant (the character's kind) when
// the caller names one, else the current ball's character; filed under the
// caller's player slot.
void hooks_ball_ape_voice(u32 label, s32 variant, s32 player) {
    if (variant >= 0) sound_req_variant = variant;
    sound_req_player = player;
    SoundReqID(label);
}

void hooks_ball_install() {
    ape_praise_stars_install();
    world_draw_parts.balls_draw = ball_draw_all;
    world_draw_parts.ball_extras = ball_draw_extra;
    world_draw_parts.commend_active = [] { return s32(commend_active()); };
    sound_commend_active_hook = commend_active;
    ball_banana_get_hook = [](s32 n) { disp_nml_banana_get(n); };
    ball_1up_hook = screen_1up;
    // The face icon follows the character's motion: the motion playing and
    // its node, which picks the feeling of a motion of several.
    face_icon_motion_hook = [](const ball* b, s32* motion, s32* attribute) {
        const ape* a = b->ape_ptr;
        if (!a) return false;
        *motion = a->current_motion;
        *attribute = a->current_node;
        return true;
    };
    world_draw_parts.effects_draw = effect_draw;
    // The line-up's confetti lands on the line-up's floor, in its frame.
    effect_calls.lineup_floor = commend_floor_query;
    effect_calls.lineup_matrix = commend_copy_matrix_out;
    ape_voice_hook = hooks_ball_ape_voice;
    // The praise stars follow the character by its serial in its slot.
    ape_effect_hook = [](s32 kind, s32 serial, s32 slot) {
        effect_entry e = {};
        e.kind = s16(kind);
        e.timer = serial;
        e.player = s16(slot);
        effect_create(&e);
    };
}
