// The face sprite's draw: counts the expression's frames, wobbles the face
// and draws the current picture.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "screens/face_icon.h"

#include <algorithm>

face_icon_state face_icon = {{}, {}, {}, {}, 0, 50, 0, 16};
u8 face_player_character[4] = {0, 1, 2, 3};

void face_icon_reset_for_hud() {
    for (s32 i = 0; i < 4; ++i) {
        face_icon.kind[i] = 0;
        face_icon.target[i] = 0;
        face_icon.counter[i] = 0;
    }
    face_icon.owner_sub_mode = 50;
}

void face_icon_draw(sprite* s) {
    const bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    const s32 p = competition ? std::clamp(s->owner.words[1], 0, 3) : 0;
    ++face_icon.counter[p];
    const s32 character =
        face_player_character[competition ? p : std::clamp(mode.current_player, 0, 3)] & 3;
    const s32 f = face_icon_get(face_icon.kind[p], face_icon.counter[p], character);
    face_icon.angle = s16(face_icon.angle + 384);
    sprite_quad q{};
    q.bitmap_id = u32(f);
    q.x = s->x;
    q.y = s->y;
    q.depth = s->depth;
    q.scale_x = 0.5f;
    q.scale_y = 0.325f;
    q.u_right = 1.0f;
    q.v_bottom = 1.0f;
    q.angle = s32(1800.0f * ang_sin(u16(face_icon.angle)));
    q.alpha = 1.0f;
    q.minus_one = -1;
    q.flags = (s->flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    q.colour = 0xffffffff;
    q.squeeze_x = s->squeeze_x;
    sprite_put_quad(&q);
}
