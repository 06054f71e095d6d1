/*
 * Looks for characters that the game's fonts cannot draw. The lowest functions walk one encoded
 * string and name the first missing character; those above them go through the text tables by
 * language and put the place in front of that name. An empty string means no problem at every
 * level, and the search stops at the first hit. The two mkdisc_check functions print that problem
 * and end the program with status 1.
 */
#include "mkdisc/mkdisc_font_check.h"

#include "modules/sel_ngc/sel_ngc.h"
#include "party/bt_howto_texts.h"
#include "party/bt_seq_wheel_text.h"
#include "render/font_sys.h"
#include "screens/banner.h"
#include "screens/howto.h"
#include "screens/screen_result.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const language_names[MC_LANGUAGE_COUNT] = {"English", "German",  "French",
                                                       "Spanish", "Italian", "Japanese"};

// Printable ASCII other than the space is quoted and the rest is in hex: 0x41 gives 'A', and the
// byte 0xE9 gives 0x00E9.
std::string code_name(u16 code) {
    char name[16];
    if (code >= 0x21 && code < 0x7F)
        std::snprintf(name, sizeof name, "'%c'", char(code));
    else
        std::snprintf(name, sizeof name, "0x%04X", code);
    return name;
}

} // namespace

bool mkdisc_font3_draws(u16 code) {
    const font_desc& fd = font_descs[FONT_ASC_24x24];
    return glyph_find(FONT_ASC_24x24, code, fd.codes) >= 0;
}

std::string mkdisc_font3_missing_char(const char* s) {
    while (*s) {
        const u8 byte = u8(*s);
        text_char ch;
        const s32 used = text_next_char(s, 0x87, &ch);
        // Moves on before any of the tests below, and by at least one byte, so that input the
        // reader does not take cannot stall the loop.
        s += used > 0 ? used : 1;
        if (ch.colour_escape || ch.code == '\n' || ch.code == ' ') continue;
        // A letter with a mark is drawn as the base letter and the mark over it.
        const u16 base = ch.code == 0x8200 ? 0 : ch.code;
        // A two-byte code is named whole. A single byte is named as it stands in the text, not by
        // the code it was mapped to.
        if (base && !mkdisc_font3_draws(base))
            return byte >= 0x80 && byte <= 0x87 ? code_name(base) : code_name(byte);
        if (ch.mark && !mkdisc_font3_draws(ch.mark)) return code_name(byte);
    }
    return {};
}

std::string mkdisc_card_message_problem(const mc_message_source* sources, s32 count) {
    std::vector<char> bytes(4096);
    for (s32 i = 0; i < count; ++i) {
        const mc_message_source& m = sources[i];
        // The range test lets a message with an unknown language number be named without reading
        // past the table.
        const std::string where =
            std::string(m.language >= 0 && m.language < MC_LANGUAGE_COUNT ? language_names[m.language]
                                                                          : "unknown language") +
            " message " + std::to_string(m.id) + ": ";
        u32 bad = 0;
        // A failure with bad still zero means that the text did not fit the buffer; otherwise bad
        // is the character, so 0x20AC is shown as U+20AC.
        if (!mc_text_encode(m.utf8, bytes.data(), u32(bytes.size()), &bad)) {
            char name[32];
            std::snprintf(name, sizeof name, "U+%04X", bad);
            return where + (bad ? std::string("no code for the character ") + name
                                : std::string("the text is too long"));
        }
        const std::string missing = mkdisc_font3_missing_char(bytes.data());
        if (!missing.empty()) return where + "font 3 has no character " + missing;
    }
    return {};
}

void mkdisc_check_card_messages() {
    s32 count = 0;
    const mc_message_source* sources = mc_message_sources(&count);
    const std::string problem = mkdisc_card_message_problem(sources, count);
    if (problem.empty()) return;
    std::fprintf(stderr, "kovir-mkdisc: %s\n", problem.c_str());
    std::exit(1);
}

namespace {

// "<language> <table> <row>: ..." for the first text of a list font 3
// cannot draw whole; empty when it draws them all.
std::string party_texts_problem(s32 language, const char* table, const char* const* texts, s32 count) {
    for (s32 i = 0; i < count; ++i) {
        // A null entry keeps its place, so the row reported is still the index in the list.
        if (!texts[i]) continue;
        const std::string missing = mkdisc_font3_missing_char(texts[i]);
        if (!missing.empty())
            return std::string(language_names[language]) + " " + table + " " + std::to_string(i) +
                   ": font 3 has no character " + missing;
    }
    return {};
}

} // namespace

std::string mkdisc_party_text_problem() {
    for (s32 l = 0; l < BT_LANGUAGES; ++l) {
        // Tables are joined into lists, and a reported row counts through the joined list: rules
        // row 5 is the second line of the third pair. The tennis pairs count on from the baseball
        // ones, with the tie-break last.
        std::vector<const char*> rules, callouts, titles;
        for (const bt_rule_pair& p : bt_rules_baseball)
            rules.insert(rules.end(), {p.lines[l][0], p.lines[l][1]});
        for (const bt_rule_pair& p : bt_rules_tennis)
            rules.insert(rules.end(), {p.lines[l][0], p.lines[l][1]});
        rules.insert(rules.end(), {bt_rules_tennis_tie_break.lines[l][0], bt_rules_tennis_tie_break.lines[l][1]});
        for (const bt_callout_row& row : bt_callout_table)
            for (const char* line : row.text[l].lines)
                callouts.push_back(line);
        for (const auto& game : bt_howto_titles)
            for (const auto& page : game)
                titles.push_back(page[l]);
        titles.insert(titles.end(), {bt_howto_page_words[l], bt_howto_back_words[0][l],
                                     bt_howto_back_words[1][l], bt_howto_next_words[l]});
        for (std::string p : {party_texts_problem(l, "rules line", rules.data(), s32(rules.size())),
                              party_texts_problem(l, "call-out line", callouts.data(), s32(callouts.size())),
                              party_texts_problem(l, "title or plate word", titles.data(), s32(titles.size())),
                              party_texts_problem(l, "wheel line", bt_seq_wheel_text_table[l], BT_WHEEL_LINES)})
            if (!p.empty()) return p;
    }
    return {};
}

std::string mkdisc_howto_text_problem() {
    struct search {
        s32 language;
        std::string problem;
    };
    for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) {
        search found{l, {}};
        // The lambda captures nothing and gets its state through the context pointer. It has no
        // way to end the walk, so once a problem is held it ignores the texts that follow.
        howto_texts_each(
            l,
            [](const char* table, s32 row, const char* text, void* context) {
                search& f = *static_cast<search*>(context);
                if (!f.problem.empty() || !text) return;
                // The list has one entry, so the message always says row 0. The part before the
                // first colon is then replaced: for row 7 of a table "labels", "French labels 0:
                // ..." becomes "French how-to labels 7: ...". A table name must therefore hold no
                // colon.
                f.problem = party_texts_problem(f.language, table, &text, 1);
                if (!f.problem.empty())
                    f.problem = std::string(language_names[f.language]) + " how-to " + table + " " +
                                std::to_string(row) + f.problem.substr(f.problem.find(':'));
            },
            &found);
        if (!found.problem.empty()) return found.problem;
    }
    return {};
}

std::string mkdisc_font9_missing_char(const char* s) {
    const font_desc& fd = font_descs[FONT_ASC_72x64];
    while (*s) {
        const u8 byte = u8(*s);
        // A lead byte that ends the text goes to the single-byte check instead, so s cannot pass
        // the terminator.
        if (byte >= 0x81 && byte <= 0x87 && s[1]) {
            const u16 code = u16(byte << 8 | u8(s[1]));
            if (!mkdisc_font3_draws(code)) return code_name(code);
            s += 2;
            continue;
        }
        ++s;
        if (byte == ' ') continue;
        const s32 glyph = sprite_font_code(FONT_ASC_72x64, byte);
        if (glyph < s32(fd.first_code) || glyph > s32(fd.last_code)) return code_name(byte);
    }
    return {};
}

namespace {

// A format of the tables filled as the game fills it.
std::string formatted(const char* format) {
    char line[256];
    std::snprintf(line, sizeof line, format, 1);
    return line;
}

std::string banner_problem(s32 language, const char* table, s32 font, const std::string& text) {
    const std::string missing =
        font == FONT_ASC_72x64 ? mkdisc_font9_missing_char(text.c_str()) : mkdisc_font3_missing_char(text.c_str());
    if (missing.empty()) return {};
    return std::string(language_names[language]) + " banner " + table + ": font " + std::to_string(font) +
           " has no character " + missing;
}

} // namespace

bool mkdisc_text_holds_utf8(const char* s) {
    while (*s) {
        const u8 byte = u8(*s);
        // Two-byte codes are skipped whole, so that their second byte is not taken for the start
        // of a UTF-8 pair.
        if (byte >= 0x80 && byte <= 0x87 && s[1]) {
            s += 2;
            continue;
        }
        // The pair C3 A9 is found here, while a lone E9 is not. At the end of the text s[1] is the
        // terminator, which fails the range test.
        if (byte >= 0xC2 && byte <= 0xDF && u8(s[1]) >= 0x80 && u8(s[1]) <= 0xBF) return true;
        ++s;
    }
    return false;
}

std::string mkdisc_banner_text_problem() {
    struct table {
        const char* name;
        const char* const* texts;
        s32 font;
    };
    const table tables[] = {
        {"READY", banner_ready_text, FONT_ASC_72x64},
        {"GO", banner_go_text, FONT_ASC_72x64},
        {"TIME OVER", banner_time_over_text, FONT_ASC_72x64},
        {"FALL OUT", banner_fall_out_text, FONT_ASC_72x64},
        {"BONUS FINISH", banner_bonus_finish_text, FONT_ASC_72x64},
        {"PERFECT", banner_perfect_text, FONT_ASC_72x64},
        {"CONTINUE?", banner_continue_text, FONT_ASC_72x64},
        {"RETRY?", screen_retry_text, FONT_ASC_72x64},
        {"QUIT", screen_quit_text, FONT_ASC_72x64},
        {"YES", screen_yes_text, FONT_ASC_72x64},
        {"NO", screen_no_text, FONT_ASC_72x64},
        {"player label", banner_player_label_text, FONT_ASC_72x64},
        {"jump line", banner_jump_text, FONT_ASC_24x24},
        {"continues left", screen_continues_text, FONT_ASC_24x24},
        {"save question", screen_save_question, FONT_ASC_24x24},
        {"Ultimate save question", screen_ultimate_question, FONT_ASC_24x24},
    };
    for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) {
        for (const table& t : tables) {
            const std::string p = banner_problem(l, t.name, t.font, formatted(t.texts[l]));
            if (!p.empty()) return p;
        }
        // A null letter ends the list. These strings are checked without formatting, so a percent
        // sign in one would count as a character.
        for (const game_over_letter* g = banner_game_over_letters(l); g->letter; ++g) {
            const std::string p = banner_problem(l, "GAME OVER", FONT_ASC_72x64, g->letter);
            if (!p.empty()) return p;
        }
    }
    return {};
}

std::string mkdisc_menu_text_problem() {
    for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) {
        for (s32 row = 0; row < SEL_TEXT_COUNT; ++row) {
            const char* text = sel_ngc_text_of(row, l);
            const std::string where = std::string(language_names[l]) + " menu text " + std::to_string(row);
            // This comes before the font check because the bytes of a UTF-8 pair can each pass as
            // a Latin-1 letter that the font draws.
            if (mkdisc_text_holds_utf8(text)) return where + ": the text is UTF-8, not the font's letters";
            const std::string missing = mkdisc_font3_missing_char(formatted(text).c_str());
            if (!missing.empty()) return where + ": font 3 has no character " + missing;
        }
    }
    return {};
}

// Each check runs only while the earlier ones found nothing, so one run reports a single problem
// even if several tables have one.
void mkdisc_check_party_texts() {
    std::string problem = mkdisc_party_text_problem();
    if (problem.empty()) problem = mkdisc_howto_text_problem();
    if (problem.empty()) problem = mkdisc_banner_text_problem();
    if (problem.empty()) problem = mkdisc_menu_text_problem();
    if (problem.empty()) return;
    std::fprintf(stderr, "kovir-mkdisc: %s\n", problem.c_str());
    std::exit(1);
}
