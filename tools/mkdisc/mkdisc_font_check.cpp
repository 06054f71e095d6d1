#include "mkdisc/mkdisc_font_check.h"

#include "party/bt_howto_texts.h"
#include "party/bt_seq_wheel_text.h"
#include "render/font_sys.h"
#include "screens/howto.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const language_names[MC_LANGUAGE_COUNT] = {"English", "German",  "French",
                                                       "Spanish", "Italian", "Japanese"};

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
        s += used > 0 ? used : 1;
        if (ch.colour_escape || ch.code == '\n' || ch.code == ' ') continue;
        // A letter with a mark is drawn as the base letter and the mark over it.
        const u16 base = ch.code == 0x8200 ? 0 : ch.code;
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
        const std::string where =
            std::string(m.language >= 0 && m.language < MC_LANGUAGE_COUNT ? language_names[m.language]
                                                                          : "unknown language") +
            " message " + std::to_string(m.id) + ": ";
        u32 bad = 0;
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
        howto_texts_each(
            l,
            [](const char* table, s32 row, const char* text, void* context) {
                search& f = *static_cast<search*>(context);
                if (!f.problem.empty() || !text) return;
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

void mkdisc_check_party_texts() {
    std::string problem = mkdisc_party_text_problem();
    if (problem.empty()) problem = mkdisc_howto_text_problem();
    if (problem.empty()) return;
    std::fprintf(stderr, "kovir-mkdisc: %s\n", problem.c_str());
    std::exit(1);
}
