// The per-player elements of the heads-up display: lives, the banana counter
// with its pick-up swing, and the speed meter.
#include "core/math/math_angle.h"
#include "core/math/math_vec.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "render/bitmap.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "screens/disp_nml.h"
#include "screens/face_icon.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>

// Builds the sprites for a player's lives, bananas and speed, and refreshes them from the ball
// records. Each request function turns a position flag into an anchor, places its sprites around
// it and hands the anchor's player on in owner.words; disp_nml_ball_of later turns that number
// into a ball, with -1 for the current one. Banana pick-ups take another path: disp_nml_banana_get
// pushes a notice on a shared stack, and the icon's callback plays and removes it. The icon must
// exist first, as disp_nml_banana_req clears the stack when it makes one.
u8 disp_nml_practice_options[2] = {0, 0};
disp_nml_banana_stack disp_nml_bananas = {};

namespace {

// duration is in ticks and swing_speed is the angle per tick: 20 * 3276 is 65520, about one full
// turn, so a single banana swings through one cycle and a bunch, with 60 ticks, through three.
struct banana_animation {
    s32 duration;
    s32 swing_speed;
};
constexpr banana_animation banana_animations[2] = {{20, 3276}, {60, 3276}};
constexpr f32 bunch_keys[3][7] = {
    {1, 1, 1, 0, 0, 1, 1}, {0, 0.5f, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1}};

// Blends linearly between neighbouring keys: channel 0 at frame 2.5 lies halfway from 1 to 0,
// which gives 0.5. The clamped indices let frame 6 read the last key twice instead of running past
// it.
f32 bunch_key(s32 channel, f32 frame) {
    const s32 i = std::clamp(s32(frame), 0, 6);
    const s32 j = std::min(i + 1, 6);
    const f32 k = frame - f32(i);
    return bunch_keys[channel][i] + (bunch_keys[channel][j] - bunch_keys[channel][i]) * k;
}

s32 current_player() {
    return std::clamp(mode.current_player, 0, 3);
}

} // namespace

sprite* disp_nml_sprite(s8 kind, f32 x, f32 y, s16 squeeze_x) {
    sprite* s = sprite_alloc();
    if (!s) return nullptr;
    s->kind = kind;
    s->x = x;
    s->y = y;
    s->flags |= SPRQ_SQUEEZE;
    s->squeeze_x = squeeze_x;
    return s;
}

ball* disp_nml_ball_of(s32 player) {
    // The current player's pool slot stands in while nowball is null.
    if (player < 0) return nowball ? nowball : &ball_pool[current_player()];
    return &ball_pool[std::clamp(player, 0, BALL_SLOTS - 1)];
}

disp_nml_anchor disp_nml_anchor_of(disp_nml_element element, s32 flag, s32 arg) {
    // The banana bars of the upper views stand as near their views' top edge
    // as the lower views' do below the divider: lower, a bar covers the goal's
    // clock where the goal stands ahead at the floor's start.
    static const f32 anchors[3][4][2] = {
        {{60, 100}, {60, 300}, {584, 100}, {584, 300}},
        {{30, 10}, {30, 250}, {544, 10}, {544, 250}},
        {{30, 200}, {30, 420}, {530, 200}, {530, 420}},
    };
    disp_nml_anchor a{};
    s32 row = -1;
    switch (flag) {
    case DISP_NML_TOP_LEFT:
        row = 0;
        break;
    case DISP_NML_BOTTOM_LEFT:
        row = 1;
        break;
    case DISP_NML_TOP_RIGHT:
        row = 2;
        break;
    case DISP_NML_BOTTOM_RIGHT:
        row = 3;
        break;
    case DISP_NML_AT:
        // For example, 512040 unpacks to x 512 and y 40, so y must stay below 1000.
        a.x = f32(arg / 1000);
        a.y = f32(arg % 1000);
        a.squeeze_x = element == DISP_NML_SPEED ? 96 : 544;
        a.player = -1;
        return a;
    default:
        // row is still -1 here, so these calls must not return: the lookup below would index
        // outside the table.
        switch (element) {
        case DISP_NML_LIVES:
            OSPanic("disp_nml.cpp", 992, "Unknown disp_nml_life_req flag.\n");
        case DISP_NML_BANANAS:
            OSPanic("disp_nml.cpp", 870, "Unknown disp_nml_banana_req flag.\n");
        default:
            OSPanic("disp_nml.cpp", 560, "Unknown disp_nml_speed_req flag.\n");
        }
    }
    a.x = anchors[element][row][0];
    a.y = anchors[element][row][1];
    a.squeeze_x = row < 2 ? 96 : 544;
    a.player = arg;
    return a;
}

// Lives.

void disp_nml_life_count_main(u8*, sprite* s) {
    const ball* b = disp_nml_ball_of(-1);
    // Shows one less than the record holds, but not below 0: 3 lives print 2. From 10 up the two
    // digits are narrowed to 0.6.
    const s32 n = std::max(0, s32(b->lives) - 1);
    sprite_printf(s, "%d", n);
    s->scale_x = n < 10 ? 1.0f : 0.6f;
}

void disp_nml_player_label_draw(sprite* s) {
    // The sheet row for each player number: player 0 uses the third row, player 3 the first.
    static const s32 rows[4] = {2, 1, 3, 0};
    const s32 column = std::clamp(s->owner.words[0], 0, 3);
    const s32 player = std::clamp<s32>(disp_nml_ball_of(column)->player, 0, 3);
    const u32 id = 0x607;
    const f32 tw = f32(std::max<u16>(1, bitmap_width(id))),
              th = f32(std::max<u16>(1, bitmap_height(id)));
    sprite_quad q{};
    q.bitmap_id = id;
    q.x = s->x;
    q.y = s->y;
    q.depth = s->depth;
    // Cells are 28 by 16, so column 2 spans 56 to 84 of the sheet's width.
    q.u_left = f32(column * 28) / tw;
    q.u_right = f32(column * 28 + 28) / tw;
    q.v_top = f32(rows[player] * 16) / th;
    q.v_bottom = f32(rows[player] * 16 + 16) / th;
    // The quad is as big as the whole sheet times its scale: one cell's share.
    q.scale_x = s->scale_x * 28.0f / tw;
    q.scale_y = s->scale_y * 16.0f / th;
    q.angle = s->angle;
    q.alpha = s->alpha;
    q.minus_one = -1;
    q.flags = (s->flags & ~SPRQ_ANCHOR_MASK) | SPRQ_ANCHOR_CENTRE;
    q.colour = u32(sprite_alpha_byte(s->alpha)) << 24 | u32(s->r) << 16 | u32(s->g) << 8 | s->b;
    q.add_colour = u32(s->add_r) << 16 | u32(s->add_g) << 8 | s->add_b;
    q.squeeze_x = s->squeeze_x;
    sprite_put_quad(&q);
}

void disp_nml_life_req(s32 flag, s32 arg) {
    const disp_nml_anchor a = disp_nml_anchor_of(DISP_NML_LIVES, flag, arg);
    const f32 x = a.x, y = a.y;
    const s16 c = a.squeeze_x;
    const bool normal = mode.game_kind == GAME_KIND_CHALLENGE;
    const s32 lives = disp_nml_ball_of(-1)->lives;
    face_icon_reset_for_hud();
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y, c)) {
        s->bitmap_id = 0x604;
        s->align = 4;
        s->depth = 0.11f;
        sprite_set_text(s, "game_kiwaku_saru");
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y - 2, c)) {
        s->depth = 0.08f;
        s->owner.words[1] = a.player;
        s->draw = face_icon_draw;
        sprite_set_text(s, "saru");
    }
    auto player_label = [&](f32 lx, f32 ly) {
        if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, lx, ly, c)) {
            s->align = 4;
            // The element's own player; the one whose turn it is when the
            // element follows the current player.
            s->owner.words[0] = a.player >= 0 ? a.player : current_player();
            s->draw = disp_nml_player_label_draw;
            sprite_printf(s, "%dP", current_player() + 1);
        }
    };
    if (mode.game_kind == GAME_KIND_COMPETITION) player_label(x, y + 35);
    // Outside the challenge game the element ends with the face and its frame, plus the label in
    // competition.
    if (!normal) return;
    auto text = [&](f32 tx, f32 ty, bool shadow, const char* str) -> sprite* {
        sprite* s = disp_nml_sprite(SPRITE_KIND_TEXT, tx, ty, c);
        if (!s) return nullptr;
        s->font = 98;
        s->align = 4;
        if (shadow) {
            s->r = s->g = s->b = 0;
            s->alpha = 0.5f;
        } else {
            s->depth = 0.09f;
        }
        sprite_set_text(s, str);
        return s;
    };
    text(x + 27, y - 15, true, ":");
    text(x + 25, y - 17, false, ":");
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x + 48, y - 24, c)) {
        s->bitmap_id = 0x604;
        s->align = 4;
        s->depth = 0.11f;
        s->scale_x = s->scale_y = 0.71428f;
        sprite_set_text(s, "game_kiwaku_saru mini");
    }
    // The number is made twice, as a half-transparent black copy set off by 2 and as the plain
    // one; both run the same callback so that they stay equal.
    for (bool shadow : {true, false}) {
        const f32 d = shadow ? 2.0f : 0.0f;
        if (sprite* s = text(x + 48 + d, y - 24 + d, shadow, "")) {
            s->owner.words[0] = lives;
            s->main = disp_nml_life_count_main;
            sprite_printf(s, "%d", lives);
        }
    }
    // With two or more players the label tells whose turn it is, at a fixed place rather than
    // relative to the anchor.
    if (mode.player_count >= 2) player_label(610, 96);
}

// Bananas.

s32 disp_nml_banana_get(s32 n) {
    if (!sprite_find(DISP_NML_ID_BANANA_ICON)) return 0;
    // With 8 notices waiting a further one is dropped, yet the result is still 1, as it reports
    // only that the icon exists.
    if (disp_nml_bananas.count < 8)
        disp_nml_bananas.entries[disp_nml_bananas.count++] = n == 1 ? 0 : 1;
    return 1;
}

void disp_nml_banana_icon_main(u8*, sprite* s) {
    disp_nml_banana_stack& st = disp_nml_bananas;
    s16& counter = s->owner_counter;
    if (counter == 0) {
        // The 1 added here is taken off on the next tick, so the swing starts at the full
        // duration.
        if (st.count > 0) counter = s16(banana_animations[st.entries[st.count - 1]].duration + 1);
        return;
    }
    if (counter < 0) return;
    --counter;
    // Read afresh each tick, so a notice pushed during a swing takes over at once while the count
    // runs on; the equal swing speeds keep the angle from jumping.
    const u8 top = st.count > 0 ? st.entries[st.count - 1] : 0;
    if (counter > 0) {
        // 8192 is an eighth of a turn, so the icon swings up to 45 degrees each way.
        s->angle = s16(8192.0f * ang_sin(u16(banana_animations[top].swing_speed * counter)));
        if (top == 1) {
            // Twelve ticks run through the frames from 5.5 down to 0, so the 60 ticks of a bunch
            // hold five colour cycles.
            const f32 frame = 0.5f * f32(counter % 12);
            s->add_r = u8(128.0f * bunch_key(0, frame));
            s->add_g = u8(128.0f * bunch_key(1, frame));
            s->add_b = u8(128.0f * bunch_key(2, frame));
        }
        return;
    }
    // Drops the finished notice and clears the tilt and tint; with the counter at 0, the next tick
    // takes up the one below.
    if (st.count > 0) --st.count;
    s->angle = 0;
    s->add_r = s->add_g = s->add_b = 0;
}

void disp_nml_banana_shadow_main(u8*, sprite* s) {
    if (s->parent) s->angle = s->parent->angle;
}

void disp_nml_banana_count_main(u8*, sprite* s) {
    sprite_printf(s, "%03d", disp_nml_ball_of(s->owner.words[0])->bananas);
}

void disp_nml_banana_req(s32 flag, s32 arg) {
    const disp_nml_anchor a = disp_nml_anchor_of(DISP_NML_BANANAS, flag, arg);
    const f32 x = a.x, y = a.y;
    const s16 c = a.squeeze_x;
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y, c)) {
        s->bitmap_id = 0x603;
        s->depth = 0.11f;
        sprite_set_text(s, "game_kiwaku_banana");
    }
    if (sprite* icon = disp_nml_sprite(SPRITE_KIND_BITMAP, x - 2, y - 2, c)) {
        icon->bitmap_id = 0x601;
        icon->id = DISP_NML_ID_BANANA_ICON;
        icon->depth = 0.09f;
        icon->owner_counter = 0;
        icon->main = disp_nml_banana_icon_main;
        sprite_set_text(icon, "game_banana");
        // Notices left from an earlier display would otherwise swing the new icon.
        disp_nml_bananas = {};
        if (sprite* s = sprite_alloc_child(icon)) {
            s->kind = SPRITE_KIND_BITMAP;
            s->bitmap_id = 0x601;
            s->x = -22;
            s->y = 2;
            s->flags |= SPRQ_SQUEEZE;
            s->squeeze_x = c;
            s->r = s->g = s->b = 0;
            s->alpha = 0.5f;
            s->main = disp_nml_banana_shadow_main;
            sprite_set_text(s, "game_banana kage");
        }
    }
    for (bool shadow : {false, true}) {
        const f32 d = shadow ? 2.0f : 0.0f;
        if (sprite* s = disp_nml_sprite(SPRITE_KIND_TEXT, x + 23 + d, y + 1 + d, c)) {
            s->font = 94;
            if (shadow) {
                s->r = s->g = s->b = 0;
                s->alpha = 0.5f;
            } else {
                s->depth = 0.09f;
            }
            s->owner.words[0] = a.player;
            s->main = disp_nml_banana_count_main;
            // Fills in the text at once instead of waiting for the first tick; the callback
            // ignores its status argument, so null will do.
            disp_nml_banana_count_main(nullptr, s);
        }
    }
}

// Speed.

s32 disp_nml_speed_value(f32 units_per_tick, s32 language, s32 rate) {
    const f32 d = language == 0 ? 1609.3f : 1000.0f;
    // Units per tick become units per hour, then miles for language 0 and kilometres for the rest:
    // 0.1 at a rate of 60 is 21600 an hour, shown as 13 or 21. The cap of 999 keeps the meter to
    // three digits.
    const f32 speed = units_per_tick * 60.0f * 60.0f * f32(rate) / d;
    return speed >= 999.0f ? 999 : s32(speed);
}

u16 disp_nml_speed_caption(s32 language) {
    // Each language's own file holds the caption of its unit at 25; Japanese
    // reads the English file, whose caption says mph, but counts in km/h, so
    // it takes the km/h caption kept beside it.
    const bool reads_english_file = language < 0 || language >= BITMAP_LANGUAGE_COLUMNS;
    return language != 0 && reads_english_file ? 0x61f : 0x619;
}

void disp_nml_speed_main(u8*, sprite* s) {
    const ball* b = disp_nml_ball_of(s->owner.words[0]);
    const f32 v = std::sqrt(b->velocity.x * b->velocity.x + b->velocity.y * b->velocity.y +
                            b->velocity.z * b->velocity.z);
    // A rate of 0 would make every speed read 0, so 50 stands in until a positive one is set.
    sprite_printf(s, "%3d",
                  disp_nml_speed_value(v, language_index, tick_rate > 0 ? tick_rate : 50));
}

void disp_nml_speed_req(s32 flag, s32 arg) {
    const disp_nml_anchor a = disp_nml_anchor_of(DISP_NML_SPEED, flag, arg);
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, a.x + 48, a.y, a.squeeze_x)) {
        // Chosen once here, while the value follows language_index each tick, so after a language
        // change the display must be rebuilt for the two to agree.
        s->bitmap_id = disp_nml_speed_caption(language_index);
        sprite_set_text(s, "game_speed");
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_TEXT, a.x, a.y, a.squeeze_x)) {
        s->font = 97;
        s->owner.words[0] = a.player;
        s->main = disp_nml_speed_main;
        disp_nml_speed_main(nullptr, s);
    }
}
