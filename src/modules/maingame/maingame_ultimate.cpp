// The runs of the normal game beyond a course's floors: a course cleared
// without a continue opens its extra run, the Expert extra run cleared so
// opens the master run, and the Ultimate course climbs through every run in
// sections (Beginner, its extra run, Advanced, ... the master run and the
// ten-floor course), the run's record saved on the card between sections
// and loaded when the course is chosen again. The two staff-roll games are
// the prizes of the last runs: the first for the Ultimate course finished,
// the second for the master run cleared.
#include "core/mode/mode.h"
#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "modules/maingame/maingame.h"
#include "save/memcard.h"
#include "screens/screen_quad.h"
#include "stage/course.h"
#include "stage/goal_score.h"
#include "stage/info.h"
#include "stage/play_stats.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The course bits the Ultimate sections write into the mode record's flag
// word (cleared before the next section writes its own).
constexpr u32 SECTION_FLAG_BITS = 0x2800018;

bool ultimate() {
    return mode.game_kind == GAME_KIND_CHALLENGE && (mode.flag & COURSE_FLAG_ULTIMATE) != 0;
}

void put_word(u8* at, u32 v) {
    for (s32 i = 0; i < 4; ++i)
        at[i] = u8(v >> (8 * i));
}

u32 get_word(const u8* at) {
    return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

// The words of the card's record, in order.
enum : s32 {
    W_STATE,
    W_POINTS,
    W_TIME,
    W_STAGES,
    W_CONTINUES,
    W_LOST,
    W_BANANAS,
    W_LONGEST_RUN,
    W_CURRENT_RUN,
    W_ADVANCES,
    W_SPECIAL,
    W_CARRIED,
    W_LIVES,
    W_COUNT
};
static_assert(W_COUNT * 4 == MAINGAME_ULTIMATE_BYTES);

constexpr u32 LIVES_MAX = 99;

// The sections in order: each one's state, course and course bits.
struct section {
    u32 state;
    s32 difficulty;
    u32 flags;
};
constexpr section sections[] = {
    {0, 0, 0},
    {1, 0, COURSE_FLAG_EXTRA},
    {2, 1, 0},
    {4, 1, COURSE_FLAG_EXTRA},
    {8, 2, 0},
    {16, 2, COURSE_FLAG_EXTRA},
    {32, 2, COURSE_FLAG_MASTER},
    {64, 0, COURSE_FLAG_TEN},
};

// The stage title numbers the Ultimate floors on from the sections before.
void section_numbers() {
    s32 offset = 0;
    for (const section& s : sections) {
        if (s.state == ultimate_record.state) break;
        offset += course_floor_count(s.difficulty, s.flags);
    }
    screen_play_stats.ultimate_floor_offset = offset;
    screen_play_stats.ultimate_level = s32(ultimate_record.state);
}

// The farthest a section's last goal can carry its floor number past the
// section's floors (a goal advances up to ten floors).
constexpr u32 FLOORS_PAST_THE_LAST = 10;

// The floors a run can have counted before the section `state`: every
// floor of the sections before it, each counted to the number its last goal
// reached.
u32 floors_before(u32 state) {
    u32 floors = 0;
    for (const section& s : sections) {
        if (s.state == state) break;
        floors += u32(course_floor_count(s.difficulty, s.flags)) + FLOORS_PAST_THE_LAST;
    }
    return floors;
}

// The counters a run keeps without a bound of their own (time, lost balls,
// bananas, advances) stay within what the game counts and shows as signed.
constexpr u32 COUNTER_MAX = 0x7fffffff;

} // namespace

void maingame_ultimate_pack(u8* out) {
    const ultimate_run_record& u = ultimate_record;
    const u32 words[W_COUNT] = {u.state,
                                u.score,
                                u.elapsed,
                                u.floors_total,
                                play_stats.continues,
                                play_stats.lost_balls,
                                u.bananas,
                                play_stats.longest_run,
                                play_stats.current_run,
                                u.advance_count,
                                u32(s32(u.special_floors)),
                                u32(u.carried_total),
                                u.lives};
    for (s32 i = 0; i < W_COUNT; ++i)
        put_word(out + 4 * i, words[i]);
}

bool maingame_ultimate_unpack(const u8* in, u32 size) {
    if (size < MAINGAME_ULTIMATE_BYTES) return false;
    u32 w[W_COUNT];
    for (s32 i = 0; i < W_COUNT; ++i)
        w[i] = get_word(in + 4 * i);
    // A run goes on from a section it reached, with the lives it had.
    if (!ultimate_state_known(w[W_STATE]) || w[W_LIVES] == 0 || w[W_LIVES] > LIVES_MAX ||
        w[W_CONTINUES] > 0xffff || w[W_SPECIAL] > 0x7fff || w[W_CARRIED] > 0x7fffffff)
        return false;
    // The numbers are held to what a run at its section can have reached.
    const u32 floors = std::min(w[W_STAGES], floors_before(w[W_STATE]));
    const u32 longest = std::min(w[W_LONGEST_RUN], floors);
    ultimate_run_record& u = ultimate_record;
    u = {};
    u.state = w[W_STATE];
    u.score = std::min(w[W_POINTS], u32(SCORE_MAX));
    u.elapsed = std::min(w[W_TIME], COUNTER_MAX);
    u.floors_total = floors;
    u.bananas = std::min(w[W_BANANAS], COUNTER_MAX);
    u.advance_count = std::min(w[W_ADVANCES], COUNTER_MAX);
    u.special_floors = s16(w[W_SPECIAL]);
    u.carried_total = s32(w[W_CARRIED]);
    u.lives = u.lives_copy = u8(w[W_LIVES]);
    play_stats.continues = u16(w[W_CONTINUES]);
    play_stats.lost_balls = std::min(w[W_LOST], COUNTER_MAX);
    play_stats.longest_run = longest;
    play_stats.current_run = std::min(w[W_CURRENT_RUN], longest);
    return true;
}

namespace {

// A staff-roll game won (its record flag, kept with the records), with its
// news the first time.
void staff_roll_won(u32 record_flag, u32 news) {
    if (record_flags & record_flag) return;
    record_flags |= record_flag;
    otakara_add_news(news);
}

// A run opened by a clear: its first floor marked played, so that the menu
// offers it from now on and the card keeps it with the played floors; the
// news tells of it the first time.
void run_opened(s32 run, u32 news) {
    const bool reached = course_run_reached(run);
    course_mark_floor_played(course_runs[run].difficulty, 1, course_runs[run].flags);
    if (!reached) otakara_add_news(news);
}

} // namespace

void maingame_course_cleared() {
    if (mode.game_kind != GAME_KIND_CHALLENGE || (mode.flag & COURSE_FLAG_ULTIMATE)) return;
    if (mode.flag & COURSE_FLAG_MASTER)
        staff_roll_won(RECORD_FLAG_ALL_CLEAR, OTAKARA_NEWS_STAFF_ROLL_2);
    if (info.continues != 0 || (mode.flag & (COURSE_FLAG_MASTER | COURSE_FLAG_TEN))) return;
    if (mode.course < 0 || mode.course > 2) return;
    if (!(mode.flag & COURSE_FLAG_EXTRA))
        run_opened(COURSE_RUN_BEGINNER_EXTRA + mode.course,
                   OTAKARA_NEWS_EXTRA_RUN_0 << u32(mode.course));
    else if (mode.course == 2)
        run_opened(COURSE_RUN_MASTER, OTAKARA_NEWS_MASTER_RUN);
}

void maingame_ultimate_load_init() {
    ultimate_record_reset();
    maingame.ultimate_loaded = 0;
    maingame.ultimate_own = 0;
    mc_request r{};
    r.kind = MC_KIND_ULTIMATE;
    r.data = maingame.ultimate_data;
    r.size = MAINGAME_ULTIMATE_BYTES;
    std::memset(maingame.ultimate_data, 0, sizeof maingame.ultimate_data);
    memcard_start(MEMCARD_LOAD, 0, &r);
    sub_mode_request = SMD_GAME_LOAD_ULTIMATE_MAIN;
}

void maingame_ultimate_load_main() {
    if (memcard_is_busy()) return;
    // Loaded: the run goes on at the section it reached. Declined, absent
    // or without a card: from the beginning.
    if (memcard_has_result() && memcard_result_code() == MC_RESULT_OK) {
        const ultimate_run_record keep = ultimate_record;
        if (maingame_ultimate_unpack(maingame.ultimate_data, MAINGAME_ULTIMATE_BYTES)) {
            maingame.ultimate_loaded = 1;
            maingame.ultimate_own = 1;
        } else {
            ultimate_record = keep;
            std::fprintf(stderr, "kovir: the Ultimate data on the card is not a run this game "
                                 "can go on with; the run starts from the beginning\n");
        }
    } else if (memcard_result_code() == MC_RESULT_NOT_FOUND) {
        // No run on the card to keep (none, or one that is over): the card's
        // record is this run's to write from its first section on.
        maingame.ultimate_own = 1;
    }
    sub_mode_request = SMD_GAME_READY_INIT;
}

void maingame_ultimate_game_start() {
    if (!ultimate()) return;
    section_numbers();
    if (!maingame.ultimate_loaded) return;
    // The statistics the game's start cleared come back from the record.
    const ultimate_run_record keep = ultimate_record;
    maingame_ultimate_unpack(maingame.ultimate_data, MAINGAME_ULTIMATE_BYTES);
    ultimate_record = keep;
    info.elapsed = ultimate_record.elapsed;
    info.continues = s16(play_stats.continues);
    maingame.lives = ultimate_record.lives;
    maingame.score = s32(ultimate_record.score);
    // However the sitting that saved the run ended (Exit game, a game over,
    // the run's end), it paid this score: this game brings what it adds.
    maingame.score_paid = maingame.score;
    maingame.bananas = s32(ultimate_record.bananas % 100);
    maingame.ultimate_loaded = 0;
}

bool maingame_ultimate_section_end() {
    if (!ultimate()) return false;
    // The section's floors, time, points, bananas and lives join the run.
    play_stats_count_pending();
    play_stats_floor_start();
    mode.flag |= RANKING_MODE_STATS_TAKEN;
    const u32 state = ultimate_record.state;
    if (state >= 64) {
        ultimate_record.state = PLAY_STATS_COURSE_DONE;
        staff_roll_won(RECORD_FLAG_ULTIMATE, OTAKARA_NEWS_STAFF_ROLL_1);
        // The run's own record on the card is marked done, so that the next
        // Ultimate course is not offered a run that is over; a record that
        // is not this run's is left alone.
        if (!maingame.ultimate_own) return false;
        sub_mode_request = SMD_GAME_SAVE_UNTIMATE_INIT;
        return true;
    }
    ultimate_record.state = state == 0 ? 1 : state << 1;
    mode.flag &= ~(SECTION_FLAG_BITS | u32(RANKING_MODE_STATS_TAKEN));
    course_start();
    info.floor = 1;
    maingame.stage = maingame.next_stage = info.next_stage_id;
    section_numbers();
    maingame.announce = 1;
    sub_mode_request = SMD_GAME_SAVE_UNTIMATE_INIT;
    return true;
}

namespace {

void ultimate_save_start(u32 flags) {
    mc_request r{};
    r.kind = MC_KIND_ULTIMATE;
    r.data = maingame.ultimate_data;
    r.size = MAINGAME_ULTIMATE_BYTES;
    // Over the run's own record the save asks nothing (it still asks when
    // another card came in); over anything else the game's own window has
    // asked, and the card does not ask the player a second time.
    r.flags = (maingame.ultimate_own ? u32(MC_OPT_QUIET) : 0) | flags;
    memcard_start(MEMCARD_SAVE, 0, &r);
}

void ultimate_save_next() {
    sub_mode_request = ultimate_record.state == PLAY_STATS_COURSE_DONE ? SMD_GAME_OVER_POINT_INIT
                                                                       : SMD_GAME_READY_INIT;
}

} // namespace

void maingame_ultimate_save_init() {
    maingame_ultimate_pack(maingame.ultimate_data);
    // Over anything but the run's own record the player is asked first, on
    // the game's own window; the run's own record is written at once.
    maingame.ultimate_asking = 0;
    if (maingame.ultimate_own) ultimate_save_start(0);
    sub_mode_request = SMD_GAME_SAVE_ULTIMATE_MAIN;
}

void maingame_ultimate_save_main() {
    if (!maingame.ultimate_own && maingame.ultimate_asking != 0xFF) {
        const s32 yes = maingame_save_question(&maingame.ultimate_asking, true);
        if (yes < 0) return;
        if (!yes) {
            // Not saved: what the card holds is not this run's.
            maingame.ultimate_asking = 0;
            ultimate_save_next();
            return;
        }
        maingame.ultimate_asking = 0xFF; // answered YES: the save runs
        ultimate_save_start(MC_OPT_ASKED);
        return;
    }
    if (memcard_is_busy()) return;
    maingame.ultimate_asking = 0;
    // Saved: the card holds this run's record from now on. Not saved (NO
    // on a question, no card): what the card holds is not this run's.
    maingame.ultimate_own = memcard_has_result() ? 1 : 0;
    ultimate_save_next();
}
