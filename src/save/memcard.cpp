#include "save/memcard.h"

#include "render/bitmap.h"
#include "render/sprite_quad.h"
#include "render/text.h"

#include <cstdio>

namespace {

s32 last_result;
bool last_ok;
s32 message = -1;
s32 caption = -1;

} // namespace

void memcard_init() {
    last_result = 0;
    last_ok = false;
    message = caption = -1;
}

void memcard_update() {}

// No card: every job ends at once without a result.
void memcard_start(s32, s32, const memcard_request*) {
    last_ok = false;
    last_result = MEMCARD_NO_CARD;
}

bool memcard_is_busy() {
    return false;
}

bool memcard_has_result() {
    return last_ok;
}

s32 memcard_result_code() {
    return last_result;
}

void memcard_cursor_set(s32, s32 message_id, s32 caption_id, s32) {
    message = message_id;
    caption = caption_id;
}

void memcard_cursor_clear() {
    message = caption = -1;
}

s32 memcard_message_shown() {
    return message;
}

s32 memcard_caption_shown() {
    return caption;
}

namespace {

struct message_text {
    s32 id;
    const char* text;
};
constexpr message_text messages[] = {
    {22, "OK: A"},
    {37, "No more files can be made on the Memory Card."},
    {71, "There is no Memory Card in slot 1."},
    {72, "Start without saving: A    Try again: X"},
    {78, "Reading the Memory Card in slot 1. Do not remove it."},
    {91, "The game data could not be saved."},
    {92, "There is not enough space on the Memory Card."},
};

const char* text_of(s32 id) {
    for (const message_text& m : messages)
        if (m.id == id) return m.text;
    return nullptr;
}

void line(const char* text, f32 y) {
    if (!text) return;
    text_reset();
    text_set_font(FONT_ASC_8x16);
    text_set_depth(0.005f);
    text_set_color(0xffffff);
    text_set_pos(320.0f - 0.5f * text_width(text), y);
    text_draw_string(text);
}

// A dark panel behind the lines.
void panel() {
    sprite_quad q{};
    q.bitmap_id = BITMAP_COM_WHITE;
    q.x = 320.0f;
    q.y = 240.0f;
    q.depth = 0.006f;
    q.scale_x = 64.0f;
    q.scale_y = 10.0f;
    q.u_right = q.v_bottom = 1.0f;
    q.alpha = 0.75f;
    q.minus_one = -1;
    q.flags = SPRQ_ANCHOR_CENTRE;
    q.colour = u32(sprite_alpha_byte(q.alpha)) << 24;
    sprite_put_quad(&q);
}

} // namespace

void memcard_screen_draw() {
    if (message < 0) return;
    panel();
    line(text_of(message), 220.0f);
    line(text_of(caption), 250.0f);
}

s32 memcard_port() {
    return 0;
}
