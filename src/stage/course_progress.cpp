// What the courses remember: the floors played and the stages seen (saved
// in the system data), the custom course, and the Ultimate run's record.
#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "stage/course.h"
#include "stage/info.h"
#include "world/ball_record.h"
#include "world/ball_services.h"

#include <algorithm>
#include <cstring>

// Holds what outlasts a single floor: two bitmaps copied to and from the system data, the custom
// course script, and the Ultimate run's totals. Played bits are numbered by course and floor
// through played_base, seen bits by row of course_floor_table, and marking a floor played sets
// both kinds. course_custom_build writes a script from course_custom_list for the interpreter to
// run. The Ultimate functions copy the current ball's score, bananas and lives to the record and
// back.
u8 course_played_bits[COURSE_PLAYED_BYTES];
u8 course_seen_bits[COURSE_SEEN_BYTES];
ultimate_run_record ultimate_record;
s32 (*course_extra_apes_hook)();

namespace {

constexpr s32 PLAYED_BITS = COURSE_PLAYED_BYTES * 8;

// Stages whose custom floor lasts 30 seconds.
const s16 short_floor_ids[52] = {
    817, 821, 822, 823, 829, 832, 834, 837, 838, 839, 840, 841, 842, 843, 847, 851, 855, 856,
    857, 858, 863, 865, 866, 871, 873, 874, 876, 877, 878, 879, 881, 884, 885, 886, 887, 888,
    889, 890, 892, 893, 895, 901, 902, 903, 904, 907, 908, 909, 910, 911, 912, 913,
};

bool played_bit(s32 n) {
    return n >= 0 && n < PLAYED_BITS && (course_played_bits[n >> 3] >> (n & 7)) & 1;
}

void set_played_bit(s32 n) {
    if (n >= 0 && n < PLAYED_BITS) course_played_bits[n >> 3] |= u8(1 << (n & 7));
}

// Limited to the 109 table rows, although 15 bytes have room for 120 bits.
bool seen_bit(s32 n) {
    return n >= 0 && n < COURSE_FLOOR_ROWS && (course_seen_bits[n >> 3] >> (n & 7)) & 1;
}

void set_seen_bit(s32 n) {
    if (n >= 0 && n < COURSE_FLOOR_ROWS) course_seen_bits[n >> 3] |= u8(1 << (n & 7));
}

bool all_stages_open() {
    return (dip_switch & DIP_DEBUG) && (dip_switch & DIP_PLAY_STG_ALL);
}

// The first bit of each course. Normal courses start at 0, 40 and 110, extra ones at 210, 230 and
// 250, then come ten-floor and master. Floor 5 of difficulty 1 is bit 40 + 5 - 1 = 44. The bits
// are saved, so moving a base changes what old data means.
s32 played_base(s32 difficulty, u32 flags) {
    s32 d = std::clamp(difficulty, 0, 2);
    if (flags & COURSE_FLAG_TEN) return 270;
    if (flags & COURSE_FLAG_MASTER) return 290;
    if (flags & COURSE_FLAG_EXTRA) return 210 + 20 * d;
    static const s32 base[3] = {0, 40, 110};
    return base[d];
}

ball* current_ball() {
    return &ball_pool[std::clamp(mode.current_player, 0, 3)];
}

} // namespace

bool course_floor_played(s32 difficulty, s32 floor, u32 flags) {
    if (all_stages_open()) return true;
    s32 base = played_base(difficulty, flags);
    // Floor 0 asks whether any floor of the course has been played.
    if (floor == 0) {
        s32 count = course_floor_count(difficulty, flags);
        for (s32 i = 0; i < count; ++i)
            if (played_bit(base + i)) return true;
        return false;
    }
    if (course_all_floors) return seen_bit(floor - 1);
    return played_bit(base + floor - 1);
}

bool course_any_stage_seen() {
    if (all_stages_open()) return true;
    for (u8 b : course_seen_bits)
        if (b) return true;
    return false;
}

void course_mark_floor_played(s32 difficulty, s32 floor, u32 flags) {
    set_played_bit(played_base(difficulty, flags) + floor - 1);
    // Also leaves course_cur at this floor's rules. The loop below runs through the whole table,
    // so each row with this stage is marked.
    s32 id = course_script_floor(difficulty, floor, flags);
    for (s32 i = 0; i < COURSE_FLOOR_ROWS; ++i)
        if (course_floor_table[i].stage == id) set_seen_bit(i);
}

// Goes from the story stage to its seen id and marks the rows sharing that id; a stage not in the
// story table changes nothing.
void course_mark_stage_seen(s32 stage) {
    for (const course_stage_pair& s : course_story_table) {
        if (s.stage != stage) continue;
        for (s32 i = 0; i < COURSE_FLOOR_ROWS; ++i)
            if (course_floor_table[i].seen == s.seen) set_seen_bit(i);
        return;
    }
}

void course_played_clear() {
    std::memset(course_played_bits, 0, sizeof course_played_bits);
    std::memset(course_seen_bits, 0, sizeof course_seen_bits);
}

void course_played_fill() {
    // Sets bits 0 to 143: both shorter normal courses and the first 34 floors of the third (110 to
    // 143). Later bits and the seen stages are left alone.
    std::memset(course_played_bits, 0xFF, 18);
}

// Uses bytes 873 to 912 of the buffer, and the seen stages use 11260 to 11274, so sysdata must
// hold at least 11275 bytes.
void played_floors_to_save(u8* sysdata) {
    std::memcpy(sysdata + SYSDATA_PLAYED_OFFSET, course_played_bits, COURSE_PLAYED_BYTES);
}

void played_floors_from_save(const u8* sysdata) {
    std::memcpy(course_played_bits, sysdata + SYSDATA_PLAYED_OFFSET, COURSE_PLAYED_BYTES);
}

void seen_stages_to_save(u8* sysdata) {
    std::memcpy(sysdata + SYSDATA_SEEN_OFFSET, course_seen_bits, COURSE_SEEN_BYTES);
}

void seen_stages_from_save(const u8* sysdata) {
    std::memcpy(course_seen_bits, sysdata + SYSDATA_SEEN_OFFSET, COURSE_SEEN_BYTES);
}

// Writes the same four commands for all five floors, then sets stages and times for the entries in
// use. The list, its count and course_all_floors must be set beforehand.
void course_custom_build() {
    for (s32 f = 0; f < COURSE_CUSTOM_MAX; ++f) {
        course_cmd* c = &course_custom_script[f * 4];
        c[0] = {COURSE_DATA, COURSE_DATA_FLOOR, 0};
        c[1] = {COURSE_DATA, COURSE_DATA_TIME, INFO_DEFAULT_TIME};
        c[2] = {COURSE_IF, COURSE_IF_FINISHED, 0};
        c[3] = {COURSE_THEN, COURSE_THEN_ADVANCE, 1};
    }
    course_custom_script[COURSE_CUSTOM_MAX * 4] = {COURSE_END, 0, 0};
    s32 count = std::clamp(course_custom_count, 0, COURSE_CUSTOM_MAX);
    // A record names a floor of its own course, never of the custom one
    // being built.
    u32 custom = course_custom;
    // Otherwise course_table_index would return the custom script itself. The lookups also move
    // course_cur, so the cursor has to be placed again before the course runs.
    course_custom = 0;
    for (s32 f = 0; f < count; ++f) {
        const course_custom_entry& e = course_custom_list[f];
        course_cmd* c = &course_custom_script[f * 4];
        if (course_all_floors) {
            c[0].value = e.floor;
            bool short_floor = std::find(std::begin(short_floor_ids), std::end(short_floor_ids),
                                         e.floor) != std::end(short_floor_ids);
            c[1].value = short_floor ? 1800 : INFO_DEFAULT_TIME;
        } else {
            c[0].value = course_script_floor(e.difficulty, e.floor, u32(e.flags));
        }
    }
    course_custom = custom;
    // The last floor in use ends the course instead of advancing: with three entries this is
    // command 2 * 4 + 3 = 11.
    if (count > 0) course_custom_script[(count - 1) * 4 + 3].sub = COURSE_THEN_END;
}

void play_stats_floor_start() {
    ultimate_run_record& r = ultimate_record;
    const ball* b = current_ball();
    r.floors_total += u32(info.floor);
    r.elapsed = info.elapsed;
    r.score = u32(b->score);
    ++r.advance_count;
    if (r.state != 8 && r.state != 32) r.carried_total += info.carried;
    // The record keeps its hundreds and takes the rest from the ball: 245 recorded with 30 on the
    // ball becomes 230, and ultimate_record_restore hands back 230 % 100 = 30.
    r.bananas = u32(b->bananas) + (r.bananas / 100) * 100;
    r.lives = b->lives;
    if ((mode.flag & COURSE_FLAG_EXTRA) || r.state == 0) r.special_floors = info.special_floors;
}

void ultimate_record_restore() {
    ball* b = current_ball();
    info.elapsed = ultimate_record.elapsed;
    b->score = s32(ultimate_record.score);
    b->bananas = s32(ultimate_record.bananas % 100);
    b->lives = ultimate_record.lives;
}

void ultimate_record_reset() {
    ultimate_record = {};
    s32 apes = course_extra_apes_hook ? course_extra_apes_hook() : 0;
    // Exactly five extra apes give five lives; any other count, or no hook, falls back to
    // ball_lives_option.
    u8 lives = u8(apes == 5 ? 5 : ball_lives_option);
    ultimate_record.lives = lives;
    ultimate_record.lives_copy = lives;
}
