// The memory-card screen in its plain form: the shown title and body as one
// short English line each in a dark panel, and a question's YES / NO with
// the cursor. The full screens and their translations replace it.
#include "render/bitmap.h"
#include "render/sprite_quad.h"
#include "render/text.h"
#include "save/memcard.h"

namespace {

struct message_text {
    s32 id;
    const char* text;
};
constexpr message_text messages[] = {
    {22, "OK: A"},
    {37, "No more files can be made on the memory card."},
    {71, "There is no memory card in slot 1."},
    {72, "A: start without saving    X: try again"},
    {73, "The memory card in slot 1 is unformatted."},
    {74, "A: start without saving  X: try again  Y: format"},
    {75, "The data was not saved."},
    {77, "Please press A"},
    {78, "Checking the memory card in slot 1. Do not remove it."},
    {79, "Now formatting"},
    {80, "Format failed."},
    {81, "Format successful"},
    {82, "Format the memory card in slot 1?"},
    {83, "A: continue without saving    X: retry"},
    {84, "A: quit without saving  X: try again  Y: format"},
    {85, "Now saving"},
    {87, "The data exists on the card. Overwrite it?"},
    {88, "Save the game data onto the memory card in slot 1?"},
    {90, "The data on the card may be damaged. Overwrite it?"},
    {91, "The data could not be saved."},
    {92, "Not enough space on the memory card. Continue without saving?"},
    {93, "Memory card error! Check the card in slot 1."},
    {94, "Save failed! Check the card in slot 1."},
    {98, "Save now?"},
    {99, "Do not remove the memory card or switch off."},
    {100, "No memory card in slot 1. Start without saving?"},
    {101, "No memory card detected in slot 1."},
    {102, "Format failed!"},
    {103, "Not enough space for replays and ultimate data."},
    {105, "No memory card in slot 1."},
    {111, "Save successful"},
    {113, "Not enough space to save this replay."},
    {119, "A: continue without saving    X: try again"},
    {120, "A: continue without saving  X: try again  Y: format"},
    {122, "Not enough space to save replays."},
    {126, "Not enough space to save the ultimate data."},
    {129, "The game data has changed. Overwrite it?"},
    {132, "Not enough space to save the game data."},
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

// The question a save step asks (0 none).
s32 question_of(const mc_state& s) {
    if (s.phase != MEMCARD_SAVE) return 0;
    switch (s.step) {
    case 2:
        return 87;
    case 3:
        return 88;
    case 4:
        return 82;
    case 5:
        return 98;
    case 6:
        return 129;
    case 13:
        return 92;
    case 15:
        return 90;
    default:
        return 0;
    }
}

} // namespace

void memcard_screen_draw() {
    const mc_state& s = mc_card_state;
    if (s.job && s.phase <= MEMCARD_DELETE) {
        if (const s32 q = question_of(s)) {
            panel();
            line(text_of(q), 220.0f);
            line(s.job->cursor == 0 ? "> YES <     NO  " : "  YES     > NO <", 250.0f);
            return;
        }
    }
    const s32 message = memcard_message_shown();
    if (message < 0) return;
    panel();
    line(text_of(message), 220.0f);
    line(text_of(memcard_caption_shown()), 250.0f);
}
