// The competition's finish-place pop-ups: the place in the middle of the
// finisher's view, then its bonus with a banana icon and, in a run of wins,
// the streak.
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/language.h"
#include "render/sprite.h"
#include "render/sprite_text.h"
#include "render/text.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/camera_record.h"

#include <algorithm>

namespace {

constexpr u32 MODE_FLAG_STREAK_BONUS = 0x800;

// Owner words of the place sprite (the fit a float).
enum { W_PLACE, W_PLAYER, W_FIT };

const char* const place_text[5] = {"", "1ST", "2ND", "3RD", "4TH"};

const char* const streak_text[LANGUAGE_COUNT] = {
    "STRAIGHT\n VICTORIES X %d", "DIREKTE\n SIEGE X %d",        "VICTOIRES\n CONSECUTIVES X %d",
    "VICTORIAS\n DIRECTAS X %d", "VITTORIE\n CONSECUTIVE X %d", "STRAIGHT\n VICTORIES X %d",
};

const char* bonus_word() {
    switch (language_index) {
    case 3:
        return "BONIFICACI\xd3N";
    default:
        return "BONUS";
    }
}

// The middle of a player's view on the screen (the whole screen without a
// camera of its own).
void view_middle(s32 player, f32* x, f32* y) {
    const camera* c = (player >= 0 && player < CAMERA_COUNT) ? &camera_pool[player] : nullptr;
    const f32 vx = c ? c->viewport_x : 0.0f, vy = c ? c->viewport_y : 0.0f;
    const f32 vw = c ? c->viewport_w : 1.0f, vh = c ? c->viewport_h : 1.0f;
    *x = 640.0f * (vx + vw * 0.5f);
    *y = 480.0f * (vy + vh * 0.5f);
}

// The largest scale at which the sprite's text stays inside its player's
// view, centred on the view's middle: the place letters zoom in from four
// times their size, which in a quarter of the screen would reach into the
// neighbours' views.
f32 view_fit_scale(const sprite* s, s32 player) {
    const camera* c = (player >= 0 && player < CAMERA_COUNT) ? &camera_pool[player] : nullptr;
    const f32 vw = 640.0f * (c ? c->viewport_w : 1.0f), vh = 480.0f * (c ? c->viewport_h : 1.0f);
    s32 w = 0, h = 0;
    sprite_text_size(s, &w, &h);
    f32 fit = 1e9f;
    if (w > 0) fit = std::min(fit, vw / f32(w));
    if (h > 0) fit = std::min(fit, vh / f32(h));
    return fit;
}

// The bonus line stands this far below the middle of its view: clear under
// the place letters once they have risen and under the RESULT's place badge
// (to 9 above the middle), clear above the RESULT's total (from 42 below).
constexpr f32 BONUS_BELOW_MIDDLE = 22.0f;

ball* ball_of(s32 player) {
    return player >= 0 && player < BALL_SLOTS ? &ball_pool[player] : nullptr;
}

void ease_alpha(sprite* s) {
    s->alpha += 0.1f * (1.0f - s->alpha);
}

void write_bonus(sprite* s, s32 bonus) {
    const char* format = bonus < 10 ? "%s  +%1d" : bonus < 100 ? "%s  +%2d" : "%s  +%3d";
    sprite_printf(s, format, bonus_word(), bonus);
}

void start_bonus(sprite* place) {
    s32 player = place->owner.words[W_PLAYER];
    ball* b = ball_of(player);
    if (!b) return;
    s32 bonus = b->finish_bonus;
    if (sprite* s = sprite_alloc()) {
        f32 middle_x, middle_y;
        view_middle(player, &middle_x, &middle_y);
        s->x = place->x;
        s->y = middle_y + BONUS_BELOW_MIDDLE;
        s->font = FONT_ASC_24x24;
        s->align = 4;
        s->r = 255;
        s->g = 191;
        s->b = 0;
        s->alpha = 0.0f;
        s->depth = place->depth;
        s->owner.words[W_PLAYER] = player;
        s->main = info_bonus_popup_tick;
        sprite_set_text(s, language_index == 3 ? "BONIFICACI\xd3N  +000" : "BONUS  +000");
        if (sprite* icon = sprite_alloc_child(s)) {
            icon->kind = SPRITE_KIND_BITMAP;
            icon->x = -140.0f + (bonus < 10 ? 48.0f : bonus < 100 ? 24.0f : 0.0f);
            icon->y = -2.0f;
            icon->scale_x = icon->scale_y = 0.3f;
            icon->alpha = 0.0f;
            icon->main = info_bonus_icon_tick;
            // The banana picture is not on the demo disc yet.
            icon->hidden = SPRITE_HIDDEN;
            sprite_set_text(icon, "bonus banana.pic");
        }
    }
    if ((mode.flag & MODE_FLAG_STREAK_BONUS) && b->win_streak >= 2) {
        if (sprite* s = sprite_alloc()) {
            s->x = place->x + 15.0f;
            s->y = place->y - 21.0f;
            s->font = FONT_ASC_24x24;
            s->align = 4;
            s->r = 255;
            s->g = 192;
            s->b = 0;
            s->scale_x = 0.4f;
            s->scale_y = 0.5f;
            s->owner_counter = 45;
            s->alpha = 0.0f;
            s->depth = place->depth;
            s->main = info_streak_popup_tick;
            s32 lang = std::clamp(language_index, 0, LANGUAGE_COUNT - 1);
            sprite_printf(s, streak_text[lang], s32(b->win_streak));
        }
    }
}

} // namespace

void info_rank_popup(ball* b) {
    s32 place = b->finish_order;
    if (place <= 0) return;
    sprite* s = sprite_alloc();
    if (!s) return;
    s32 player = b->player;
    view_middle(player, &s->x, &s->y);
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->r = s->g = s->b = 255;
    s->depth = 0.1f;
    s->owner.words[W_PLACE] = place;
    s->owner.words[W_PLAYER] = player;
    s->owner_counter = 0;
    s->alpha = 0.0f;
    s->main = info_rank_popup_tick;
    sprite_set_text(s, place_text[std::min(place, 4)]);
    s->owner.floats[W_FIT] = view_fit_scale(s, player);
}

void info_rank_popup_tick(u8*, sprite* s) {
    s32 counter = ++s->owner_counter;
    if (counter < 16) {
        const f32 zoom = 1.0f + 0.2f * f32(15 - counter);
        s->scale_x = s->scale_y = std::max(1.0f, std::min(zoom, s->owner.floats[W_FIT]));
        s->alpha = 0.066666f * f32(counter);
    } else {
        s->scale_x = s->scale_y = 1.0f;
        s->alpha = 1.0f;
    }
    if (counter >= 61 && counter <= 104) s->y -= 1.0f;
    if (counter == 120 && s->owner.words[W_PLACE] != 0) start_bonus(s);
}

void info_bonus_popup_tick(u8*, sprite* s) {
    ease_alpha(s);
    ball* b = ball_of(s->owner.words[W_PLAYER]);
    write_bonus(s, b ? b->finish_bonus : 0);
}

void info_bonus_icon_tick(u8*, sprite* s) {
    ease_alpha(s);
}

void info_streak_popup_tick(u8*, sprite* s) {
    if (s->owner_counter > 0) --s->owner_counter;
    if (s->owner_counter == 0 && f32(game_rand()) / 2147483648.0f < 0.01f) s->owner_counter = 45;
    ease_alpha(s);
    u8 v = u8(std::clamp(255.0f * ang_sin(u16(s->owner_counter * 696)), 0.0f, 255.0f));
    s->r = s->g = s->b = v;
}
