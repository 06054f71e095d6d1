#include "memcard/memcard_story.h"

#include "frontend/course_runs.h"
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "modules/maingame/maingame.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <algorithm>

memcard_save memcard_system_save(const std::function<void()>& change) {
    // The records a booted game starts from, gathered as the title's first
    // save gathers them.
    ranking_reset_scores();
    ranking_init();
    course_played_clear();
    story_progress_clear();
    otakara_init();
    settings_init();
    record_flags = 0;
    change();
    sysdata_gather();
    memcard_save save;
    save.kind = MC_KIND_SYSTEM;
    save.data.assign(sysdata, sysdata + SYSDATA_SIZE);
    // The records this process holds go back to a booted game's.
    story_progress_clear();
    settings_init();
    otakara_init();
    course_played_clear();
    record_flags = 0;
    return save;
}

namespace {

void win(const memcard_unlocks& unlocks) {
    constexpr u8 course_bits[] = {OTAKARA_COURSE_BEGINNER, OTAKARA_COURSE_ADVANCED,
                                  OTAKARA_COURSE_EXPERT};
    for (int course : unlocks.courses_cleared) {
        if (course < 0 || course > 2) continue;
        otakara->courses |= course_bits[course];
        const course_run_row& extra = course_runs[COURSE_RUN_BEGINNER_EXTRA + course];
        course_mark_floor_played(extra.difficulty, 1, extra.flags);
    }
    const u8 all = OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED | OTAKARA_COURSE_EXPERT;
    if ((otakara->courses & all) == all) otakara->courses |= OTAKARA_COURSE_ULTIMATE_OPEN;
    if (unlocks.all_bonuses) {
        otakara->extra_apes = OTAKARA_APES_MAX;
        otakara->movies_owned = otakara->movies_open = u16((1u << OTAKARA_MOVIES) - 1);
        record_flags |= RECORD_FLAG_ULTIMATE | RECORD_FLAG_ALL_CLEAR;
        otakara->staff_roll_1 = otakara->staff_roll_2 = 1;
    }
}

} // namespace

memcard_save memcard_story_save(int worlds_done, const std::vector<int>& entries, int points,
                                const memcard_unlocks& unlocks) {
    return memcard_system_save([&] {
        win(unlocks);
        for (int w = 0; w < worlds_done && w < STORY_WORLDS; ++w)
            for (int e = 0; e < STORY_WORLD_ENTRIES; ++e) {
                const int bit = w * STORY_WORLD_ENTRIES + e;
                story_progress[bit / 8] |= u8(1u << (bit % 8));
            }
        for (int e : entries) {
            if (worlds_done >= STORY_WORLDS || e < 0 || e >= STORY_WORLD_ENTRIES) continue;
            const int bit = worlds_done * STORY_WORLD_ENTRIES + e;
            story_progress[bit / 8] |= u8(1u << (bit % 8));
        }
        otakara->points = std::clamp(points, 0, OTAKARA_POINTS_MAX);
    });
}

std::vector<memcard_save> memcard_ultimate_saves(int bananas) {
    // A player who has saved an Ultimate run has the course open: the three
    // courses cleared.
    std::vector<memcard_save> saves{memcard_system_save([] {
        otakara->courses |= OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED |
                            OTAKARA_COURSE_EXPERT | OTAKARA_COURSE_ULTIMATE_OPEN;
    })};
    // The record the game writes when a run's first section is cleared: the
    // run goes on at its second section with the lives it had.
    const ultimate_run_record keep = ultimate_record;
    const play_stats_record keep_stats = play_stats;
    ultimate_record = {};
    play_stats = {};
    ultimate_record.state = 1;
    ultimate_record.advance_count = 1;
    ultimate_record.bananas = u32(std::clamp(bananas, 0, 99));
    ultimate_record.lives = ultimate_record.lives_copy = 3;
    memcard_save run;
    run.kind = MC_KIND_ULTIMATE;
    run.data.resize(MAINGAME_ULTIMATE_BYTES);
    maingame_ultimate_pack(run.data.data());
    ultimate_record = keep;
    play_stats = keep_stats;
    saves.push_back(run);
    return saves;
}

namespace {

bool write_saves(const std::string& card_dir, const std::vector<memcard_save>& saves,
                 std::string* why) {
    if (!memcard_write_card(card_dir, 8192, true, why)) return false;
    for (const memcard_save& save : saves)
        if (!memcard_write_save(card_dir, save, nullptr, why)) return false;
    return true;
}

} // namespace

bool memcard_write_system_card(const std::string& card_dir, const std::function<void()>& change,
                               std::string* why) {
    return write_saves(card_dir, {memcard_system_save(change)}, why);
}

bool memcard_write_story_card(const std::string& card_dir, int worlds_done,
                              const std::vector<int>& entries, std::string* why, int points) {
    return write_saves(card_dir, {memcard_story_save(worlds_done, entries, points)}, why);
}

bool memcard_write_ultimate_card(const std::string& card_dir, int bananas, std::string* why) {
    return write_saves(card_dir, memcard_ultimate_saves(bananas), why);
}
