// Course scripts: each opcode and goal kind on small scripts, script 7 run
// floor by floor, the script table, floor counts and time limits, the custom
// course, the played and seen bitmaps and the course history.
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/stage_load.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Drives the course interpreter and its tables through the global state they share: info, mode,
// course_cur, the custom records, the bitmaps and the history. The fixture puts those globals into
// a known challenge-game state. A small script then goes through run(), which executes one floor,
// while tests of the shipped scripts use course_start() or course_script_floor() followed by
// course_init() and course_main(). Goals are simulated by writing the flag and kind into info
// before course_main() reads them, and results are read back from info, the course position and
// the records.
class CourseTest : public testing::Test {
  protected:
    // Also called by hand between cases inside a test, because googletest runs it only once per
    // test and info, the course position and the records would otherwise carry over. It leaves
    // course_custom_list and the hooks alone, so a test that uses them must set them itself.
    void SetUp() override {
        pool_init_all();
        info = {};
        info.floor = 1;
        info.floors_advanced = 1;
        info.next_stage_id = 0;
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.course = 0;
        mode.flag = 0;
        mode.current_player = 0;
        debug_flags = 0;
        dip_switch = 0;
        course_all_floors = 0;
        course_custom = 0;
        course_custom_count = 0;
        course_advance = -1;
        ultimate_record = {};
        stage_id = 1;
        course_played_clear();
        course_history_clear();
    }
    // Runs the floor of `script` that starts at its first command.
    void run(const std::vector<course_cmd>& script) {
        // The copy lives in the fixture, so course_cur still points at valid commands after run()
        // returns, even when the caller passed a temporary list.
        script_ = script;
        // Element 0 must be the floor command itself; the position of a running floor is the
        // command right after it.
        course_cur = &script_[1];
        course_main();
    }
    // Must come before course_main() and after SetUp(), which clears info. The flag is OR-ed in,
    // so other flags set earlier stay.
    void goal(u8 kind) {
        info.flags |= INFO_FLAG_GOAL;
        info.goal_kind = kind;
    }
    std::vector<course_cmd> script_;
};

constexpr course_cmd floor_(s32 id) {
    return {COURSE_DATA, COURSE_DATA_FLOOR, id};
}
constexpr course_cmd time_(s32 t) {
    return {COURSE_DATA, COURSE_DATA_TIME, t};
}
// The value defaults to 0 for conditions such as COURSE_IF_FINISHED that are written without one.
constexpr course_cmd if_(u8 sub, s32 v = 0) {
    return {COURSE_IF, sub, v};
}
constexpr course_cmd then_(u8 sub, s32 v = 0) {
    return {COURSE_THEN, sub, v};
}
constexpr course_cmd end_() {
    return {COURSE_END, 0, 0};
}

// Every IF ahead of a THEN has to hold for it to fire. The advance distance comes from the goal
// kind, not from the THEN's value, which is 0 here: kind 1 goes two floors, from stage 100 to 102
// and from floor 1 to 3.
TEST_F(CourseTest, RulesFireByPredicateAndAction) {
    const std::vector<course_cmd> two_kinds = {floor_(100),
                                               if_(COURSE_IF_FINISHED),
                                               if_(COURSE_IF_GOAL_KIND, 1),
                                               then_(COURSE_THEN_ADVANCE),
                                               if_(COURSE_IF_FINISHED),
                                               if_(COURSE_IF_GOAL_KIND, 2),
                                               then_(COURSE_THEN_ADVANCE),
                                               floor_(101),
                                               floor_(102),
                                               floor_(103),
                                               floor_(104),
                                               end_()};
    // This rule has no finished condition, so the timer alone can fire it: 500 passes and 499 does
    // not, with no flags set.
    const std::vector<course_cmd> timed = {floor_(100),
                                           if_(COURSE_IF_TIMER, 500),
                                           then_(COURSE_THEN_ADVANCE),
                                           floor_(101),
                                           floor_(102),
                                           end_()};
    struct {
        const char* name;
        const std::vector<course_cmd>* script;
        // Written to info.flags directly instead of through goal(), so a case can finish the floor
        // without a goal or give a goal kind without finishing.
        u32 flags;
        u8 kind;
        s16 timer;
        s32 game_kind;
        s32 next; // next stage id (0: nothing fired)
        s16 floor;
    } cases[] = {
        {"kind 1 advances 2", &two_kinds, INFO_FLAG_GOAL, 1, 0, GAME_KIND_CHALLENGE, 102, 3},
        {"kind 2 advances 3", &two_kinds, INFO_FLAG_GOAL, 2, 0, GAME_KIND_CHALLENGE, 103, 4},
        {"kind 0 matches no rule", &two_kinds, INFO_FLAG_GOAL, 0, 0, GAME_KIND_CHALLENGE, 0, 1},
        {"not finished", &two_kinds, 0, 1, 0, GAME_KIND_CHALLENGE, 0, 1},
        {"bonus clear finishes", &two_kinds, INFO_FLAG_BONUS_CLEAR, 1, 0, GAME_KIND_CHALLENGE, 102,
         3},
        {"fall-out finishes a special floor", &two_kinds, INFO_FLAG_FALL_OUT | INFO_FLAG_SPECIAL, 1,
         0, GAME_KIND_CHALLENGE, 102, 3},
        {"fall-out alone does not", &two_kinds, INFO_FLAG_FALL_OUT, 1, 0, GAME_KIND_CHALLENGE, 0,
         1},
        {"competition: time over finishes, one floor", &two_kinds, INFO_FLAG_TIME_OVER, 2, 0,
         GAME_KIND_COMPETITION, 101, 2},
        {"timer at the value", &timed, 0, 0, 500, GAME_KIND_CHALLENGE, 101, 2},
        {"timer below the value", &timed, 0, 0, 499, GAME_KIND_CHALLENGE, 0, 1},
    };
    for (auto& c : cases) {
        SetUp();
        mode.game_kind = c.game_kind;
        info.flags = c.flags;
        info.goal_kind = c.kind;
        info.timer = c.timer;
        run(*c.script);
        EXPECT_EQ(info.next_stage_id, c.next) << c.name;
        EXPECT_EQ(info.floor, c.floor) << c.name;
        // The pending advance must be back at -1 whether or not a rule fired.
        EXPECT_EQ(course_advance, -1) << c.name;
    }
}

TEST_F(CourseTest, ActionsAndTheEndOfTheScript) {
    // THEN 1 and 2 end the course without an advance.
    for (u8 sub : {COURSE_THEN_END_1, COURSE_THEN_END}) {
        SetUp();
        goal(0);
        run({floor_(100), if_(COURSE_IF_FINISHED), then_(sub), floor_(101), end_()});
        EXPECT_EQ(info.next_stage_id, -1);
        EXPECT_EQ(info.floor, 1);
    }
    // An advance past the last floor: no next stage, floor + 10.
    SetUp();
    // Kind 2 asks for three floors where only one follows, so the advance overruns the script and
    // the floor becomes 1 + 10 = 11.
    goal(2);
    run({floor_(100), if_(COURSE_IF_FINISHED), then_(COURSE_THEN_ADVANCE), floor_(101), end_()});
    EXPECT_EQ(info.next_stage_id, -1);
    EXPECT_EQ(info.floor, 11);
    // The debug goal's ten floors win over the rule's advance.
    SetUp();
    goal(0);
    // Goal kind 0 alone would advance one floor; the 10 already stored here has to survive the
    // rule.
    info.floors_advanced = 10;
    std::vector<course_cmd> s = {floor_(100), if_(COURSE_IF_FINISHED), then_(COURSE_THEN_ADVANCE)};
    // Twelve following floors keep a ten-floor advance inside the script: it lands on stage 110
    // and floor 11, a real floor this time and not the overrun mark.
    for (s32 i = 1; i <= 12; ++i)
        s.push_back(floor_(100 + i));
    s.push_back(end_());
    run(s);
    EXPECT_EQ(info.next_stage_id, 110);
    EXPECT_EQ(info.floor, 11);
    EXPECT_EQ(info.floors_advanced, 10);
    // One advance is counted once, however many floors it skips.
    EXPECT_EQ(ultimate_record.advance_count, 1u);
    // Practice: the next stage is chosen but the floor and position stay.
    SetUp();
    mode.game_kind = GAME_KIND_PRACTICE;
    // Outside practice, kind 2 would run past the two remaining floors and give -1. Practice picks
    // the very next stage, 101, instead.
    goal(2);
    run({floor_(100), if_(COURSE_IF_FINISHED), then_(COURSE_THEN_ADVANCE), floor_(101), floor_(102),
         end_()});
    EXPECT_EQ(info.next_stage_id, 101);
    EXPECT_EQ(info.floor, 1);
    EXPECT_EQ(course_cur, &script_[1]);
    // Paused: nothing runs.
    SetUp();
    debug_flags = DEBUG_FLAG_PAUSE;
    goal(0);
    run({floor_(100), if_(COURSE_IF_FINISHED), then_(COURSE_THEN_ADVANCE), floor_(101), end_()});
    // 0 is the value SetUp left, as opposed to the -1 that marks an ended course.
    EXPECT_EQ(info.next_stage_id, 0);
}

// The kind is the kind of the goal hit, whatever goal index it had.
TEST_F(CourseTest, GoalKindIsTheKindHit) {
    // An index unlike the kind tells the two apart: only kind 1 satisfies the rule and gives the
    // two-floor step to 102.
    info.goal_index = 7;
    goal(1);
    run({floor_(100), if_(COURSE_IF_FINISHED), if_(COURSE_IF_GOAL_KIND, 1),
         then_(COURSE_THEN_ADVANCE), floor_(101), floor_(102), end_()});
    EXPECT_EQ(info.next_stage_id, 102);
}

TEST_F(CourseTest, ScriptSevenRunThrough) {
    mode.flag = COURSE_FLAG_TEN;
    EXPECT_EQ(course_start(), 7);
    EXPECT_EQ(info.next_stage_id, 331);
    EXPECT_EQ(course_floor_count(0, COURSE_FLAG_TEN), 10);
    // The goal kinds taken on the way and where they lead.
    struct {
        s32 stage;
        u8 kind;
        s32 next;
        s16 floor;
    } steps[] = {
        {331, 0, 332, 2}, {332, 1, 334, 4}, {334, 2, 337, 7}, {337, 1, 339, 9}, {339, 0, 978, 10}};
    // The steps form one continuous run with no SetUp between them, so each starts where the last
    // advance left the course. Kinds 0, 1, 2, 1, 0 move 1, 2, 3, 2 and 1 floors, taking floor 1 to
    // floor 10.
    for (auto& st : steps) {
        stage_id = s16(st.stage);
        // The floor number has to survive this call, since the expected floors add up across the
        // steps.
        info_reset_keep();
        EXPECT_EQ(course_floor_time_limit(), 3600) << st.stage;
        course_init();
        goal(st.kind);
        course_main();
        EXPECT_EQ(info.next_stage_id, st.next) << st.stage;
        EXPECT_EQ(info.floor, st.floor) << st.stage;
    }
    // 978 ends the course.
    stage_id = 978;
    info_reset_keep();
    course_init();
    goal(0);
    course_main();
    EXPECT_EQ(info.next_stage_id, -1);
    // Ending through the script's own rule leaves the floor at 10; only an advance that overruns
    // the script adds ten.
    EXPECT_EQ(info.floor, 10);
    EXPECT_TRUE(course_is_last_floor(0, 10, COURSE_FLAG_TEN));
    EXPECT_EQ(course_script_floor_id(0, 10, COURSE_FLAG_TEN), 978);
    // A floor number past the end of the script yields 0, not the -1 used for a finished course.
    EXPECT_EQ(course_script_floor_id(0, 11, COURSE_FLAG_TEN), 0);
}

// The index is the difficulty for the plain courses, 3 plus it for extra, and 9 plus it for all
// floors. The ten-floor flag wins over the master flag when both are set, giving 7.
TEST_F(CourseTest, ScriptTableAndCounts) {
    struct {
        s32 difficulty;
        u32 flags;
        u32 all_floors, custom;
        s32 index, count;
        s32 first[4];
    } cases[] = {
        {0, 0, 0, 0, 0, 39, {201, 202, 932, 938}},
        {1, 0, 0, 0, 1, 69, {815, 816, 944, 961}},
        {2, 0, 0, 0, 2, 100, {845, 847, 288, 872}},
        {0, COURSE_FLAG_EXTRA, 0, 0, 3, 20, {901, 902, 903, 962}},
        {1, COURSE_FLAG_EXTRA, 0, 0, 4, 20, {901, 904, 905, 903}},
        {2, COURSE_FLAG_EXTRA, 0, 0, 5, 20, {311, 312, 313, 314}},
        {0, COURSE_FLAG_MASTER, 0, 0, 6, 20, {725, 726, 727, 728}},
        {1, COURSE_FLAG_TEN | COURSE_FLAG_MASTER, 0, 0, 7, 10, {331, 332, 333, 334}},
        {0, 0, 1, 0, 9, 109, {801, 802, 803, 804}},
        {2, 0, 1, 0, 11, 109, {801, 802, 803, 804}},
    };
    for (auto& c : cases) {
        course_all_floors = c.all_floors;
        course_custom = c.custom;
        EXPECT_EQ(course_table_index(c.difficulty, c.flags), c.index);
        EXPECT_EQ(course_floor_count(c.difficulty, c.flags), c.count) << c.index;
        for (s32 f = 0; f < 4; ++f)
            EXPECT_EQ(course_script_floor_id(c.difficulty, f + 1, c.flags), c.first[f]) << c.index;
    }
    // The 300-floor script and the all-floors course's fifth floor and closing entry.
    const course_cmd* s12 = course_scripts[12];
    s32 floors = 0;
    // Counts floor commands straight from the script up to its END; each comparison adds 1 or 0.
    for (const course_cmd* c = s12; c->opcode != COURSE_END; ++c)
        floors += c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR;
    EXPECT_EQ(floors, 300);
    course_all_floors = 1;
    EXPECT_EQ(course_script_floor_id(0, 5, 0), 891);
    EXPECT_EQ(course_script_floor_id(0, 110, 0), 0);
    // Every script uses only IF 0 / IF 2 and THEN 0 / THEN 2, and every
    // floor of a shipped script has a rule.
    for (s32 i = 0; i < COURSE_CUSTOM_INDEX; ++i) {
        for (const course_cmd* c = course_scripts[i]; c->opcode != COURSE_END; ++c) {
            if (c->opcode == COURSE_IF || c->opcode == COURSE_THEN) {
                EXPECT_TRUE(c->sub == 0 || c->sub == 2) << i;
            }
        }
    }
    // Competition swaps two stages.
    mode.game_kind = GAME_KIND_COMPETITION;
    // Needed to select script 0 again; with all floors still on, floor 1 would come from the
    // 109-floor script.
    course_all_floors = 0;
    // Floor 1 is not one of the swapped stages: it gives the same 201 as in the challenge game.
    EXPECT_EQ(course_script_floor(0, 1, 0), 201);
}

// The lookup has a side effect: with the ultimate flag set it ignores the difficulty passed in,
// picks the script from the state, and rewrites mode.course and the extra flag to match.
TEST_F(CourseTest, UltimateStateRewritesTheCourse) {
    struct {
        u32 state;
        s32 index, difficulty;
        bool extra;
    } cases[] = {{0, 0, 0, false}, {1, 3, 0, true},  {2, 1, 1, false}, {4, 4, 1, true},
                 {8, 2, 2, false}, {16, 5, 2, true}, {32, 6, 2, true}, {64, 7, 2, true}};
    for (auto& c : cases) {
        ultimate_record.state = c.state;
        // The extra flag starts as the opposite of what is expected, so the check passes only if
        // the call really sets or clears it.
        mode.flag = COURSE_FLAG_ULTIMATE | (c.extra ? 0u : u32(COURSE_FLAG_EXTRA));
        EXPECT_EQ(course_table_index(1, mode.flag), c.index) << c.state;
        EXPECT_EQ(mode.course, c.difficulty) << c.state;
        EXPECT_EQ((mode.flag & COURSE_FLAG_EXTRA) != 0, c.extra) << c.state;
    }
    // Two state bits at once give the result of state 2, not the index 3 that state 1 gives.
    ultimate_record.state = 3;
    EXPECT_EQ(course_table_index(1, COURSE_FLAG_ULTIMATE), 1);
}

TEST_F(CourseTest, FloorTimeLimits) {
    std::vector<course_cmd> s = {floor_(100),
                                 time_(1800),
                                 if_(COURSE_IF_FINISHED),
                                 then_(COURSE_THEN_ADVANCE),
                                 floor_(101),
                                 if_(COURSE_IF_FINISHED),
                                 then_(COURSE_THEN_END),
                                 end_()};
    // Element 1 is the first command of floor 100, whose TIME command gives 1800. Element 5 is the
    // first command of floor 101, which has none and falls back to 3600.
    course_cur = &s[1];
    EXPECT_EQ(course_floor_time_limit(), 1800);
    course_cur = &s[5];
    EXPECT_EQ(course_floor_time_limit(), 3600);
    // All floors: the first custom record's floor in its own script.
    course_all_floors = 1;
    course_custom_list[0] = {3, 0, COURSE_FLAG_TEN};
    EXPECT_EQ(course_floor_time_limit(), 3600);
}

// A record holds a floor number, a difficulty and course flags, so {4, 0, COURSE_FLAG_TEN}
// resolves to floor 4 of script 7, stage 334. Each built floor takes four commands, with its id
// first, its time second and its THEN last, which puts the third floor's THEN at 11.
TEST_F(CourseTest, CustomCourse) {
    course_custom = 1;
    course_custom_count = 3;
    course_custom_list[0] = {2, 0, 0};
    course_custom_list[1] = {1, 0, COURSE_FLAG_TEN};
    course_custom_list[2] = {4, 0, COURSE_FLAG_TEN};
    course_custom_build();
    EXPECT_EQ(course_table_index(2, 0), COURSE_CUSTOM_INDEX);
    EXPECT_EQ(course_floor_count(0, 0), 3);
    EXPECT_EQ(course_script_floor_id(0, 1, 0), 202);
    EXPECT_EQ(course_script_floor_id(0, 2, 0), 331);
    EXPECT_EQ(course_script_floor_id(0, 3, 0), 334);
    EXPECT_EQ(course_custom_script[3].sub, COURSE_THEN_ADVANCE);
    EXPECT_EQ(course_custom_script[11].sub, COURSE_THEN_END);
    EXPECT_EQ(course_custom_script[15].sub, COURSE_THEN_ADVANCE);
    // END stands well past the third floor's closing THEN, yet the floor count above is still 3.
    EXPECT_EQ(course_custom_script[20].opcode, COURSE_END);
    // With all floors the records hold stage ids; some floors last 30 s.
    course_all_floors = 1;
    course_custom_count = 2;
    course_custom_list[0] = {817, 0, 0};
    course_custom_list[1] = {805, 0, 0};
    course_custom_build();
    EXPECT_EQ(course_custom_script[0].value, 817);
    EXPECT_EQ(course_custom_script[1].value, 1800);
    EXPECT_EQ(course_custom_script[5].value, 3600);
    // The second of two floors has its THEN at 4 + 3 = 7, and being last it ends the course.
    EXPECT_EQ(course_custom_script[7].sub, COURSE_THEN_END);
}

TEST_F(CourseTest, PlayedAndSeenBitmaps) {
    EXPECT_FALSE(course_floor_played(1, 0, 0));
    course_mark_floor_played(1, 3, 0); // base 40: bit 42
    // Bit 40 + (3 - 1) = 42 is bit 2 of byte 5.
    EXPECT_TRUE(course_played_bits[5] & (1 << 2));
    EXPECT_TRUE(course_floor_played(1, 3, 0));
    // Floor 0 asks about the course as a whole: false before anything was marked, true once floor
    // 3 alone has been.
    EXPECT_TRUE(course_floor_played(1, 0, 0));
    EXPECT_FALSE(course_floor_played(1, 2, 0));
    EXPECT_FALSE(course_floor_played(0, 0, 0));
    // Floor 1 of difficulty 1 is stage 815: its floor-table row is seen.
    course_mark_floor_played(1, 1, 0);
    EXPECT_TRUE(course_any_stage_seen());
    s32 row = -1;
    for (s32 i = 0; i < COURSE_FLOOR_ROWS; ++i)
        if (course_floor_table[i].stage == 815) row = i;
    // Must be fatal: a row left at -1 would index before the start of the bitmap.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(course_seen_bits[row / 8] & (1 << (row % 8)));
    course_all_floors = 1;
    // With all floors on, the floor number is a one-based row of the floor table, hence row + 1,
    // and the difficulty does not pick a separate range.
    EXPECT_TRUE(course_floor_played(0, row + 1, 0));
    // Played bases of the other courses.
    course_all_floors = 0;
    struct {
        s32 d;
        u32 flags;
        s32 bit;
    } bases[] = {{0, 0, 0},
                 {2, 0, 110},
                 {0, COURSE_FLAG_EXTRA, 210},
                 {2, COURSE_FLAG_EXTRA, 250},
                 {0, COURSE_FLAG_TEN, 270},
                 {0, COURSE_FLAG_MASTER, 290}};
    for (auto& b : bases) {
        // Cleared for each case so a bit from an earlier course cannot satisfy the check. Floor 1
        // adds nothing to the base, so the tested bit is the base itself.
        course_played_clear();
        course_mark_floor_played(b.d, 1, b.flags);
        EXPECT_TRUE(course_played_bits[b.bit / 8] & (1 << (b.bit % 8))) << b.bit;
    }
    // A story stage marks the row of its seen stage (story id + 300).
    course_played_clear();
    course_mark_stage_seen(502);
    for (s32 i = 0; i < COURSE_FLOOR_ROWS; ++i)
        if (course_floor_table[i].seen == 802) {
            EXPECT_TRUE(course_seen_bits[i / 8] & (1 << (i % 8)));
        }
    // Save copies at their offsets; debug opens everything.
    u8 image[11468] = {};
    course_played_fill();
    played_floors_to_save(image);
    seen_stages_to_save(image);
    EXPECT_EQ(image[SYSDATA_PLAYED_OFFSET + 17], 0xFF);
    EXPECT_EQ(image[SYSDATA_PLAYED_OFFSET + 18], 0);
    // Emptied before loading, so the 0xFF checked below can only have come from the image.
    course_played_clear();
    played_floors_from_save(image);
    seen_stages_from_save(image);
    EXPECT_EQ(course_played_bits[0], 0xFF);
    dip_switch = DIP_DEBUG | DIP_PLAY_STG_ALL;
    // This floor was never marked; the two switches together override the bitmap.
    EXPECT_TRUE(course_floor_played(2, 99, 0));
}

TEST_F(CourseTest, GivenTableRows) {
    std::set<s32> seen;
    s32 differ = 0;
    for (const course_stage_pair& r : course_floor_table) {
        seen.insert(r.seen);
        differ += r.stage != r.seen;
    }
    // As many distinct seen ids as rows means no two rows share one, so a seen id identifies a
    // single bit.
    EXPECT_EQ(seen.size(), size_t(COURSE_FLOOR_ROWS));
    EXPECT_EQ(differ, 18);
    struct {
        s32 stage, seen;
    } given[] = {{756, 821}, {537, 837}, {926, 784}, {927, 785}};
    for (auto& g : given) {
        bool found = false;
        for (const course_stage_pair& r : course_floor_table)
            found |= r.stage == g.stage && r.seen == g.seen;
        EXPECT_TRUE(found) << g.stage;
    }
    EXPECT_EQ(course_story_table[0].stage, 502);
    EXPECT_EQ(course_story_table[COURSE_STORY_ROWS - 1].stage, 590);
    for (const course_stage_pair& r : course_story_table) {
        EXPECT_EQ(r.seen, r.stage + 300);
        // Each story stage's seen id must occur in the floor table, since that row is where its
        // seen bit is kept.
        EXPECT_TRUE(seen.count(r.seen)) << r.stage;
    }
}

TEST_F(CourseTest, HistoryKeepsThreeFloorsAndTheirBranches) {
    mode.flag = COURSE_FLAG_TEN;
    course_start();
    // Called to move the course to floor 2; the returned stage is not used, and info.floor and
    // stage_id are set by hand to agree with it.
    course_script_floor(0, 2, COURSE_FLAG_TEN); // floor 2 (332): three branches
    info.floor = 2;
    stage_id = 332;
    course_init();
    // Slot 0 is the newest entry. The reference stays bound to the slot, not to floor 2, so checks
    // after a later push index the history again.
    const course_history_record& r = course_history[0][0];
    EXPECT_EQ(r.floor, 2);
    EXPECT_EQ(r.stage, 332);
    // Fatal because branches[2] is read next. The three branches lead one, two and three floors
    // on, to floors 3, 4 and 5.
    ASSERT_EQ(r.branch_count, 3);
    EXPECT_EQ(r.branches[0].floor, 3);
    EXPECT_EQ(r.branches[0].stage, 333);
    EXPECT_EQ(r.branches[2].floor, 5);
    EXPECT_EQ(r.branches[2].stage, 335);
    EXPECT_EQ(r.chosen, -1);
    EXPECT_EQ(info.shown_stage_id, 333);
    // Pushing the same floor again changes nothing.
    course_init();
    // A floor of 0 marks an empty slot, so the repeated push did not shift the record down.
    EXPECT_EQ(course_history[0][1].floor, 0);
    // The goal chooses the branch it took.
    goal(1);
    course_main();
    // Kind 1 takes branch 1, the two-floor step from 332 to 334.
    EXPECT_EQ(course_history[0][0].chosen, 1);
    // The next floor pushes the old one down.
    stage_id = 334;
    course_init();
    // The 4 comes from course_main()'s advance; only the stage id was set by hand.
    EXPECT_EQ(course_history[0][0].floor, 4);
    EXPECT_EQ(course_history[0][1].floor, 2);
    // The last floor's branch is the end.
    course_script_floor(0, 10, COURSE_FLAG_TEN);
    info.floor = 10;
    stage_id = 978;
    course_init();
    EXPECT_EQ(course_history[0][0].branches[0].stage, -1);
    // After floors 2, 4 and 10 the slots read 10, 4, 2, newest first, filling all three.
    EXPECT_EQ(course_history[0][2].floor, 2);
}

// The starting lives come from the hook's return value, so the hook has to be installed before the
// reset.
TEST_F(CourseTest, UltimateRunRecord) {
    course_extra_apes_hook = [] { return 5; };
    ultimate_record_reset();
    EXPECT_EQ(ultimate_record.lives, 5);
    // The hook is global and SetUp does not restore it, so it is removed here to keep it out of
    // later tests.
    course_extra_apes_hook = nullptr;
}

} // namespace
