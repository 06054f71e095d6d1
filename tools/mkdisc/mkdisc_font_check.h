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
// The check of the party and how-to texts: stops the build with the problem
// named.
void mkdisc_check_party_texts();
