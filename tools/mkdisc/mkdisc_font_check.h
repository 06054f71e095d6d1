// The disc builder's checks that font 3 draws every character of the texts
// the game shows with it: a text with a character the font lacks stops the
// build, naming the text and the character.
#pragma once
#include "platform/types.h"
#include "save/mc_messages.h"

#include <string>

// True when font 3 has a glyph for the code.
bool mkdisc_font3_draws(u16 code);
// The first character of a text in the game font's encoding (ASCII, Latin-1
// letters drawn with their marks, two-byte codes led by 0x81 to 0x87) that
// font 3 cannot draw, as "'x'" or "0xHHHH"; empty when it draws them all.
std::string mkdisc_font3_missing_char(const char* text);
// The first card message that does not convert from its UTF-8 or holds a
// character font 3 lacks, as "<language> message <id>: <what>"; empty when
// every one is drawn whole.
std::string mkdisc_card_message_problem(const mc_message_source* sources, s32 count);
// The check of the game's own card messages: stops the build with the
// problem named.
void mkdisc_check_card_messages();
// The first text of the party games' how-to windows (rules, call-outs,
// titles, plate words, wheel lines) holding a character font 3 lacks, as
// "<language> <table> <row>: font 3 has no character <c>"; empty when every
// one is drawn whole.
std::string mkdisc_party_text_problem();
// The same for every text of the front end's how-to pages (titles, control
// names, labels, rules lines, plate words), as "<language> how-to <table>
// <row>: font 3 has no character <c>".
std::string mkdisc_howto_text_problem();
// The first character of a text in the big letters (font 9) that they cannot
// draw: a single byte outside the sheet once mapped to its glyph (a letter
// with a mark counts as its base letter), or a two-byte code that font 3,
// whose glyphs stand in for the sheet's, lacks; empty when all are drawn.
std::string mkdisc_font9_missing_char(const char* text);
// The same for every text of the floor banners and the prompts in their
// fonts (the big words, YES and NO, the letters of GAME OVER, the player
// label, the jump line, the continues left, the save questions), as
// "<language> banner <table>: font <n> has no character <c>".
std::string mkdisc_banner_text_problem();
// Whether a text in the game font's encoding still holds a UTF-8 sequence: a
// letter byte of 0xC2 to 0xDF followed by one of 0x80 to 0xBF, a pair that
// no text spells on purpose.
bool mkdisc_text_holds_utf8(const char* text);
// The same for every text of the selection menu, as "<language> menu text
// <row>: ..."; a text left in UTF-8 is named as such.
std::string mkdisc_menu_text_problem();
// The check of the party, how-to, banner and menu texts: stops the build with
// the problem named.
void mkdisc_check_party_texts();
