// The score counter: a frame, the digits counting up towards the current
// ball's score, and the caption.
#include "render/bitmap.h"
#include "render/text.h"
#include "screens/disp_nml.h"
#include "world/ball_record.h"

#include <algorithm>

s32 disp_nml_score_step(s32 shown, s32 score) {
    // A tenth of the way each tick, at least one point: the count ends on
    // the score itself, whatever its size (a float would miss the units of
    // a nine-digit score).
    if (shown < score) shown += s32(std::max<s64>(1, (s64(score) - shown + 1) / 10));
    return shown;
}

void disp_nml_score_main(u8*, sprite* s) {
    const s32 score = nowball ? nowball->score : 0;
    s32& shown = s->owner.words[3];
    shown = disp_nml_score_step(shown, score);
    sprite_printf(s, "%07d", shown);
}

// The digits' space: from the frame's right edge to 8 units short of the
// TIME panel's frame (200 wide about x 320, the frame at x 24, 76 wide).
// Seven digits stand in it as they are; a longer score, up to the nine of
// the Ultimate's cap, is narrowed to it.
constexpr f32 SCORE_DIGITS_ROOM = 320.0f - 100.0f - 8.0f - (24.0f + 76.0f);

void disp_nml_score_draw(sprite* s) {
    const sprite* frame = s->parent;
    if (!frame) return;
    const f32 w = f32(bitmap_width(frame->bitmap_id));
    text_reset();
    text_set_font(s->font);
    text_set_spacing2(1.0f, 0.0f);
    if (const f32 width = text_width(s->text); width > SCORE_DIGITS_ROOM)
        text_set_scale(SCORE_DIGITS_ROOM / width, 1.0f);
    text_set_color(0x000000);
    text_set_alpha(0.5f);
    text_set_depth(s->depth + 0.01f);
    text_set_pos(frame->x + w + 2.0f, frame->y + s->y + 2.0f);
    text_draw_string(s->text);
    text_set_color(0xffffff);
    text_set_alpha(1.0f);
    text_set_depth(s->depth);
    text_set_pos(frame->x + w, frame->y + s->y);
    text_draw_string(s->text);
}

void disp_nml_score_req(f32 x, f32 y) {
    sprite* frame = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y, 96);
    if (frame) {
        frame->bitmap_id = 0x605;
        sprite_set_text(frame, "game_kiwaku_score");
        if (sprite* s = sprite_alloc_child(frame)) {
            s->kind = SPRITE_KIND_TEXT;
            s->font = 94;
            s->x = 0;
            s->y = 1;
            s->flags |= SPRQ_SQUEEZE;
            s->squeeze_x = 96;
            // A score below zero (no game makes one) shows as none.
            s->owner.words[3] = nowball ? std::max(0, nowball->score) : 0;
            s->main = disp_nml_score_main;
            s->draw = disp_nml_score_draw;
            sprite_printf(s, "%07d", s->owner.words[3]);
        }
    }
    if (sprite* s = disp_nml_sprite(SPRITE_KIND_BITMAP, x, y, 96)) {
        s->bitmap_id = 0x60b;
        s->depth = 0.09f;
        sprite_set_text(s, "game_socre_asc");
    }
}
