// The sprites of the attract and title mode: the logo pair, the title
// picture, the legal line, the "PRESS START" prompt whose letters glow in a
// travelling wave, the left-stick prompt pictures and the controls
// description. The attract mode creates them and kills them by id.
#pragma once
#include "platform/types.h"

struct sprite;

enum : s8 {
    TITLE_SPRITE_PROMPT = 1, // every letter of "PRESS START"
    TITLE_SPRITE_LOGO = 3,
    TITLE_SPRITE_CONTROLS = 17,
    TITLE_SPRITE_LEGAL_MARK = 37,
    TITLE_SPRITE_LEGAL_TEXT = 38,
    TITLE_SPRITE_TITLE = 113,
};

// Owner words of these sprites: the timer, and the parameter that their
// owner sets (-1 fades the legal line out; 1 closes the controls sprite).
constexpr s32 TITLE_WORD_TIMER = 0;
constexpr s32 TITLE_WORD_PARAM = 1;
constexpr s32 TITLE_WORD_LENGTH = 2;

// Pictures of the attract group (group 2).
enum : u32 {
    TITLE_BMP_LOGO_PLUS = 0x201,
    TITLE_BMP_STICK = 0x203,
    TITLE_BMP_LOGO = 0x205,
    TITLE_BMP_TITLE = 0x206,
    TITLE_BMP_TITLE_WIDE = 0x207,
};
// The legal mark: picture 13 of the common group.
constexpr u32 TITLE_BMP_LEGAL_MARK = 13;

// The title sprites' wide form; the attract mode sets it.
extern u8 adv_title_wide;

extern const char* const title_prompt_text[6];
extern const char* const title_controls_text[6];
extern const char* const title_legal_text;
// The legal line sits at the bottom right: its mark at x 520 with the text
// 6 to its right, moved left as far as a longer notice needs to end by x 624.
constexpr f32 TITLE_LEGAL_MARK_X = 520.0f;
constexpr f32 TITLE_LEGAL_TEXT_X = 6.0f;
constexpr f32 TITLE_LEGAL_RIGHT = 624.0f;
f32 title_legal_mark_x();

void screen_logo();
// The title picture, fading in over n ticks (n at least 1).
void screen_title(s32 n);
// mode 1 follows the ranking board's width (board_width, when set).
void screen_legal_line(s32 mode);
extern s32 (*title_board_width_hook)();
// mode 2 the title screen's place, 3 the movie's, other values the default.
void screen_press_start(s32 mode);
void screen_stick_prompt(s32 timer);
void screen_stick_prompt_main();
void screen_controls();
// The width of the controls screen's caption in the current language, in
// font 3: its two faces flank it.
f32 screen_controls_caption_width();

// The glow added to a prompt letter at its timer (r, g, b each 0-63).
void title_prompt_glow(s32 timer, u8* r, u8* g, u8* b);
// The stick picture's alpha as its timer runs down.
f32 title_stick_alpha(s32 timer);
