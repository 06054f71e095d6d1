// GOAL: the picture that ghosts in from the diagonals, flashes and settles
// in a corner, and the "JUMP TO STAGE" line with its trail of echoes.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/banner.h"
#include "screens/banner_goal.h"
#include "stage/info.h"

namespace {

// Two independent sprites share one duration here: a picture drawn by goal_draw, and a text line
// moved by jump_line_main that leaves short-lived echoes. Both work out their look from elapsed
// ticks, the first owner word minus the timer, so screen_goal must start the two equal. goal_draw
// holds no animation state; at each draw it takes the whole pose from goal_banner_pose_at.
constexpr u32 GOAL_BITMAP = 0x602;

void goal_draw(sprite* s) {
    const s32 e = banner_elapsed(s);
    const goal_banner_pose pose = goal_banner_pose_at(e, s->owner_counter);
    // Place, scale and squeeze are stored back into the sprite, while alpha and grey go to the
    // quad alone.
    s->x = pose.x;
    s->y = pose.y;
    s->scale_x = s->scale_y = pose.scale;
    s->squeeze_x = s16(pose.squeeze_x);
    sprite_quad q{};
    q.bitmap_id = GOAL_BITMAP;
    q.depth = s->depth;
    q.scale_x = s->scale_x;
    q.scale_y = s->scale_y;
    q.u_right = 1.0f;
    q.v_bottom = 1.0f;
    q.angle = s->angle;
    q.alpha = pose.alpha;
    q.minus_one = -1;
    q.flags = (s->flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    q.colour = u32(sprite_alpha_byte(pose.alpha)) << 24 | u32(s->r) << 16 | u32(s->g) << 8 | s->b;
    const u32 g = u32(pose.grey);
    q.add_colour = g << 16 | g << 8 | g;
    q.squeeze_x = s->squeeze_x;
    if (e < 30) {
        static const s32 diagonals[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        // k falls from about 1 to 0 over 30 ticks, closing four copies onto the centre. At e = 15
        // it is about 0.5, so each copy stands 108 across and 96 down or up from the middle.
        const f32 k = 0.03333f * f32(30 - e);
        for (const auto& d : diagonals) {
            q.x = s->x + 216.0f * f32(d[0]) * k;
            q.y = s->y + 192.0f * f32(d[1]) * k;
            sprite_put_quad(&q);
        }
        return;
    }
    q.x = s->x;
    q.y = s->y;
    sprite_put_quad(&q);
}

// Sixteen steps of 1/32 take the starting alpha of 0.5 exactly to 0 as the timer ends. The add
// colours climb from 96 to 192 and from 127 to 239, so neither wraps its byte.
void jump_echo_main(u8* status, sprite* s) {
    s->add_g = u8(s->add_g + 6);
    s->add_b = u8(s->add_b + 7);
    s->depth += 0.1f;
    s->scale_x += 0.008f;
    s->scale_y += 0.008f;
    s->alpha -= 1.0f / 32.0f;
    s->outline_alpha = s->alpha;
    if (--s->owner_counter < 1) *status = 0;
}

void jump_line_main(u8* status, sprite* s) {
    const s32 e = banner_elapsed(s);
    if (e < 30)
        s->alpha = 0.03333f * f32(e);
    else if (s->owner_counter < 16)
        s->alpha = 0.06666f * f32(s->owner_counter);
    else
        s->alpha = 1.0f;
    // A full turn is 65536, so x sways 20 units every 128 ticks and y 10 units every 256. The
    // quarter-turn offset starts y at 250.
    s->x = 320.0f + 20.0f * ang_sin(u16(e * 512));
    s->y = 240.0f + 10.0f * ang_sin(u16(e * 256 + 16384));
    // An echo is left on odd ticks and lives 16 steps, so about eight trail the line. A full
    // sprite pool just drops that echo.
    if (e & 1) {
        if (sprite* echo = sprite_alloc()) {
            echo->x = s->x;
            echo->y = s->y;
            echo->align = s->align;
            echo->scale_x = s->scale_x;
            echo->scale_y = s->scale_y;
            echo->depth = s->depth + 0.1f;
            echo->r = s->r;
            echo->g = s->g;
            echo->b = s->b;
            echo->add_r = 0;
            echo->add_g = 96;
            echo->add_b = 127;
            echo->font = FONT_ASC_24x24;
            echo->owner_counter = 16;
            echo->alpha = 0.5f;
            echo->outline_alpha = 0.5f;
            echo->flags |= 0x80000000u | 0x20000000u | 0x1000u;
            echo->squeeze_x = s->squeeze_x;
            echo->main = jump_echo_main;
            sprite_set_text(echo, s->text);
        }
    }
    if (--s->owner_counter < 1) *status = 0;
}

} // namespace

goal_banner_pose goal_banner_pose_at(s32 e, s32 timer) {
    goal_banner_pose p{};
    const bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    const f32 start_y = competition ? 240.0f : 320.0f;
    f32 cx, cy;
    if (competition && mode.player_count >= 3) {
        cx = 320;
        cy = 430;
    } else {
        // At half scale a picture reaches a quarter of its width either side of its centre, so
        // this keeps the right edge near 620: width 256 gives 556, width 320 gives 540.
        cx = f32(556 - (banner_goal_width[banner_language()] - 256) / 4);
        cy = 410;
    }
    p.x = 320;
    p.y = start_y;
    p.scale = 1.0f;
    if (e < 30) {
        p.alpha = 0.016666f * f32(e);
        p.grey = 0;
    } else if (e < 45) {
        p.alpha = 1.0f;
        // Fifteen ticks cover almost half a turn, so the flash rises and falls once and stays
        // non-negative, as goal_draw's unsigned conversion needs.
        p.grey = 255.0f * ang_sin(u16((e - 30) * 2184));
    } else {
        p.alpha = timer < 16 ? 0.06666f * f32(timer) : 1.0f;
        p.grey = 0;
    }
    f32 k = 0;
    // The slide to the corner takes 30 ticks. At e = 195 the picture is halfway, at scale 0.75 and
    // squeeze 428.
    if (e >= 180 && e < 210) {
        k = f32(e - 180) / 30.0f;
        p.x = 320.0f + f32(e - 180) * (cx - 320.0f) / 30.0f;
        p.y = start_y + f32(e - 180) * (cy - start_y) / 30.0f;
        p.scale = 1.0f - 0.01666f * f32(e - 180);
    } else if (e >= 210) {
        k = 1;
        p.x = cx;
        p.y = cy;
        p.scale = 0.5f;
    }
    p.squeeze_x = 320.0f * (1.0f - k) + 536.0f * k;
    return p;
}

void screen_goal(s32 duration) {
    const s32 lang = banner_language();
    if (sprite* s = sprite_alloc()) {
        s->x = 320;
        s->y = mode.game_kind == GAME_KIND_COMPETITION ? 240.0f : 320.0f;
        s->depth = 0.05f;
        s->font = FONT_ASC_72x64;
        s->align = 4;
        s->owner_counter = s16(duration);
        s->owner.words[0] = duration;
        s->flags |= 0x1001000;
        s->squeeze_x = 320;
        s->main = banner_countdown_main;
        s->draw = goal_draw;
        sprite_set_text(s, "GOAL");
    }
    // The picture is already made; an advance of exactly one floor gets no jump line.
    if (info.floors_advanced == 1) return;
    if (sprite* s = sprite_alloc()) {
        s->x = 320;
        s->y = 240;
        s->align = 4;
        s->r = 0;
        s->g = 192;
        s->b = 255;
        s->scale_x = (lang == 1 || lang == 2) ? 1.2f : 1.33334f;
        s->scale_y = 0.8f;
        s->font = FONT_ASC_24x24;
        s->owner_counter = s16(duration);
        s->owner.words[0] = duration;
        s->alpha = 1.0f;
        s->outline_alpha = 1.0f;
        s->flags |= 0x80000000u | 0x20000000u | 0x1000u;
        s->main = jump_line_main;
        sprite_printf(s, banner_jump_text[lang], s32(info.floor));
    }
}
