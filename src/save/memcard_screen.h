// The memory-card screens drawn by the 2-D pass.
#pragma once
#include "platform/types.h"

// The message window: bitmap 93 of group 0, 416 x 176 with its rim inside a
// 16-unit margin, stretched around each text.
constexpr u32 MEMCARD_WINDOW_BITMAP = 93;

// The backdrop's fade counter (0 to 8), kept between frames.
extern u8 memcard_backdrop;

// Every displayed frame: the backdrop, a question screen, the title flow's
// save question, or the generic screen of the job or the notice.
void memcard_draw();
// A text in the message window at the text position, by the text anchor.
void memcard_text_put(const char* text);
// The widest a line of the card screens' texts is drawn: with the window's
// border the box stays inside the screen's safe area (x 32 to 608).
constexpr f32 MEMCARD_TEXT_WIDTH_LIMIT = 544.0f;
// Breaks every line of a text wider than limit (measured with the current
// text state) at its last space that leaves the line within it, the rest
// running on into the next line unless that starts with a button mark; a
// line with no such space stays whole.
void memcard_text_wrap(char* text, f32 limit);
// Formats into at most 512 bytes and puts the text.
void memcard_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends a text within size bytes, cut at the start of a character.
void memcard_text_cut(char* text, u32 size);
// The YES/NO highlight's grey level at a tick of the job clock.
u32 memcard_blink_level(u32 tick, bool latched);
// The level name of the play statistics' level word ("" for a word that
// names no level).
const char* memcard_level_text(u32 word);
// A generic screen's title text with its placeholders replaced (FILE by
// the file-name message, the sizes, FREE by free_kb, ULEVEL by the level
// word's name), within size bytes.
void memcard_title_text(char* out, u32 size, u16 title, u16 file_id, s32 free_kb);
