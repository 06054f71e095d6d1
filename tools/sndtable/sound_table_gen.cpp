#include "sndtable/sound_table_gen.h"

#include "sndbank/sound_content.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

constexpr s32 ROWS = 1464;
constexpr u16 NO_SOUND = 0xFFFF;
constexpr u16 FLAG_MARKER = 0x2000;
constexpr u16 FLAG_VARIANT = 0x0200;
constexpr u16 FLAG_EXCLUSIVE = 0x8000;
constexpr u16 FLAG_ONE_AT_A_TIME = 0x0100;
constexpr s16 AUTO = -2; // a label of the free ones

struct marker {
    s32 row;
    const char* name;
    u16 bank;  // its group's bank id
    s32 group; // the sound group whose files answer the section; -1 none shipped
};
// The sections of the table. Groups 0-8 share "allse" (group 1).
const marker markers[] = {
    {0, "GRPse04", 3, 1},
    {4, "GRPse01", 0, 1},
    {86, "GRPse02", 1, 1},
    {115, "GRPse03", 2, 1},
    {127, "GRPnar", 7, 1},
    {179, "GRPboy", 4, 1},
    {244, "GRPgirl", 6, 1},
    {311, "GRPvevi", 5, 1},
    {371, "GRPgoli", 8, 1},
    {412, "GRPbil_set", 5, -1},
    {486, "GRPbow_set", 6, -1},
    {563, "GRPfight_set", 10, -1},
    {652, "GRPgolf_set", 7, -1},
    {714, "GRPrace_set", 8, -1},
    {779, "GRPtarget_set", 9, -1},
    {894, "GRPcomn_set", 2, 15},
    {1002, "GRPending", 4, -1},
    {1014, "GRPfutsal_set", 11, -1},
    {1087, "GRPboat_set", 12, -1},
    {1154, "GRPdog_set", 13, -1},
    {1224, "GRPgun_set", 14, -1},
    {1267, "GRPcomn2_set", 3, 21},
    {1274, "GRPs1a_set", 15, -1},
    {1301, "GRPsel_set", 1, -1},
    {1388, "GRPstream", 0xFFFF, -1},
    {1463, "GRPend", 0xFFFE, -1},
};

// Rows of the four character sections (ape kinds 0-3) and the narrator's
// character lines: every one a per-character variant.
constexpr s32 VARIANT_FIRST = 175, VARIANT_LAST = 411;
constexpr s32 STREAM_FIRST = 1389;

// A label asked for by one character's line in each section, in ape-kind
// order: {label, kind 0 row, kind 1 row, kind 2 row, kind 3 row (-1 none)}.
struct variant_label {
    s16 label;
    s32 rows[4];
};
const variant_label variant_labels[] = {
    {AUTO, {192, 251, 318, 372}},                             // a bonus: 1up
    {AUTO, {193, 252, 319, 373}}, {90, {195, 262, 325, 374}}, // bumpers
    {91, {196, 263, 326, 375}},   {92, {197, 264, 327, 376}},
    {93, {198, 265, 328, 377}},   {94, {199, 266, 329, 378}},
    {95, {200, 267, 365, 379}},   {96, {201, 268, 324, 380}},
    {97, {218, 269, 336, 381}},   {23, {203, 270, 332, 382}}, // fight hits, light to hard
    {24, {205, 273, 334, 383}},   {26, {219, 274, 335, 384}},
    {87, {227, 307, 360, 385}}, // about to fall
    {AUTO, {233, 275, 366, 386}}, {84, {221, 296, 351, 387}},
    {85, {223, 300, 354, 388}},   {86, {225, 304, 357, 389}},
    {AUTO, {202, 271, 330, 390}}, // continue?
    {AUTO, {209, 285, 341, 391}}, // falls
    {AUTO, {210, 286, 342, 392}}, {AUTO, {211, 308, 343, 393}},
    {AUTO, {212, 309, 344, 394}}, {AUTO, {241, 253, 320, 395}},
    {27, {206, 278, 337, 396}}, // goals, and the rank of a party game
    {88, {207, 280, 339, 397}},   {89, {208, 281, 321, 398}},
    {28, {235, 284, 322, 399}},   {AUTO, {237, 279, 323, 400}},
    {AUTO, {239, 282, 349, 401}}, {AUTO, {236, 283, 350, 402}},
    {AUTO, {213, 287, 331, 403}}, // hello
    {AUTO, {214, 288, 312, 404}}, // bye
    {58, {189, 248, 315, 405}},   // teetering at the edge
    {59, {190, 249, 316, 406}},   {63, {191, 250, 317, 407}},
    {83, {217, 292, 348, 408}},   {AUTO, {180, 245, 313, 409}}, // start
    {AUTO, {185, 246, 314, 410}},                               // time over
    {AUTO, {216, 291, 345, -1}},  {AUTO, {215, -1, -1, -1}},
};

// Labels the program asks for, on the row whose sound fits the caller.
struct bound_label {
    s32 row;
    const char* name;
    s16 label;
};
const bound_label bound_labels[] = {
    {1, "SND_SEB_SE_COIN_SEPCM_2", 0},
    {2, "SND_SEB_SE_COIN_SEPCM_3", 3}, // a coin
    {3, "SND_SEB_SE_START_SEPCM", 2},  // the title's start
    {6, "SND_SEB_SE_BALL_SEPCM", 53},
    {7, "DMY_CODE", 101},               // the rank screen's letter
    {8, "SND_SEB_SE_BALL_SEPCM_1", 18}, // landings by class
    {11, "SND_SEB_SE_BALL_SEPCM_2", 19},
    {12, "SND_SEB_SE_BALL_SEPCM_3", 20},
    {14, "SND_SEB_SE_BALL_SEPCM_4", 47},
    {15, "SND_SEB_SE_BALL_SEPCM_5", 105},
    {17, "SND_SEB_SE_BALL_SEPCM_6", 21},  // the ball falls
    {18, "SND_SEB_SE_BALL_SEPCM_7", 294}, // the ball is launched
    {43, "SND_SEB_SE_ETC_SEPCM_2", 57},   // a bunch of coins
    {44, "SND_SEB_SE_ETC_SEPCM_3", 31},   // the coin's chime
    {45, "SND_SEB_SE_ETC_SEPCM_5", 32},   // the bunch's chime
    {48, "SND_SEB_SE_ETC_SEPCM_6", 22},   // the goal bag opens
    {49, "SND_SEB_SE_ETC_SEPCM_7", 295},  // the goal bag's burst
    {52, "SND_SEB_SE_ETC_SEPCM_8", 51},   // a block
    {56, "SND_SEB_SE_ETC_SEPCM_11", 790}, // a switch
    {57, "SND_SEB_SE_ETC_SEPCM_12", 361}, // the pause guide, a how-to page
    {82, "SND_SE01_RUN01", 45},
    {124, "SFXse188", 500}, // the logo
    {125, "SFXse189", 498}, // the logo's jingle
    {128, "SND_SED_NAR_ZAVI", 33},
    {129, "SND_SED_NAR_TITTLE1", 34},
    {141, "SND_SED_NAR_READY", 4},
    {142, "SND_SED_NAR_GO", 5},
    {146, "SND_SED_NAR_CLEAR", 12},
    {150, "SND_SED_NAR_CLEAR_FLOOR", 69},
    {154, "SND_SED_NAR_FALLOUT", 29},
    {157, "SND_SED_NAR_PERFECT", 72},
    {158, "SND_SED_NAR_PRESS", 71},
    {159, "SND_SED_NAR_READY2", 30},
    {163, "SND_SED_NAR_FALL00", 81},
    {895, "SFXball_bump_basic_macron", 17},      // a bumper
    {898, "SFXcamera_switch1_basic_macro", 108}, // the rank screen's cursor
    {899, "SFXcamera_switch2_basic_macro", 106}, // the rank screen's end
    {900, "SFXitem_basic_macron", 217},          // replay saved
    {901, "SFXnormalitem_get_basic_macron", 243},
    {905, "SFXspitem_get_basic_macron", 244},
    {913, "SFXgauge1_basic_macron", 957},    // the name wheel's tick
    {915, "SFXcancell_basic_macro", 102},    // back
    {916, "SFXcomdecision_basic_macro", 16}, // the name entry's button
    {968, "SFXcongra_01_basic_macron", 489}, // the line-up's words
    {975, "SFXlose_01_basic_macro", 496},
    {977, "SFXplayer1_basic_macro", 490},
    {979, "SFXplayer2_basic_macro", 491},
    {981, "SFXplayer3_basic_macro", 492},
    {983, "SFXplayer4_basic_macro", 493},
    {985, "SFXrank_in_basic_macro", 494},
    {988, "SFXstart_basic_macro", 14}, // the prompt's start
    {986, "SFXresult_01_basic_macro", 495},
    {989, "SFXtoobad_01_basic_macro", 475},
    {994, "SFXyou_win_01_basic_macro", 497},
    {1269, "SFXbutton_bm", 110},     // the pause menu's confirm
    {1270, "SFXselectspin_bm", 111}, // the pause menu's cursor
    {1271, "SFXwarp_bm", 791},       // a wormhole
    {1272, "SFXopen_ball", 112},     // the pause menu opens and closes
    {1273, "SFXgacya_bm", 365},      // a purchase
};

// Flags fixed on rows before the rest are shared out.
struct fixed_flags {
    s32 first, last;
    u16 flags;
};
const fixed_flags fixed_flag_rows[] = {
    {1, 3, 0x4088},     {6, 6, 0x8005},     {7, 7, 0x4088},       {82, 84, 0x0100},
    {175, 178, 0xCE03}, {388, 411, 0xCE03}, {413, 418, 0x8806},   {419, 421, 0x8005},
    {422, 422, 0x8807}, {423, 423, 0x8804}, {424, 424, 0x0400},   {425, 426, 0x0080},
    {427, 428, 0x4060}, {487, 496, 0x4840}, {1268, 1273, 0x4050},
};

// How many rows carry each flag combination.
const std::pair<u16, s32> flag_counts[] = {
    {0x4040, 472}, {0x0000, 448}, {0x8E03, 120}, {0x8E02, 85}, {0x0800, 58},
    {0x0100, 52},  {0x4050, 51},  {0x4000, 40},  {0x0900, 32}, {0xCE03, 28},
    {0x2000, 26},  {0x4088, 25},  {0x4840, 10},  {0x8806, 6},  {0x8005, 4},
    {0x0080, 2},   {0x4060, 2},   {0x8807, 1},   {0x8804, 1},  {0x0400, 1},
};
// Group times of the exclusive rows, in row order after row 6's; the rest 0.
const std::pair<s16, s32> group_time_counts[] = {{8, 68}, {1, 13}, {10, 11}, {2, 10},
                                                 {7, 9},  {9, 8},  {3, 6}};
// The rows without a sound besides the DMY_CODE rows and the stream marker.
const s32 silent_rows[] = {5, 60, 65, 67, 96, 98, 172, 174, 1386};
constexpr s32 LABELLED_ROWS = 1000;
constexpr s16 LAST_LABEL = 1003;

bool fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

s32 section_of(s32 row) {
    s32 s = 0;
    for (s32 i = 0; i < s32(std::size(markers)); ++i)
        if (markers[i].row <= row) s = i;
    return s;
}

bool has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

// The effect of a row of a shipped section: a sound of its group whose kind
// fits the name.
u16 shipped_effect(s32 row, const std::string& n, u16 flags, s32 group) {
    if (group == 15) {
        if (has(n, "loop")) return 1012;
        if (flags & FLAG_ONE_AT_A_TIME) return row % 2 ? 1001 : 1000;
        static const u16 comn[] = {1000, 1001, 1010, 1011};
        return comn[row % 4];
    }
    if (group == 21) {
        static const u16 comn2[] = {1500, 1502, 1503, 1500, 1501, 1503};
        return comn2[row - 1268];
    }
    if (row == 1) return 209;
    if (row == 6) return 174;
    if (row >= 82 && row <= 84) return row == 82 ? 248 : row == 83 ? 273 : 274;
    if (has(n, "COIN")) return 209;
    if (has(n, "START_SEPCM")) return 2;
    if (has(n, "BALL_SEPCM")) return u16(10 + row % 3);
    if (has(n, "JGL")) return row % 2 ? 100 : 101;
    if (has(n, "_NAR_")) {
        static const struct {
            const char* part;
            u32 word;
        } words[] = {{"READY", 0},   {"_GO", 1},      {"GOAL", 2},     {"CLEAR", 2},
                     {"PERFECT", 2}, {"CONGLA", 2},   {"TIMEOVER", 3}, {"FALL", 4},
                     {"RINGOUT", 4}, {"GAMEOVER", 5}, {"CONTINUE", 6}, {"HURRY", 7}};
        const size_t digit = n.size() - 1;
        if (n.compare(0, 12, "SND_SED_NAR_") == 0 && n.size() == 13 && n[digit] >= '0' &&
            n[digit] <= '9')
            return sound_content_word_id(u32(8 + (n[digit] - '0')));
        if (row < VARIANT_FIRST) {
            for (const auto& w : words)
                if (has(n, w.part)) return sound_content_word_id(w.word);
            return 100;
        }
    }
    if (row >= VARIANT_FIRST) {
        // One voice per character.
        const s32 s = section_of(row);
        return u16(130 + (s >= 5 ? s - 5 : 0));
    }
    if (row >= 116) return u16(120 + row % 3); // the third general section
    static const u16 general[] = {1, 2, 3, 4};
    return general[row % 4];
}

} // namespace

std::vector<std::string> sound_table_names(std::string* why) {
    std::vector<std::string> rows;
    std::string all = sound_table_name_runs;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(", ", at);
        if (end == std::string::npos) end = all.size();
        const std::string item = all.substr(at, end - at);
        at = end + 2;
        const size_t paren = item.find(" (");
        const size_t to = item.find(" to ");
        if (paren != std::string::npos) {
            const std::string name = item.substr(0, paren);
            const s32 n = std::atoi(item.c_str() + paren + 2);
            if (n < 1) return fail(why, "bad run " + item), std::vector<std::string>();
            rows.insert(rows.end(), size_t(n), name);
        } else if (to != std::string::npos) {
            const std::string a = item.substr(0, to), b = item.substr(to + 4);
            const size_t da = a.find_last_not_of("0123456789") + 1;
            const size_t db = b.find_last_not_of("0123456789") + 1;
            if (a.compare(0, da, b, 0, db) != 0 || da == a.size() || db == b.size())
                return fail(why, "bad run " + item), std::vector<std::string>();
            const std::string digits = a.substr(da);
            const size_t width = digits[0] == '0' ? digits.size() : 0;
            for (s32 k = std::atoi(digits.c_str()); k <= std::atoi(b.c_str() + db); ++k) {
                std::string num = std::to_string(k);
                if (num.size() < width) num.insert(0, width - num.size(), '0');
                rows.push_back(a.substr(0, da) + num);
            }
        } else {
            rows.push_back(item);
        }
    }
    return rows;
}

std::vector<sound_table_row> sound_table_build(std::string* why) {
    const std::vector<std::string> names = sound_table_names(why);
    std::vector<sound_table_row> t;
    if (names.size() != size_t(ROWS)) {
        if (why->empty()) *why = "the names make " + std::to_string(names.size()) + " rows";
        return t;
    }
    t.resize(ROWS);
    std::vector<bool> flagged(ROWS, false);
    for (s32 r = 0; r < ROWS; ++r)
        t[size_t(r)] = {0, names[size_t(r)], 0, 0, -1};
    auto bad = [&](const std::string& text) {
        *why = text;
        return std::vector<sound_table_row>();
    };

    // Markers: their bank ids, never played.
    for (const marker& m : markers) {
        if (t[size_t(m.row)].name != m.name)
            return bad("row " + std::to_string(m.row) + " is not " + m.name);
        t[size_t(m.row)].effect = m.bank;
        t[size_t(m.row)].flags = FLAG_MARKER;
        flagged[size_t(m.row)] = true;
    }
    for (s32 r = 0; r < ROWS; ++r)
        if (t[size_t(r)].name.compare(0, 3, "GRP") == 0 && !flagged[size_t(r)])
            return bad("row " + std::to_string(r) + " looks like a marker");

    // Flags: the fixed rows, the character lines, then every other row by
    // what its section holds, within the counts.
    std::map<u16, s32> left;
    for (const auto& [flags, count] : flag_counts)
        left[flags] = count;
    left[FLAG_MARKER] -= s32(std::size(markers));
    auto take = [&](s32 r, u16 flags) {
        t[size_t(r)].flags = flags;
        flagged[size_t(r)] = true;
        --left[flags];
    };
    for (const fixed_flags& f : fixed_flag_rows)
        for (s32 r = f.first; r <= f.last; ++r)
            take(r, f.flags);
    for (s32 r = VARIANT_FIRST; r <= VARIANT_LAST; ++r)
        if (!flagged[size_t(r)]) take(r, left[0x8E02] > 0 ? 0x8E02 : 0x8E03);
    const u16 fallback[] = {0x4040, 0x0000, 0x4000, 0x0800, 0x0100, 0x0900, 0x4050, 0x4088};
    for (s32 r = 0; r < ROWS; ++r) {
        if (flagged[size_t(r)]) continue;
        const std::string& n = t[size_t(r)].name;
        const s32 s = section_of(r);
        u16 want = 0x4040;
        if (n == "DMY_CODE" || r >= STREAM_FIRST)
            want = 0;
        else if (r < 86)
            want = has(n, "BALL_SEPCM") ? 0x0800 : 0;
        else if (r < 127)
            want = 0x0900;
        else if (markers[s].group == 15)
            want = 0x4050;
        u16 got = want;
        if (left[got] <= 0) {
            got = 0xFFFF;
            for (u16 f : fallback)
                if (left[f] > 0) {
                    got = f;
                    break;
                }
            if (got == 0xFFFF) return bad("no flags left for row " + std::to_string(r));
        }
        take(r, got);
    }
    for (const auto& [flags, count] : left)
        if (count != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "flags 0x%04X are %d rows off", flags, count);
            return bad(text);
        }

    // Group times: the exclusive rows in order.
    t[6].group_time = 8;
    for (s32 r = 82; r <= 84; ++r)
        t[size_t(r)].group_time = 8;
    size_t tier = 0;
    s32 in_tier = 0;
    for (s32 r = 0; r < ROWS && tier < std::size(group_time_counts); ++r) {
        if (r == 6 || !(t[size_t(r)].flags & FLAG_EXCLUSIVE)) continue;
        t[size_t(r)].group_time = group_time_counts[tier].first;
        if (++in_tier == group_time_counts[tier].second) {
            ++tier;
            in_tier = 0;
        }
    }
    if (tier != std::size(group_time_counts))
        return bad("too few exclusive rows for the group times");

    // Effects: silent rows, the shipped sections from their groups' sounds,
    // the others a range of their own.
    std::set<s32> silent(std::begin(silent_rows), std::end(silent_rows));
    for (s32 r = 0; r < ROWS; ++r) {
        sound_table_row& row = t[size_t(r)];
        if (row.flags == FLAG_MARKER) continue;
        const s32 s = section_of(r);
        if (row.name == "DMY_CODE" || silent.count(r)) {
            row.effect = NO_SOUND;
        } else if (markers[s].group >= 0) {
            row.effect = shipped_effect(r, row.name, row.flags, markers[s].group);
        } else {
            s32 k = 0;
            for (s32 i = 0; i < s; ++i)
                k += markers[i].group < 0 ? 1 : 0;
            row.effect = u16(2000 + 200 * k + (r - markers[s].row - 1));
        }
    }

    // Labels: the bound ones, the character lines, then the free labels in
    // order on the rows that have a sound of their own until 1000 rows carry
    // one, the last taking 1003.
    std::set<s32> used;
    s32 labelled = 0;
    for (const bound_label& b : bound_labels) {
        if (t[size_t(b.row)].name != b.name)
            return bad("row " + std::to_string(b.row) + " is not " + b.name);
        if (!used.insert(b.label).second) return bad("label " + std::to_string(b.label) + " twice");
        t[size_t(b.row)].label = b.label;
        ++labelled;
    }
    for (const variant_label& v : variant_labels)
        if (v.label != AUTO && !used.insert(v.label).second)
            return bad("label " + std::to_string(v.label) + " twice");
    s16 next_free = 0;
    auto free_label = [&]() {
        while (used.count(next_free))
            ++next_free;
        used.insert(next_free);
        return next_free;
    };
    std::set<s32> variant_rows;
    for (const variant_label& v : variant_labels) {
        const s16 label = v.label == AUTO ? free_label() : v.label;
        for (s32 kind = 0; kind < 4; ++kind) {
            const s32 r = v.rows[kind];
            if (r < 0) continue;
            if (section_of(r) != 5 + kind || !variant_rows.insert(r).second)
                return bad("variant row " + std::to_string(r) + " misplaced");
            t[size_t(r)].label = label;
            ++labelled;
        }
    }
    std::vector<s32> open;
    for (s32 r = 0; r < ROWS; ++r) {
        const sound_table_row& row = t[size_t(r)];
        if (row.label >= 0 || row.flags == FLAG_MARKER || (row.flags & FLAG_VARIANT) ||
            row.effect == NO_SOUND || r >= STREAM_FIRST || r == 83 || r == 84)
            continue; // the rolling sound's upper layers are found by row
        open.push_back(r);
    }
    const s32 wanted = LABELLED_ROWS - labelled;
    if (wanted < 1 || s32(open.size()) < wanted) return bad("not enough rows for the labels");
    for (s32 i = 0; i < wanted; ++i)
        t[size_t(open[size_t(i)])].label = i == wanted - 1 ? LAST_LABEL : free_label();
    if (next_free >= LAST_LABEL) return bad("the labels run past 1003");
    return t;
}

std::string sound_table_inc_text(const std::vector<sound_table_row>& rows) {
    std::string out =
        "// Generated by kovir-sndtable from the demo disc's sound description; do not\n"
        "// edit. {effect id, 0, name, flags, group time, label}\n";
    char line[160];
    for (const sound_table_row& r : rows) {
        std::snprintf(line, sizeof line, "{0x%04X, 0, \"%s\", 0x%04X, %d, %d},\n", r.effect,
                      r.name.c_str(), r.flags, r.group_time, r.label);
        out += line;
    }
    return out;
}
