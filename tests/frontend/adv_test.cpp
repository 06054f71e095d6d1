// The attract mode's steps that run without a disc: the attract counter's
// colours and sounds, the start checks, and the start sequence's card states.
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/adv_mode.h"
#include "frontend/fe_sound.h"
#include "platform/memcard/mc_lib.h"
#include "render/screen_fade.h"
#include "save/memcard.h"
#include "support/test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <gtest/gtest.h>

namespace {

class Adv : public testing::Test {
  protected:
    void SetUp() override {
        mode = {};
        mode_init();
        sub_mode_dest = nullptr;
        dip_switch = 0;
        debug_flags = 0;
        adv_title_countdown = 0;
        adv_attract_counter = 0;
        adv_card_checked = false;
        fe_sound_last = {};
        // The card jobs take their buffers from the current heap; slot 1 is empty.
        OSInit();
        OSSetCurrentHeap(system_heap_init());
        mc_lib_unmount_all();
        memcard_init();
        clear_pads();
    }
    void TearDown() override {
        sub_mode_dest = nullptr;
        OSFreeArena();
    }
    static void clear_pads() { std::memset(pad_records, 0, sizeof pad_records); }
    static void press(s32 pad, u16 buttons) {
        clear_pads();
        pad_records[pad].pressed.button = buttons;
    }
};

TEST_F(Adv, TheAttractCounterTurnsTheClearColourFromWhiteToOrange) {
    struct row {
        s32 counter;
        u32 colour;
    };
    // d = 240 - counter: green 255 - 2.1 d, blue 255 - 8.5 d, cut to integers.
    const row rows[] = {
        {239, 0xFFFCF6},
        {225, 0xFFDF7F},
        {211, 0xFFC208},
        {210, 0xFFC000},
    };
    for (const row& r : rows) {
        adv_clear_colour = 0xFFFFFF;
        adv_attract_counter = r.counter;
        adv_attract_timer();
        EXPECT_EQ(adv_clear_colour, r.colour) << r.counter;
        EXPECT_EQ(adv_attract_counter, r.counter - 1);
    }
    adv_clear_colour = 0xFFFFFF;
    adv_attract_counter = 241;
    adv_attract_timer();
    EXPECT_EQ(adv_clear_colour, 0xFFFFFFu);
    adv_attract_counter = 0;
    adv_attract_timer();
    EXPECT_EQ(adv_attract_counter, 0);
}

TEST_F(Adv, TheAttractCounterPlaysTheLogoSoundAndJingle) {
    adv_attract_counter = 460;
    adv_attract_timer();
    EXPECT_EQ(fe_sound_last.label, 500);
    EXPECT_EQ(fe_sound_last.volume_offset, -10);
    adv_attract_counter = 240;
    adv_attract_timer();
    EXPECT_EQ(fe_sound_last.label, 498);
    EXPECT_EQ(fe_sound_last.music_row, 40);
}

// (A press that is taken is seen end to end: it reads the title's files ahead.)
TEST_F(Adv, StartOrAIsRefusedWhileNotAllowed) {
    struct row {
        s32 timer;
        u32 flag;
        s32 countdown;
        u16 button;
    };
    const row rows[] = {
        {40, 0, 0, PAD_BTN_START},                         // too early
        {41, ADV_FLAG_TITLE_TRANSITION, 0, PAD_BTN_START}, // already on the way
        {41, 0, 5, PAD_BTN_A},                             // the title is due
        {41, 0, 0, PAD_BTN_B},
    };
    for (const row& r : rows) {
        mode.timer = r.timer;
        mode.flag = r.flag;
        adv_title_countdown = r.countdown;
        press(2, r.button);
        EXPECT_FALSE(adv_check_start(41)) << r.timer << " " << r.flag << " " << r.button;
        EXPECT_EQ(adv_title_countdown, r.countdown);
    }
}

TEST_F(Adv, TheTitleCountdownRequestsTheTitleAndPauseHoldsIt) {
    sub_mode = SMD_ADV_LOGO_MAIN;
    adv_title_countdown = 2;
    debug_flags = DEBUG_FLAG_PAUSE;
    mode.timer = 800;
    sub_mode_adv();
    EXPECT_EQ(adv_title_countdown, 2);
    EXPECT_EQ(mode.timer, 800);
    debug_flags = 0;
    sub_mode_adv();
    EXPECT_EQ(sub_mode_request, SMD_REQUEST_NONE);
    sub_mode_adv();
    EXPECT_EQ(sub_mode_request, SMD_ADV_TITLE_INIT);
    EXPECT_EQ(adv_last_sub_mode, SMD_ADV_LOGO_MAIN);
}

// Without a card the first Start finds no save, offers to make one and the
// card check shows its notice: A starts without saving, X looks again; later
// Starts go straight to the fade.
TEST_F(Adv, TheFirstStartLooksForTheCardAndWaitsOnTheNotice) {
    sub_mode = SMD_ADV_START_INIT;
    adv_start_init();
    EXPECT_EQ(sub_mode_request, SMD_ADV_START_MAIN);
    EXPECT_EQ(mode.sub_state, 0);
    EXPECT_EQ(fe_sound_last.label, 2);
    for (s32 p = 0; p < PAD_COUNT; ++p)
        EXPECT_EQ(player_pad_map[p], -1);

    const auto ticks = [](s32 n) {
        for (s32 tick = 0; tick < n; ++tick) {
            adv_start_main();
            memcard_update();
        }
    };
    // The screen's title and body: the job's while it shows one, else the
    // notice's.
    const auto shown = [] {
        const mc_state& s = mc_card_state;
        if (s.job && s.title_msg != MC_MSG_NONE) return std::pair<s32, s32>(s.title_msg, s.body_msg);
        return std::pair<s32, s32>(mc_notice_slot.title, mc_notice_slot.body);
    };
    clear_pads();
    ticks(100);
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_EQ(mode.sub_state, 12);
    EXPECT_EQ(shown(), std::make_pair(71, 72));

    press(1, PAD_BTN_X);
    ticks(1);
    clear_pads();
    ticks(2);
    EXPECT_TRUE(memcard_is_busy());
    EXPECT_EQ(shown().first, 78);
    ticks(80);
    EXPECT_EQ(shown(), std::make_pair(71, 72));

    // A on the notice: the start goes on without saving.
    press(3, PAD_BTN_A);
    ticks(1);
    clear_pads();
    ticks(1);
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_EQ(mode.sub_state, 3);
    EXPECT_EQ(fade_get_type(), s32(FADE_OUT));
    for (s32 tick = 0; tick < 29; ++tick)
        adv_start_main();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    adv_start_main();
    EXPECT_EQ(main_mode_request, MD_SEL);
    EXPECT_EQ(sub_mode_request, SMD_SEL_NGC_INIT);
    EXPECT_EQ(mode.players_in_play, 1);

    // The next Start skips the card.
    sub_mode_dest = nullptr;
    adv_start_init();
    EXPECT_EQ(mode.sub_state, 2);
}

// A card folder that is there but cannot be used (its marker does not read
// as one) is named as damaged at the first Start, not taken for no card; A
// still starts without saving, and nothing in the folder changes.
TEST_F(Adv, TheFirstStartNamesADamagedCardAsDamaged) {
    test_support::temp_dir root;
    std::filesystem::create_directories(root / "card0");
    std::ofstream(root / "card0" / ".kovir-card") << "not a marker\n";
    testing::internal::CaptureStderr();
    mc_lib_mount_root(root.path().string());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the card is damaged and nothing on it is changed (the card in slot 1 "
                        "cannot be used)\n"),
              std::string::npos)
        << said;
    memcard_init();
    sub_mode = SMD_ADV_START_INIT;
    adv_start_init();
    for (s32 tick = 0; tick < 100; ++tick) {
        adv_start_main();
        memcard_update();
    }
    EXPECT_FALSE(memcard_is_busy());
    EXPECT_EQ(mode.sub_state, 12);
    EXPECT_EQ(mc_notice_slot.title, 28); // "... is damaged and cannot be used."
    EXPECT_EQ(mc_notice_slot.body, 72);
    press(0, PAD_BTN_A);
    adv_start_main();
    EXPECT_EQ(mode.sub_state, 2); // on to the fade, without saving
    std::ifstream in(root / "card0" / ".kovir-card");
    std::string marker;
    std::getline(in, marker);
    EXPECT_EQ(marker, "not a marker");
    mc_lib_unmount_all();
}

TEST_F(Adv, TheDebugSwitchChoosesTheModeAfterTheStart) {
    struct row {
        u32 dip;
        u32 flag;
        s32 main, sub;
    };
    const row rows[] = {
        {0, M_MODE_OPTION_MODE, MD_SEL, SMD_SEL_NGC_INIT},
        {DIP_DEBUG, M_MODE_START_GAME, MD_SEL, SMD_SEL_NGC_INIT},
        {DIP_DEBUG, M_MODE_OPTION_MODE, MD_OPTION, SMD_OPTION_SELECT_INIT},
        {DIP_DEBUG, 0, MD_SEL, SMD_SEL_STAGE_INIT},
    };
    for (const row& r : rows) {
        dip_switch = r.dip;
        mode.flag = r.flag;
        mode.sub_state = 3;
        mode.timer = 1;
        main_mode_request = MD_REQUEST_NONE;
        adv_start_main();
        EXPECT_EQ(main_mode_request, r.main) << r.dip << " " << r.flag;
        EXPECT_EQ(sub_mode_request, r.sub) << r.dip << " " << r.flag;
    }
}

// The movie page hands the author mode the attract list's entry with the
// page's hooks and comes back to the movie return; each page ends one entry
// further on (entry 1, author scene 0, follows entry 0's attract scene).
namespace movie_page {
s32 scene = -1, next_main = -1, next_sub = -1;
void (*start)() = nullptr;
void (*frame)(u32) = nullptr;
void (*end)(u32) = nullptr;
} // namespace movie_page

TEST_F(Adv, TheMoviePagePlaysTheListsSceneThroughTheAuthorMode) {
    using namespace movie_page;
    adv_author_services services{};
    services.state_clear = [] { scene = next_main = next_sub = -1; };
    services.set_scene = [](s32 n) { scene = n; };
    services.set_next_mode = [](s32 m, s32 s) { next_main = m, next_sub = s; };
    services.set_start_hook = [](void (*fn)()) { start = fn; };
    services.set_frame_hook = [](void (*fn)(u32)) { frame = fn; };
    services.set_end_hook = [](void (*fn)(u32)) { end = fn; };
    services.set_draw_hook = [](void (*)()) {};
    const adv_author_services kept = adv_author;
    adv_author = services;
    struct row {
        s8 index;
        s32 scene;
    };
    for (const row r : {row{0, 12}, row{1, 0}, row{4, 12}}) {
        adv_movie_index = r.index;
        mode.flag = M_MODE_READY;
        main_mode_request = MD_REQUEST_NONE;
        adv_movie_init();
        EXPECT_EQ(scene, r.scene) << int(r.index);
        EXPECT_EQ(main_mode_request, MD_AUTHOR);
        EXPECT_EQ(sub_mode_request, SMD_AUTHOR_PLAY_INIT);
        EXPECT_EQ(next_main, MD_ADV);
        EXPECT_EQ(next_sub, SMD_ADV_MOVIE_RETURN);
        EXPECT_FALSE(mode.flag & M_MODE_READY);
        EXPECT_EQ(start, &adv_movie_start_hook);
        EXPECT_EQ(frame, &adv_movie_frame_hook);
        ASSERT_EQ(end, &adv_movie_end_hook);
        end(0);
        EXPECT_EQ(adv_movie_index, r.index + 1);
    }
    // Without the author services the page goes straight back.
    adv_author = {};
    main_mode_request = MD_REQUEST_NONE;
    adv_movie_init();
    EXPECT_EQ(main_mode_request, MD_REQUEST_NONE);
    EXPECT_EQ(sub_mode_request, SMD_ADV_MOVIE_RETURN);
    adv_author = kept;
}

} // namespace
