// A save written from a disc whose card icon is cut short loads again: the
// title's first save and an Ultimate section's save, each on a disc with its
// icon cut to 8 bytes, then the next start's load and the next Ultimate load
// on that card. Neither load may call the save damaged (and so offer to
// write over the player's progress); the save names the disc's icon.
#include "core/mode/mode.h"
#include "frontend/adv_mode.h"
#include "modules/maingame/maingame.h"
#include "save/card_rig.h"
#include "save/mc_files.h"
#include "stage/course.h"
#include "stage/play_stats.h"

namespace short_icon {

class ShortDiscIcon : public CardJobs {
  protected:
    void edit_disc(mkdisc_desc& d) override {
        for (mkdisc_file& f : d.loose)
            if (icon && f.name.find(icon) != std::string::npos) f.bytes.resize(8);
    }
    // The title's road: the start sequence's first Start over a card without
    // a save, YES on its question, A on the job's screens that wait for it.
    void title_save() {
        mode = {};
        mode_init();
        sub_mode_dest = nullptr;
        adv_card_checked = false;
        adv_start_init();
        for (s32 tick = 0; tick < 3000 && mode.sub_state != 3 && mode.sub_state != 15; ++tick) {
            press(0);
            const mc_state& s = mc_card_state;
            const bool question =
                mc_notice_slot.title == 88 && !(s.job && s.title_msg != MC_MSG_NONE);
            if (question && mode.sub_state == 5 && !(mode.flag & M_MODE_READY) && tick % 2)
                press(PAD_BTN_A);
            if (s.phase == MEMCARD_SAVE && s.title_msg != MC_MSG_NONE && s.body_msg == 77 &&
                tick % 2)
                press(PAD_BTN_A);
            adv_start_main();
            memcard_update();
        }
        ASSERT_EQ(mode.sub_state, 3) << steps_text();
    }
    // The next start's load of the system data.
    void startup_load() {
        std::vector<u8> image;
        start_startup_load(image);
        ASSERT_GT(run(""), 0) << steps_text();
        EXPECT_TRUE(memcard_has_result());
        EXPECT_EQ(memcard_result_code(), MC_RESULT_OK);
    }
    // An Ultimate section's save on a card without a run, then the next
    // Ultimate load: the run goes on from the section saved.
    void ultimate_save_and_load() {
        maingame = {};
        mode = {};
        mode.game_kind = GAME_KIND_CHALLENGE;
        mode.flag = COURSE_FLAG_ULTIMATE;
        maingame_ultimate_load_init();
        ASSERT_GT(run(""), 0) << steps_text();
        maingame_ultimate_load_main();
        ultimate_record.state = 4;
        ultimate_record.score = 1500;
        ultimate_record.lives = 5;
        maingame_ultimate_save_init();
        ASSERT_GT(run("8:A"), 0) << steps_text();
        maingame_ultimate_save_main();
        ASSERT_TRUE(memcard_has_result()) << steps_text();
        trace_steps.clear();
        maingame_ultimate_load_init();
        ASSERT_GT(run("1:LA"), 0) << steps_text();
        maingame_ultimate_load_main();
        EXPECT_EQ(memcard_result_code(), MC_RESULT_OK) << steps_text();
        EXPECT_EQ(maingame.ultimate_loaded, 1);
        EXPECT_EQ(ultimate_record.state, 4u);
    }
    const char* icon = nullptr;
};

TEST_F(ShortDiscIcon, ASaveFromACutIconLoadsAgain) {
    const struct {
        const char* icon;
        s32 kind;
        u32 icon_bytes; // the icon the save folder holds
    } cases[] = {
        {"gamedata.ico", MC_KIND_SYSTEM, 67672},
        {"ultimate.ico", MC_KIND_ULTIMATE, 74440},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        TearDown();
        icon = c.icon;
        SetUp();
        make_card(8192);
        if (c.kind == MC_KIND_ULTIMATE) {
            // The game's save is there and loaded at the start, as on any
            // road to the Ultimate course.
            memcard_save system;
            system.data = image_bytes(3);
            put(system);
        }
        mount();
        const std::string dir = mc_file_table[c.kind].dir;
        testing::internal::CaptureStderr();
        if (c.kind == MC_KIND_SYSTEM) {
            title_save();
            startup_load();
        } else {
            startup_load();
            ultimate_save_and_load();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("KOVIR/data/memcard/") + c.icon + " holds 8 bytes"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
        EXPECT_EQ(fs::file_size(card / dir / c.icon), c.icon_bytes);
    }
}

// A save refused by a load is told on stderr, file by file: the Ultimate
// load of a record whose icon is cut short names the icon and its size.
TEST_F(ShortDiscIcon, AnUltimateLoadSaysWhyItsSaveIsDamaged) {
    make_card(8192);
    memcard_save save;
    save.kind = MC_KIND_ULTIMATE;
    save.data.assign(MAINGAME_ULTIMATE_BYTES, 1);
    save.damage = MEMCARD_ICON_SIZE;
    put(save);
    mount();
    maingame = {};
    mode = {};
    mode.game_kind = GAME_KIND_CHALLENGE;
    mode.flag = COURSE_FLAG_ULTIMATE;
    testing::internal::CaptureStderr();
    maingame_ultimate_load_init();
    ASSERT_GT(run("11:A"), 0) << steps_text();
    maingame_ultimate_load_main();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcard_result_code(), MC_RESULT_DAMAGED) << steps_text();
    EXPECT_NE(said.find("ultimate.ico is 74439 bytes, not 74440"), std::string::npos) << said;
}

} // namespace short_icon
