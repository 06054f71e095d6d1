// The sound table: the rows the game includes are the generator's, the
// sections and their bank ids, the telling rows, the counts per flag
// combination and group time, the character lines, and every label the
// program asks for on a row; every effect of a shipped section is one its
// group's files hold.
#include "sndbank/sound_content.h"
#include "sndtable/sound_table_gen.h"
#include "sound/sound_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The table is built on first use and then kept. A failed build is reported here with its reason;
// the empty result is caught by the caller's size check before any row is read.
const std::vector<sound_table_row>& sndtable_built() {
    static const std::vector<sound_table_row> rows = [] {
        std::string why;
        std::vector<sound_table_row> r = sound_table_build(&why);
        EXPECT_FALSE(r.empty()) << why;
        return r;
    }();
    return rows;
}

// Compares row by row and stops at the first difference. One row added or lost shifts all that
// follow, and going on would bury the real cause under hundreds of failures.
TEST(SoundTable, TheGameIncludesWhatTheGeneratorMakes) {
    const auto& rows = sndtable_built();
    ASSERT_EQ(rows.size(), size_t(SOUND_ROWS));
    for (s32 r = 0; r < SOUND_ROWS; ++r) {
        const sound_entry& e = sound_table[r];
        const sound_table_row& g = rows[size_t(r)];
        ASSERT_EQ(e.effect, g.effect) << r;
        ASSERT_STREQ(e.name, g.name.c_str()) << r;
        ASSERT_EQ(e.flags, g.flags) << r;
        ASSERT_EQ(e.group_time, g.group_time) << r;
        ASSERT_EQ(e.label, g.label) << r;
        ASSERT_EQ(e.reserved, 0) << r;
    }
}

// A section runs from its marker row up to the next marker. In a marker the effect field holds the
// section's bank id instead of an effect. Those ids repeat, for example 5 for both GRPvevi and
// GRPbil_set, so an id alone does not tell which section is meant.
TEST(SoundTable, SectionsAndTellingRows) {
    const struct {
        s32 row;
        const char* name;
        u16 effect;
    } markers[] = {
        {0, "GRPse04", 3},           {4, "GRPse01", 0},        {86, "GRPse02", 1},
        {115, "GRPse03", 2},         {127, "GRPnar", 7},       {179, "GRPboy", 4},
        {244, "GRPgirl", 6},         {311, "GRPvevi", 5},      {371, "GRPgoli", 8},
        {412, "GRPbil_set", 5},      {486, "GRPbow_set", 6},   {563, "GRPfight_set", 10},
        {652, "GRPgolf_set", 7},     {714, "GRPrace_set", 8},  {779, "GRPtarget_set", 9},
        {894, "GRPcomn_set", 2},     {1002, "GRPending", 4},   {1014, "GRPfutsal_set", 11},
        {1087, "GRPboat_set", 12},   {1154, "GRPdog_set", 13}, {1224, "GRPgun_set", 14},
        {1267, "GRPcomn2_set", 3},   {1274, "GRPs1a_set", 15}, {1301, "GRPsel_set", 1},
        {1388, "GRPstream", 0xFFFF}, {1463, "GRPend", 0xFFFE},
    };
    // The markers are counted over the whole table first, so an extra one at a row not listed
    // above fails too.
    s32 marker_rows = 0;
    for (const sound_entry& e : sound_table)
        marker_rows += e.flags == SOUND_FLAG_MARKER ? 1 : 0;
    EXPECT_EQ(marker_rows, s32(std::size(markers)));
    for (const auto& m : markers) {
        EXPECT_STREQ(sound_table[m.row].name, m.name);
        EXPECT_EQ(sound_table[m.row].effect, m.effect) << m.name;
        EXPECT_EQ(sound_table[m.row].flags, SOUND_FLAG_MARKER) << m.name;
    }
    // Sample rows checked field by field. Rows 82 to 84 show a labelled row followed by two with
    // label -1, which means no label.
    const struct {
        s32 row;
        const char* name;
        u16 effect, flags;
        s16 group_time, label;
    } telling[] = {
        {1, "SND_SEB_SE_COIN_SEPCM_2", 209, 0x4088, 0, 0},
        {6, "SND_SEB_SE_BALL_SEPCM", 174, 0x8005, 8, 53},
        {7, "DMY_CODE", 0xFFFF, 0x4088, 0, 101},
        {82, "SND_SE01_RUN01", 248, 0x0100, 8, 45},
        {83, "SND_SE01_RUN02", 273, 0x0100, 8, -1},
        {84, "SND_SE01_RUN03", 274, 0x0100, 8, -1},
        // Rows the callers name, and the banners' voice lines.
        {3, "SND_SEB_SE_START_SEPCM", 0, 0, 0, 2},
        {128, "SND_SED_NAR_ZAVI", 0, 0, 0, 33},
        {129, "SND_SED_NAR_TITTLE1", 0, 0, 0, 34},
        {124, "SFXse188", 0, 0, 0, 500},
        {141, "SND_SED_NAR_READY", 0, 0, 0, 4},
        {142, "SND_SED_NAR_GO", 0, 0, 0, 5},
    };
    for (const auto& t : telling) {
        const sound_entry& e = sound_table[t.row];
        EXPECT_STREQ(e.name, t.name);
        EXPECT_EQ(e.label, t.label) << t.name;
        // Zero flags in this list mean that only the name and label are given. The other zeros in
        // such a line are fillers, not expected values.
        if (t.flags == 0) continue;
        EXPECT_EQ(e.effect, t.effect) << t.name;
        EXPECT_EQ(e.flags, t.flags) << t.name;
        EXPECT_EQ(e.group_time, t.group_time) << t.name;
    }
}

// Totals over the whole table, which catch a change in any row the samples above leave out. Adding
// or altering a row means updating these numbers together.
TEST(SoundTable, CountsOfFlagsGroupTimesLabelsAndVariants) {
    std::map<u16, s32> flags;
    std::map<s16, s32> times;
    s32 silent = 0, labelled = 0, variants = 0, variant_unlabelled = 0;
    // Started at the far ends, so the first label seen replaces both.
    s16 lowest = 0x7FFF, highest = -1;
    std::map<s16, s32> variant_labels;
    for (s32 r = 0; r < SOUND_ROWS; ++r) {
        const sound_entry& e = sound_table[r];
        ++flags[e.flags];
        ++times[e.group_time];
        silent += e.effect == SOUND_NO_EFFECT ? 1 : 0;
        if (e.label >= 0) {
            ++labelled;
            lowest = std::min(lowest, e.label);
            highest = std::max(highest, e.label);
        }
        if (e.flags & SOUND_FLAG_VARIANT) {
            ++variants;
            // Variant rows have to lie from row 175 to row 411, whether or not they carry a label.
            EXPECT_GE(r, 175);
            EXPECT_LE(r, 411);
            if (e.label < 0)
                ++variant_unlabelled;
            else
                ++variant_labels[e.label];
        }
    }
    // The whole maps are compared, so a combination not listed here fails as well as a wrong
    // count. The counts add up to 1464, one for each row from 0 to the end marker at 1463. The
    // combinations 0x8E03, 0x8E02 and 0xCE03 make 120 + 85 + 28 = 233, the number of variant rows
    // below.
    const std::map<u16, s32> want_flags = {
        {0x4040, 472}, {0x0000, 448}, {0x8E03, 120}, {0x8E02, 85}, {0x0800, 58},
        {0x0100, 52},  {0x4050, 51},  {0x4000, 40},  {0x0900, 32}, {0xCE03, 28},
        {0x2000, 26},  {0x4088, 25},  {0x4840, 10},  {0x8806, 6},  {0x8005, 4},
        {0x0080, 2},   {0x4060, 2},   {0x8807, 1},   {0x8804, 1},  {0x0400, 1}};
    EXPECT_EQ(flags, want_flags);
    // These add up to the same 1464 rows; 1335 of them have group time 0.
    const std::map<s16, s32> want_times = {{0, 1335}, {8, 72}, {1, 13}, {10, 11},
                                           {2, 10},   {7, 9},  {9, 8},  {3, 6}};
    EXPECT_EQ(times, want_times);
    EXPECT_EQ(silent, 143);
    EXPECT_EQ(labelled, 1000);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 1003);
    EXPECT_EQ(variants, 233);
    EXPECT_EQ(variant_unlabelled, 73);
    // Turns "rows per label" into "labels per row count".
    std::map<s32, s32> by_size;
    for (const auto& [label, rows] : variant_labels)
        ++by_size[rows];
    // One label has a single row, one has three and 39 have four: 1 + 3 + 156 = 160 labelled
    // variant rows. With the 73 unlabelled ones that makes 233 again.
    EXPECT_EQ(by_size, (std::map<s32, s32>{{1, 1}, {3, 1}, {4, 39}}));
    // Non-variant labels are each on one row.
    std::set<s16> seen;
    // Variant rows are left out because they share a label by design. For the rest, a second row
    // with the same label would make a lookup by label ambiguous.
    for (const sound_entry& e : sound_table)
        if (e.label >= 0 && !(e.flags & SOUND_FLAG_VARIANT)) {
            EXPECT_TRUE(seen.insert(e.label).second) << e.label;
        }
}

// A four-variant label has one row in each character section, in ape-kind
// order (sections at 179, 244, 311 and 371).
TEST(SoundTable, EachCharacterHasItsLine) {
    // Rows are collected in rising order, so the position in each list can stand for the character
    // section below.
    std::map<s16, std::vector<s32>> rows;
    for (s32 r = 0; r < SOUND_ROWS; ++r)
        if ((sound_table[r].flags & SOUND_FLAG_VARIANT) && sound_table[r].label >= 0)
            rows[sound_table[r].label].push_back(r);
    // The last number is the marker that follows the fourth section and only closes it. A list may
    // therefore hold at most four rows.
    const s32 sections[] = {179, 244, 311, 371, 412};
    for (const auto& [label, list] : rows)
        for (size_t k = 0; k < list.size(); ++k) {
            // Strictly greater, since the section's first row is its marker. A label with fewer
            // than four rows must fill the sections from the first on, without a gap. A labelled
            // variant before row 179 would fail here too.
            EXPECT_GT(list[k], sections[k]) << label;
            EXPECT_LT(list[k], sections[k + 1]) << label;
        }
}

// Every label the program asks for (collected from the callers), with what
// the caller does.
TEST(SoundTable, EveryRequestedLabelFindsARow) {
    // The caller's text is used only in the failure message. When the program starts asking for a
    // new label, add it here, or a missing row goes unnoticed by this test.
    const struct {
        s32 label;
        const char* caller;
    } requested[] = {
        {2, "title start"},
        {3, "coin"},
        {57, "coin bunch"},
        {31, "coin chime"},
        {32, "bunch chime"},
        {4, "READY banner"},
        {5, "GO banner"},
        {12, "end banner"},
        {69, "end banner"},
        {72, "end banner"},
        {71, "prompt banner"},
        {14, "prompt direct"},
        {16, "name entry button"},
        {957, "name wheel tick"},
        {17, "bumper"},
        {18, "landing"},
        {19, "landing"},
        {20, "landing"},
        {47, "landing"},
        {105, "landing"},
        {21, "ball falls"},
        {29, "fall out"},
        {30, "ready"},
        {81, "last fall out"},
        {294, "launch"},
        {22, "goal bag"},
        {295, "goal bag"},
        {23, "fight hit"},
        {24, "fight hit"},
        {26, "fight hit"},
        {27, "goal voice"},
        {28, "rank voice"},
        {88, "goal voice"},
        {89, "goal voice"},
        {58, "teeter voice"},
        {59, "teeter voice"},
        {63, "teeter voice"},
        {83, "teeter voice"},
        {84, "teeter voice"},
        {85, "teeter voice"},
        {86, "teeter voice"},
        {87, "teeter voice"},
        {90, "bumper voice"},
        {91, "bumper voice"},
        {92, "bumper voice"},
        {93, "bumper voice"},
        {94, "bumper voice"},
        {95, "bumper voice"},
        {96, "bumper voice"},
        {97, "bumper voice"},
        {51, "block"},
        {101, "rank letter"},
        {102, "rank back"},
        {106, "rank end"},
        {108, "rank cursor"},
        {110, "pause confirm"},
        {111, "pause cursor"},
        {112, "pause open"},
        {361, "guide, page turn"},
        {217, "replay saved"},
        {243, "replay saved"},
        {244, "replay saved"},
        {33, "lead-in"},
        {34, "title call"},
        {498, "logo jingle"},
        {500, "logo"},
        {365, "purchase"},
        {475, "line-up retire"},
        {489, "line-up"},
        {490, "line-up"},
        {491, "line-up"},
        {492, "line-up"},
        {493, "line-up"},
        {494, "line-up"},
        {495, "line-up"},
        {496, "line-up"},
        {497, "line-up"},
        {790, "switch"},
        {791, "wormhole"},
        {45, "rolling"},
        {53, "ball"},
    };
    for (const auto& q : requested) {
        bool found = false;
        // One matching row is enough, so labels shared by several variant rows pass as well.
        for (const sound_entry& e : sound_table)
            found |= e.label == q.label;
        EXPECT_TRUE(found) << q.label << " (" << q.caller << ")";
    }
}

// Rows 1-411 play from "allse", 895-1001 from "comn", 1268-1273 from
// "comn2"; rows that wait for their sound to end, and the rolling layers,
// play from collections (a server sound counts as playing until stopped).
TEST(SoundTable, ShippedSectionsPlayWhatTheirGroupsHold) {
    // Keyed by group number, with pointers into the description's own list rather than copies.
    std::map<s32, const sound_group_desc*> groups;
    for (const sound_group_desc& g : sound_content_groups())
        groups[g.group] = &g;
    const struct {
        s32 first, last, group;
    } sections[] = {{1, 411, 1}, {895, 1001, 15}, {1268, 1273, 21}};
    // The ranges include both ends. The second and third begin just after their section's marker,
    // at 894 and 1267, and stop just before the next one. The first spans several sections and so
    // has markers inside it.
    for (const auto& s : sections) {
        const sound_group_desc* g = groups.at(s.group);
        for (s32 r = s.first; r <= s.last; ++r) {
            const sound_entry& e = sound_table[r];
            // Silent rows have no effect to look for. A marker's effect field is a bank id, and
            // looking it up as an effect would give a false failure or a false match.
            if (e.effect == SOUND_NO_EFFECT || e.flags == SOUND_FLAG_MARKER) continue;
            const sound_effect_desc* found = nullptr;
            for (const sound_effect_desc& d : g->effects)
                if (d.id == e.effect) found = &d;
            // Has to stop the test, because the pointer is used right after it.
            ASSERT_NE(found, nullptr) << "row " << r << " effect " << e.effect;
            // The rolling layers at rows 82 to 84 are named by number, so they are held to this
            // rule whatever their flags say.
            if ((e.flags & SOUND_FLAG_ONE) || (r >= 82 && r <= 84)) {
                EXPECT_FALSE(found->server) << "row " << r;
            }
        }
    }
}

} // namespace
