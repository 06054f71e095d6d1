#include "memcard/memcard_story.h"

#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/records.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "memcard/memcard_writer.h"
#include "modules/maingame/maingame.h"
#include "save/mc_files.h"
#include "save/sysdata.h"
#include "stage/course.h"
#include "stage/play_stats.h"

#include <algorithm>

bool memcard_write_system_card(const std::string& card_dir, const std::function<void()>& change,
                               std::string* why) {
    // The records a booted game starts from, gathered as the title's first
    // save gathers them.
    ranking_reset_scores();
    ranking_init();
    course_played_clear();
    story_progress_clear();
    otakara_init();
    settings_init();
    change();
    sysdata_gather();
    const std::vector<u8> image(sysdata, sysdata + SYSDATA_SIZE);
    // The records this process holds go back to a booted game's.
    story_progress_clear();
    settings_init();
    otakara_init();
    memcard_save save;
    save.kind = 0;
    save.data = image;
    return memcard_write_card(card_dir, 8192, true, why) &&
           memcard_write_save(card_dir, save, nullptr, why);
}

bool memcard_write_story_card(const std::string& card_dir, int worlds_done,
                              const std::vector<int>& entries, std::string* why, int points) {
    return memcard_write_system_card(
        card_dir,
        [&] {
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
        },
        why);
}

bool memcard_write_ultimate_card(const std::string& card_dir, int bananas, std::string* why) {
    // A player who has saved an Ultimate run has the course open: the three
    // courses cleared.
    if (!memcard_write_system_card(
            card_dir,
            [] {
                otakara->courses |= OTAKARA_COURSE_BEGINNER | OTAKARA_COURSE_ADVANCED |
                                    OTAKARA_COURSE_EXPERT | OTAKARA_COURSE_ULTIMATE_OPEN;
            },
            why))
        return false;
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
    memcard_save save;
    save.kind = MC_KIND_ULTIMATE;
    save.data.resize(MAINGAME_ULTIMATE_BYTES);
    maingame_ultimate_pack(save.data.data());
    ultimate_record = keep;
    play_stats = keep_stats;
    return memcard_write_save(card_dir, save, nullptr, why);
}
