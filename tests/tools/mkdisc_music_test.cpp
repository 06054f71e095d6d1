// The demo disc's music: every row its screens ask to play has its file in
// the music pack, so no screen a player reaches is silent where it asks for
// a tune. The floors' rows come from every floor the course scripts and the
// story's worlds name (all of them on the disc), through each floor's
// background type, as the stage tune chooses them.
#include "frontend/story.h"
#include "sound/bgm_ctrl.h"
#include "sound/bgm_stage.h"
#include "sound/sound_tables_music.h"
#include "stage/stage_bg_tables.h"
#include "stage/stage_course.h"
#include "stage/stage_family.h"
#include "support/dvd_rig.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

class DemoDiscMusic : public test_support::dvd_rig {};

// The row a floor of this stage asks for: its type's tune, or, for a type
// without one, the type read as a row by the play command.
s32 floor_music_row(s32 stage) {
    const s32 type = bg_stage_type_table[stage];
    const s32 row = bgm_stage_row_of(type);
    return row == -1 ? bgm_command_row(u32(type) & 0xFFFF) : row;
}

TEST_F(DemoDiscMusic, EveryRowTheScreensAskForHasItsFile) {
    mount_and_scan(KOVIR_DEMO_DISC);
    std::map<s32, std::string> asked; // row -> the first screen asking
    auto ask = [&asked](s32 row, const std::string& who) { asked.emplace(row, who); };
    for (s32 id : stage_beginner_ids)
        ask(floor_music_row(id), "Beginner floor " + std::to_string(id));
    for (s32 id : stage_course_ids)
        ask(floor_music_row(id), "course floor " + std::to_string(id));
    ask(floor_music_row(STAGE_RING_ID), "the ring floor");
    // Every floor the course scripts and the story's worlds name, which
    // the disc carries (its own or one of the family).
    for (s32 id : stage_family_named_ids())
        ask(floor_music_row(id), "named floor " + std::to_string(id));
    for (const story_world& w : story_worlds)
        for (s32 i = 0; i < w.count; ++i)
            ask(floor_music_row(w.entries[i].stage_id),
                "the story's floor " + std::to_string(w.entries[i].stage_id));
    const struct {
        s32 row;
        const char* who;
    } screens[] = {
        {40, "the logo jingle"},     {54, "the title"},          {95, "the attract demo"},
        {7, "the information page"}, {90, "a replay's showing"}, {0, "the pause menu"},
        {48, "the boards' entry"},   {49, "the award"},          {12, "the continue offer"},
        {13, "the game over"},       {68, "the ending"},         {50, "the credits"},
    };
    for (const auto& s : screens)
        ask(s.row, s.who);

    for (const auto& [row, who] : asked) {
        ASSERT_GE(row, 0) << who;
        ASSERT_LT(row, BGM_ROWS) << who;
        char path[64];
        std::snprintf(path, sizeof path, BGM_PATH_FORMAT, bgm_table[row].file);
        EXPECT_GE(DVDConvPToE(path, 0, nullptr, nullptr), 0)
            << who << " asks for row " << row << ": " << path;
        // The music trace's mark agrees.
        EXPECT_TRUE(bgm_row_has_file(row)) << who << " asks for row " << row;
    }
}

} // namespace
