/*
 * Keeps the record of earned and bought extras and changes it as games end, points are spent and
 * courses are cleared. The functions work through the otakara pointer on one static record, which
 * otakara_load_copy fills from the save image and otakara_save_copy writes back, so a change
 * reaches the image only with the latter. The games-played counter is the exception, read and
 * written in the image directly. Gains such as apes or the Ultimate course also set bits in
 * otakara_news, which the news window prints and clears. Two debug switches set together make
 * movies, extras and the Ultimate course count as open without storing it.
 */
#include "frontend/otakara.h"

#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/util/game_names.h"
#include "frontend/fe_sound.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "save/sysdata.h"
#include "stage/info.h"
#include "stage/play_stats.h"

#include <algorithm>
#include <cstring>

namespace {

otakara_record record;

constexpr s32 SOUND_BUY = 365;

// Mode flag bits of the run just played.
constexpr u32 MODE_EXTRA_RUN = 0x8;
constexpr u32 MODE_MASTER_RUN = 0x10;
constexpr u32 MODE_STATS_RUN = 0x20000000;

bool all_open_switches() {
    return (dip_switch & (DIP_DEBUG | DIP_PLAY_STG_ALL)) == (DIP_DEBUG | DIP_PLAY_STG_ALL);
}

constexpr u16 ALL_MOVIES = (1u << OTAKARA_MOVIES) - 1;

u8 clamp_apes(s32 n) {
    return u8(std::clamp(n, 0, OTAKARA_APES_MAX));
}

// Apes added for the floor reached: the row of the course and run played.
struct floor_bonus {
    s16 floor;
    s8 apes;
};
struct bonus_row {
    const floor_bonus* floors;
    s32 count;
};

constexpr floor_bonus beginner_extra[] = {{60, 2}};
constexpr floor_bonus beginner[] = {{40, 1}};
constexpr floor_bonus advanced_extra[] = {{90, 6}};
constexpr floor_bonus advanced[] = {{30, 1}, {60, 2}, {70, 3}};
constexpr floor_bonus expert_master_hard[] = {{140, 20}, {150, 30}};
constexpr floor_bonus expert_master[] = {{20, 10}, {30, 20}};
constexpr floor_bonus expert_extra[] = {{120, 10}};
constexpr floor_bonus expert[] = {{30, 2}, {60, 3}, {90, 4}, {100, 5}};

// The count comes from the array's type, so a table can gain or lose entries without a second
// number to keep in step.
template <size_t N> constexpr bonus_row row(const floor_bonus (&f)[N]) {
    return {f, s32(N)};
}

// The master flag is tested before the extra flag on the Expert course, so a run with both takes a
// master table. An unknown course gives an empty row, which the caller's loop passes over.
bonus_row bonus_for_run(s32 course, u32 flags) {
    switch (course) {
    case 0:
        return (flags & MODE_EXTRA_RUN) ? row(beginner_extra) : row(beginner);
    case 1:
        return (flags & MODE_EXTRA_RUN) ? row(advanced_extra) : row(advanced);
    case 2:
        if (flags & MODE_MASTER_RUN) {
            // The modulo keeps the index inside the settings bytes whatever the selection holds.
            bool hard =
                settings.a[otakara_sel_index % sizeof settings.a] == 2 || (flags & MODE_STATS_RUN);
            return hard ? row(expert_master_hard) : row(expert_master);
        }
        return (flags & MODE_EXTRA_RUN) ? row(expert_extra) : row(expert);
    default:
        return {nullptr, 0};
    }
}

} // namespace

otakara_record* otakara = &record;
u32 otakara_news;
s32 otakara_msg_timer;
u8 otakara_sel_index;

// Movie numbers go to game_movie_name unchanged, so both counts have to agree.
static_assert(OTAKARA_MOVIES == GAME_MOVIES);

const char* otakara_movie_name(s32 n, s32 language) {
    return game_movie_name(n, language);
}

void otakara_init() {
    std::memset(otakara, 0, sizeof *otakara);
    otakara->extra_apes = 5;
}

void otakara_load_copy() {
    std::memcpy(otakara, sysdata + OTAKARA_SAVE_OFFSET, sizeof *otakara);
    // Numbers a card holds beyond what the game can bring are held to it: no
    // purchase or sum may start from a negative or runaway count.
    otakara->points = std::clamp(otakara->points, 0, OTAKARA_POINTS_MAX);
    otakara->last_points = std::clamp(otakara->last_points, 0, OTAKARA_POINTS_MAX);
    otakara->extra_apes = clamp_apes(otakara->extra_apes);
    otakara->level_a = std::min<u8>(otakara->level_a, 2);
    otakara->level_b = std::min<u8>(otakara->level_b, 2);
}

void otakara_save_copy() {
    std::memcpy(sysdata + OTAKARA_SAVE_OFFSET, otakara, sizeof *otakara);
}

void otakara_add_news(u32 bits) {
    otakara_news |= bits;
}

s32 otakara_extra_apes() {
    otakara->extra_apes = clamp_apes(otakara->extra_apes);
    return otakara->extra_apes;
}

s32 otakara_apes_maxed() {
    return otakara->extra_apes >= OTAKARA_APES_MAX;
}

s32 otakara_all_movies() {
    return (otakara->movies_owned & ALL_MOVIES) == ALL_MOVIES;
}

s32 otakara_has_movie(s32 n) {
    return n >= 0 && n < OTAKARA_MOVIES && (otakara->movies_owned >> n & 1);
}

// The switches only change the answer; movies_open stays as it was, so nothing opened this way is
// saved.
s32 otakara_movie_open(s32 n) {
    if (all_open_switches()) return 1;
    return n >= 0 && n < OTAKARA_MOVIES && (otakara->movies_open >> n & 1);
}

void otakara_give_movie(s32 n) {
    if (n < 0 || n >= OTAKARA_MOVIES) return;
    otakara->movies_open |= u16(1u << n);
    // Ownership has to be tested before the bit is set below, or the news would never be raised. A
    // movie already owned gives no second message. Movie 3 sets 0x10 << 3 = 0x80.
    if (!otakara_has_movie(n)) otakara_news |= OTAKARA_NEWS_MOVIE_0 << n;
    otakara->movies_owned |= u16(1u << n);
}

s32 otakara_extra_open(s32 n) {
    if (all_open_switches()) return 1;
    return n >= 0 && n < 32 && (otakara->extras_owned >> n & 1);
}

s32 otakara_extra_in_use(s32 n) {
    return otakara_extra_open(n) && (otakara->extras_in_use >> n & 1);
}

// Ownership is not asked here: otakara_extra_in_use tests it when the bit is read, so a bit set
// for an extra that is not open has no effect.
void otakara_extra_switch(s32 n, s32 on) {
    if (n < 0 || n >= 32) return;
    if (on)
        otakara->extras_in_use |= 1u << n;
    else
        otakara->extras_in_use &= ~(1u << n);
}

s32 otakara_can_buy_movie() {
    return otakara->points >= OTAKARA_MOVIE_PRICE;
}

s32 otakara_points_ge_1000() {
    return otakara_can_buy_movie();
}

s32 otakara_movie_buyable() {
    if (!otakara_can_buy_movie()) return 0;
    for (s32 n = 0; n < OTAKARA_MOVIES; ++n)
        if (otakara_movie_open(n) && !otakara_has_movie(n)) return 1;
    return 0;
}

// The points are not compared with the price here, so otakara_can_buy_movie has to hold before the
// call. Unlike otakara_give_movie this raises no news.
void otakara_buy_movie(s32 n) {
    if (n < 0 || n >= OTAKARA_MOVIES) return;
    fe_sound_request(SOUND_BUY);
    otakara->points -= OTAKARA_MOVIE_PRICE;
    otakara->movies_owned |= u16(1u << n);
}

s32 otakara_can_buy_extra() {
    return otakara->points >= OTAKARA_EXTRA_PRICE;
}

void otakara_buy_extra(s32 n) {
    if (n < 0 || n >= 32) return;
    fe_sound_request(SOUND_BUY);
    otakara->points -= OTAKARA_EXTRA_PRICE;
    otakara->extras_owned |= 1u << n;
}

s32 otakara_points_ge_500() {
    return otakara->points >= 500;
}

s32 otakara_can_buy_after_clear() {
    return otakara->points >= OTAKARA_MOVIE_PRICE && (record_flags & RECORD_FLAG_ALL_CLEAR);
}

s32 otakara_sync_ultimate() {
    otakara->staff_roll_1 = (record_flags & RECORD_FLAG_ULTIMATE) ? 1 : 0;
    return otakara->staff_roll_1;
}

s32 otakara_sync_all_clear() {
    otakara->staff_roll_2 = (record_flags & RECORD_FLAG_ALL_CLEAR) ? 1 : 0;
    return otakara->staff_roll_2;
}

s32 otakara_all_complete() {
    // Both calls refresh their staff-roll byte from record_flags, so they run ahead of the &&
    // chain, which could otherwise skip them.
    bool staff_1 = otakara_sync_ultimate();
    bool staff_2 = otakara_sync_all_clear();
    return otakara->extra_apes >= OTAKARA_APES_MAX && otakara_all_movies() && staff_1 && staff_2;
}

s32 otakara_points() {
    return std::clamp(otakara->points, 0, OTAKARA_POINTS_MAX);
}

s32 otakara_last_points() {
    return std::clamp(otakara->last_points, 0, OTAKARA_POINTS_MAX);
}

// The sum is made in 64 bits so that it cannot overflow before the upper limit applies: 99500 +
// 800 is stored as 99999. Only the upper end is limited here.
void otakara_points_add_n(s32 n) {
    otakara->points = s32(std::min<s64>(s64(otakara->points) + n, OTAKARA_POINTS_MAX));
}

void otakara_add_points() {
    // Once everything is complete the points no longer add up but keep the best game: 4000 held
    // and 2500 earned stay 4000, where before completion they would become 6500.
    if (otakara_all_complete())
        otakara->points = std::max(otakara->points, otakara->last_points);
    else
        otakara_points_add_n(otakara->last_points);
}

void otakara_clear_last_points() {
    otakara->last_points = 0;
}

void otakara_clear_last_byte() {
    otakara->last_byte = 0;
}

void otakara_clear_last_game() {
    otakara_clear_last_points();
    otakara_clear_last_byte();
}

// Adding comes before clearing, and the cleared value makes a second call do nothing, so a game's
// points are counted once.
void otakara_keep_last_points() {
    if (otakara->last_points == 0) return;
    otakara_add_points();
    otakara_clear_last_points();
}

// A lower or equal value changes nothing, and anything above 2 is stored as 2.
void otakara_level_a_raise(s32 v) {
    if (v > otakara->level_a) otakara->level_a = u8(std::min(v, 2));
}

void otakara_level_b_raise(s32 v) {
    if (v > otakara->level_b) otakara->level_b = u8(std::min(v, 2));
}

s32 otakara_level_b() {
    return otakara->level_b;
}

void OtakaraGetIronCourse(s32 course) {
    static constexpr u8 bits[3] = {OTAKARA_COURSE_BEGINNER, OTAKARA_COURSE_ADVANCED,
                                   OTAKARA_COURSE_EXPERT};
    if (course < 0 || course > 2) {
        OSReport("Wrong couse number at OtakaraGetIronCourse %d.\n", course);
        return;
    }
    otakara->courses |= bits[course];
    constexpr u8 all = OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT;
    // The third course turns the bits from, say, 0x6 into 0xe, and the open bit makes that 0xf.
    // That bit also stops the news from coming again when a course is repeated. With the debug
    // switches on the course bit is still kept, but neither the open bit nor the news is set.
    if ((otakara->courses & all) == all && !(otakara->courses & OTAKARA_COURSE_ULTIMATE_OPEN) &&
        !all_open_switches()) {
        otakara->courses |= OTAKARA_COURSE_ULTIMATE_OPEN;
        otakara_news |= OTAKARA_NEWS_ULTIMATE;
    }
}

s32 otakara_iron_open() {
    return all_open_switches() || (otakara->courses & OTAKARA_COURSE_ULTIMATE_OPEN);
}

s32 otakara_flag0() {
    return all_open_switches() || otakara->flag0 != 0;
}

void otakara_flag0_set() {
    otakara->flag0 = 1;
}

u32 otakara_games_played() {
    u32 n;
    std::memcpy(&n, sysdata + OTAKARA_GAMES_OFFSET, sizeof n);
    return n;
}

// Adds the apes for the number of games first, then those for the floor reached. Each part
// compares the clamped count with the one before it, so a player already at 99 gets no news.
void otakara_update_after_game() {
    const u8 before = otakara->extra_apes;
    s32 apes = before;

    u32 games = otakara_games_played() + 1;
    if (games < 1411) {
        // Every hundredth game up to 1300 gives its hundreds in apes: game 300 gives 3, game 1300
        // gives 13. Game 1400 gives 5. Game 1410 is stored as 1405, so the counter then circles
        // through 1405 to 1409 and no reward comes twice.
        if (games % 100 == 0 && games <= 1300)
            apes += s32(games / 100);
        else if (games == 1400)
            apes += 5;
        else if (games == 1410)
            games = 1405;
    }
    std::memcpy(sysdata + OTAKARA_GAMES_OFFSET, &games, sizeof games);
    otakara->extra_apes = clamp_apes(apes);
    if (otakara->extra_apes != before) otakara_news |= OTAKARA_NEWS_APES;

    const u8 middle = otakara->extra_apes;
    apes = middle;
    if (mode.game_kind != GAME_KIND_STORY) {
        bonus_row r = bonus_for_run(mode.course, mode.flag);
        // The floor must match exactly and entries are not summed: on the Advanced course floor 60
        // gives 2 apes and floor 59 none.
        for (s32 i = 0; i < r.count; ++i)
            if (info.floor == r.floors[i].floor) apes += r.floors[i].apes;
    }
    otakara->extra_apes = clamp_apes(apes);
    if (otakara->extra_apes != middle) otakara_news |= OTAKARA_NEWS_APES;
}

void otakara_info_hook_a() {}
void otakara_info_hook_b() {}

s32 otakara_zero() {
    return 0;
}

s32 otakara_true() {
    return 1;
}

s32 otakara_five() {
    return 5;
}

// A run that keeps play statistics counts its continues there; any other
// run counts them in the game information.
s32 otakara_left_of_5() {
    return 5 - ((mode.flag & MODE_STATS_RUN) ? s32(play_stats.continues) : s32(info.continues));
}
