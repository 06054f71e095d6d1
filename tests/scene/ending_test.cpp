// The ending sequence without a disc: the step machine (requests that stay
// in force, the pause, a step outside the table), the work area across the
// viewer's restarts and the destructor, the camera rig's springs worked
// out from their formulas, an actor's drop, the prop's fall and turn, and
// the message templates, their expansion and their pages.
#include "scene/ending.h"

#include "ball/ape.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/game_rand.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "render/msgwin.h"
#include "render/qeload_format.h"
#include "stage/stcoli.h"
#include "scene/ending_actor.h"
#include "scene/ending_camera.h"
#include "scene/ending_holds.h"
#include "scene/ending_obj.h"
#include "scene/ending_prop.h"
#include "scene/ending_text.h"
#include "screens/face_icon.h"
#include "sound/sound_group.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Ending : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        StageHeap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(StageHeap);
        for (s32 id = 0; id < EVENT_COUNT; ++id) {
            saved_events[id] = event_table[id];
            event_table[id] = {STAT_NULL, event_table[id].name, event_none, event_none,
                               event_none_dest, 0};
        }
        mode = {};
        debug_flags = 0;
        sub_mode_dest = nullptr;
        ending_state = {};
        std::memset(pad_records, 0, sizeof pad_records);
        std::memset(face_player_character, 0, sizeof face_player_character);
        // The ending's sound group counts as loaded: no disc here.
        sound_group_slots[sound_group_table[16].slot].loaded = 1;
    }
    void TearDown() override {
        if (ending_state.work) OSFreeToHeap(StageHeap, ending_state.work);
        ending_state = {};
        camera_mode_module_hook = nullptr;
        sub_mode_dest = nullptr;
        for (s32 id = 0; id < EVENT_COUNT; ++id) event_table[id] = saved_events[id];
        sound_group_slots[sound_group_table[16].slot].loaded = 0;
        StageHeap = -1;
        OSFreeArena();
    }
    // A work area without the disc's set-up: the steps are driven directly.
    void start() {
        ending_init();
        ASSERT_NE(ending_state.work, nullptr);
    }
    event_info saved_events[EVENT_COUNT];
};

TEST_F(Ending, RequestsStayInForceFromTheNextTick) {
    start();
    mode.course = 2;
    EXPECT_TRUE(ending_main());
    EXPECT_EQ(ending_state.step, 0);
    EXPECT_EQ(ending_state.step_request, 13);
    ending_state.step_request = 24; // course C's rest
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ending_main());
        EXPECT_EQ(ending_state.step, 24);
    }
    // Any course but B and C plays A.
    for (s32 course : {0, 7, -1}) {
        start();
        mode.course = course;
        ending_main();
        EXPECT_EQ(ending_state.step_request, 1) << course;
    }
    // A step outside the table ends the sequence.
    ending_state.step_request = 40;
    EXPECT_TRUE(ending_main());
    EXPECT_EQ(ending_state.step, 31);
    ending_state.step_request = -1;
    EXPECT_TRUE(ending_main()); // 31 requests the end
    EXPECT_FALSE(ending_main());
    EXPECT_EQ(ending_state.step, ENDING_STEP_END);
}

TEST_F(Ending, ThePauseFreezesEverythingRigIncluded) {
    start();
    ending_state.step_request = 24;
    ending_camera_rig& r = ending_state.work->rig;
    r.eye_velocity = {1.0f, 0.0f, 0.0f};
    ending_state.flags = ENDING_FLAG_CLOCK;
    debug_flags = DEBUG_FLAG_PAUSE;
    EXPECT_TRUE(ending_main());
    EXPECT_EQ(ending_state.step, 0);
    EXPECT_EQ(r.eye.x, 0.0f);
    EXPECT_EQ(ending_state.work->clock, 0.0f);
    debug_flags = 0;
    EXPECT_TRUE(ending_main());
    EXPECT_EQ(r.eye.x, 1.0f);
    EXPECT_EQ(ending_state.work->clock, 1.0f / 60.0f);
}

TEST_F(Ending, TheWorkAreaLivesThroughTheRestartsAndGoesWithTheDestructor) {
    const s32 free_before = OSCheckHeap(StageHeap);
    start();
    const s32 free_after_first = OSCheckHeap(StageHeap);
    for (int i = 0; i < 20; ++i) start();
    EXPECT_EQ(OSCheckHeap(StageHeap), free_after_first);
    // Changes among the ending sub-modes keep it; any other frees it.
    for (s32 sub : {SMD_MINI_ENDING_INIT, SMD_MINI_ENDING_MAIN, SMD_GAME_ENDING_INIT,
                    SMD_GAME_ENDING_MAIN}) {
        sub_mode_dest = nullptr;
        ending_dest("", sub);
        EXPECT_NE(ending_state.work, nullptr) << sub;
        EXPECT_EQ(sub_mode_dest, &ending_dest) << sub;
    }
    ending_dest("", SMD_ADV_TITLE_INIT);
    EXPECT_EQ(ending_state.work, nullptr);
    EXPECT_EQ(OSCheckHeap(StageHeap), free_before);
    EXPECT_FALSE(ending_main());
}

// The rig's springs over a few ticks, from the formulas: eye v' = v + 0.5
// (0.05 (G - E) - v), look v' = v + 0.2 (0.1 (G - L) - v); placed follows
// exactly.
TEST_F(Ending, TheCameraSpringsTowardTheRig) {
    start();
    ending_camera_rig& r = ending_state.work->rig;
    r.eye_mode = ENDING_RIG_GLIDE;
    r.eye = {0.0f, 20.0f, -64.0f};
    r.target_mode = ENDING_RIG_GLIDE;
    r.target = {0.0f, 20.0f, 0.0f};
    camera& c = camera_pool[0];
    ending_camera_restart();
    EXPECT_EQ(c.sub_state, 0);
    ending_camera_mode(&c, nullptr);
    EXPECT_EQ(c.sub_state, 1);
    // The start puts the camera on the rig's points.
    EXPECT_EQ(c.eye.z, -64.0f);
    EXPECT_EQ(c.look.z, 0.0f);
    // Looking down +z.
    EXPECT_EQ(c.yaw, s16(-0x8000));

    // The rig moves on: the eye lags by the 0.5/0.05 spring, the look
    // point by the 0.2/0.1 one.
    r.eye.z = -54.0f;
    r.target.z = 10.0f;
    f32 e = -64.0f, ev = 0.0f, l = 0.0f, lv = 0.0f;
    for (int i = 0; i < 4; ++i) {
        ending_camera_mode(&c, nullptr);
        ev = ev + 0.5f * (0.05f * (-54.0f - e) - ev);
        e += ev;
        lv = lv + 0.2f * (0.1f * (10.0f - l) - lv);
        l += lv;
        EXPECT_FLOAT_EQ(c.eye.z, e) << i;
        EXPECT_FLOAT_EQ(c.look.z, l) << i;
    }
    EXPECT_LT(c.eye.z, -54.0f);
    // Placed: exactly on the rig.
    r.eye_mode = ENDING_RIG_PLACED;
    r.eye = {3.0f, 4.0f, 5.0f};
    ending_camera_mode(&c, nullptr);
    EXPECT_EQ(c.eye.x, 3.0f);
    EXPECT_EQ(c.eye.z, 5.0f);
    // A restart starts on the new points.
    r.eye_mode = ENDING_RIG_GLIDE;
    r.eye = {-7.0f, 1.0f, 2.0f};
    r.target = {0.0f, 1.0f, 9.0f};
    ending_camera_restart();
    ending_camera_mode(&c, nullptr);
    EXPECT_EQ(c.eye.x, -7.0f);
    EXPECT_EQ(c.look.z, 9.0f);
    // Paused, it stays.
    r.eye.x = 100.0f;
    debug_flags = DEBUG_FLAG_PAUSE;
    ending_camera_mode(&c, nullptr);
    EXPECT_EQ(c.eye.x, -7.0f);
}

// The drop of course A with counter 120 starts at 20 + 0.002 x 120^2 = 48.8
// and is at (0, 20, -60) when the counter ends.
TEST_F(Ending, TheDropStartsHighAndLandsOnItsPoint) {
    start();
    static ape body{};
    body.flags = APE_FLAG_HIDDEN | 0x1;
    ending_actor& a = ending_state.work->actors[0];
    a.character = &body;
    a.state = 1;
    a.counter = 120;
    ending_actor_update();
    EXPECT_EQ(a.state, 2);
    EXPECT_FLOAT_EQ(a.position.y, 48.8f);
    EXPECT_EQ(body.flags & (APE_FLAG_HIDDEN | 0x1), 0u);
    int ticks = 0;
    while (a.state == 2 && ticks < 500) {
        ending_actor_update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 120);
    EXPECT_EQ(a.state, 3);
    EXPECT_EQ(a.position.x, 0.0f);
    EXPECT_EQ(a.position.y, 20.0f);
    EXPECT_EQ(a.position.z, -60.0f);
    a.character = nullptr;
}

TEST_F(Ending, ThePropFallsToTheGroundAndTurnsAQuarterWhenHeld) {
    start();
    ending_prop& p = ending_state.work->prop;
    ending_prop_start(1, 60);
    ending_prop_update();
    int ticks = 1;
    while (p.state == 2 && ticks < 500) {
        ending_prop_update();
        ++ticks;
    }
    EXPECT_EQ(p.state, 3);
    EXPECT_NEAR(ticks, 60, 1);
    EXPECT_EQ(p.base_position.y, 0.0f);
    EXPECT_FLOAT_EQ(p.body_position.x, 0.4f);
    EXPECT_FLOAT_EQ(p.body_position.z, 2.95f);
    ending_state.flags |= ENDING_FLAG_PROP_HOLD;
    for (int i = 0; i < 2000; ++i) ending_prop_update();
    EXPECT_NEAR(p.angle[1], -0x4000, 128);
}

TEST_F(Ending, TheTemplateFollowsPlayersCourseAndCharacter) {
    struct row {
        s32 players, course, character;
        const char* first_line;
    };
    const row rows[] = {
        {1, 0, 0, "h/%pk/POINNTOh/WOk/GETTOh/SHITAYO!"},
        {1, 2, 3, "k/%pk/POINNTO GETTOXO~XTU!"},
        {2, 0, 1, "h/KONNDOHA MOTTO"},
        {2, 1, 2, "h/KOREDE RIPPANA Ok/SARUh/SANNNO"},
        {4, 2, 3, "k/UHOUHO UHOHO~I! YATTA~!"},
        {2, 5, 0, "k/KIMIh/TTEk/SUGOIh/NE! KOREKARAMO"},
        {1, 0, 9, "h/%pk/POINNTOh/WOk/GETTOh/SHITAYO!"}, // a character outside 0-3 reads as 0
    };
    language_index = 5;
    for (const row& r : rows) {
        mode.player_count = r.players;
        mode.course = r.course;
        mode.current_player = 1;
        face_player_character[1] = u8(r.character);
        ending_text_facts f;
        ending_text_facts_get(&f);
        const char* const* kept = nullptr;
        const char* const* t = ending_text_pick(&f, &kept);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(kept, t);
        EXPECT_STREQ(t[0], r.first_line) << r.players << " " << r.course << " " << r.character;
    }
    // The other languages talk in their own words, in the font's Latin
    // letters, and name the game kovir where the Japanese line names it.
    struct spoken {
        s32 language, players, course;
        const char* first_line;
        const char* second_line;
    };
    const spoken others[] = {
        {0, 2, 0, "Next time, let's play", "on a higher level!"},
        {0, 2, 2, "You're amazing! From now on,", "keep playing kovir!"},
        {1, 2, 0, "N\xe4" "chstes Mal spielen wir", "auf einer h\xf6heren Stufe!"},
        {2, 2, 2, "Tu es g\xe9nial ! Continue", "\xe0 jouer \xe0 kovir !"},
        {3, 1, 0, "\xa1Has ganado %p puntos!", "\xa1Son %t puntos en total!"},
        {4, 2, 1, "Ora anche tu sei", "una scimmia grande!"},
        {5, 2, 2, "k/KIMIh/TTEk/SUGOIh/NE! KOREKARAMO", "h/a/kovirh/WO YOROSIKU!"},
    };
    face_player_character[1] = 0;
    for (const spoken& s : others) {
        language_index = s.language;
        mode.player_count = s.players;
        mode.course = s.course;
        ending_text_facts f;
        ending_text_facts_get(&f);
        const char* const* t = ending_text_pick(&f, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t[0], s.first_line) << s.language;
        EXPECT_STREQ(t[1], s.second_line) << s.language;
    }
    language_index = 0;
}

TEST_F(Ending, TheExpansionWritesEveryCodeInRed) {
    const char* const tmpl[] = {"a%pb%tc", "%n%c", "x%b%m%qy%", nullptr};
    const ending_text_facts f = {1, 2, 2500, 5, 0, 7};
    ending_text_list list{};
    // The list keeps 32-bit addresses: the buffers come from the console heap.
    char* buffer = static_cast<char*>(OSAllocFromHeap(StageHeap, 512));
    std::memset(buffer, '#', 512);
    // Latin lines get the number in red and nothing else.
    language_index = 0;
    ending_text_color(&f, &list, buffer, 512, tmpl);
    EXPECT_EQ(std::string(list.line[0]), "ac/0xff0000/1c/0x000000/bc/0xff0000/2c/0x000000/c");
    // Japanese ones go back to hiragana after it.
    language_index = 5;
    ending_text_color(&f, &list, buffer, 512, tmpl);
    ASSERT_EQ(list.lines_left, 3);
    auto red = [](int v) { return "c/0xff0000/h/" + std::to_string(v) + "c/0x000000/h/"; };
    EXPECT_EQ(std::string(list.line[0]), "a" + red(1) + "b" + red(2) + "c");
    EXPECT_EQ(std::string(list.line[1]), red(2500) + red(5));
    EXPECT_EQ(std::string(list.line[2]), "x" + red(0) + red(7) + "y%");
    EXPECT_EQ(list.line[3].get(), nullptr);
    // A small buffer cuts the lines and stays inside it.
    char* small = static_cast<char*>(OSAllocFromHeap(StageHeap, 20));
    std::memset(small, '#', 20);
    ending_text_color(&f, &list, small, 20, tmpl);
    EXPECT_EQ(std::string(list.line[0]), std::string("a") + red(1).substr(0, 18));
    language_index = 0;
}

// The talk's points come from the module that runs the story: the points
// earned on the first line, the points in all on the second, the points
// still needed on the third, each in red (one point in the singular), for
// every character in every language; with nothing left to unlock the page that counts down to it is
// left out, and the talk is one page.
TEST_F(Ending, TheTalkTellsTheStorysPointsAndLeavesOutWhatNothingNeeds) {
    static s32 needed;
    ending_text_points_hook = [](s32* p, s32* t, s32* n) {
        *p = 11800;
        *t = 13000;
        *n = needed;
    };
    mode.player_count = 1;
    mode.current_player = 0;
    char* buffer = static_cast<char*>(OSAllocFromHeap(StageHeap, 1024));
    auto has_red = [](const char* line, s32 v) {
        const std::string s = line;
        return s.find("c/0xff0000/" + std::to_string(v) + "c/0x000000/") != std::string::npos ||
               s.find("c/0xff0000/h/" + std::to_string(v) + "c/0x000000/h/") != std::string::npos;
    };
    for (s32 language = 0; language < 6; ++language)
        for (u8 character = 0; character < 4; ++character) {
            SCOPED_TRACE(testing::Message()
                         << "language " << language << " character " << int(character));
            language_index = language;
            face_player_character[0] = character;
            ending_text_list list{};
            needed = 1200;
            ending_text_build(&list, buffer, 1024);
            ASSERT_EQ(list.lines_left, 4);
            EXPECT_TRUE(has_red(list.line[0].get(), 11800)) << list.line[0].get();
            EXPECT_TRUE(has_red(list.line[1].get(), 13000)) << list.line[1].get();
            EXPECT_TRUE(has_red(list.line[2].get(), 1200)) << list.line[2].get();
            // One point still needed is told in the singular.
            static const char* const plurals[6] = {"points", "Punkten", "points",
                                                   "puntos", "punti",   nullptr};
            needed = 1;
            ending_text_build(&list, buffer, 1024);
            ASSERT_EQ(list.lines_left, 4);
            EXPECT_TRUE(has_red(list.line[2].get(), 1)) << list.line[2].get();
            if (plurals[language]) {
                EXPECT_EQ(std::string(list.line[2].get()).find(plurals[language]),
                          std::string::npos)
                    << list.line[2].get();
            }
            needed = -1;
            ending_text_build(&list, buffer, 1024);
            ASSERT_EQ(list.lines_left, 2);
            EXPECT_TRUE(has_red(list.line[0].get(), 11800)) << list.line[0].get();
            EXPECT_TRUE(has_red(list.line[1].get(), 13000)) << list.line[1].get();
            EXPECT_EQ(list.line[2].get(), nullptr);
        }
    // Two or more players' talks name no points: nothing is left out.
    mode.player_count = 2;
    ending_text_list list{};
    ending_text_build(&list, buffer, 1024);
    EXPECT_EQ(list.lines_left, 2);
    ending_text_points_hook = nullptr;
    language_index = 0;
}

TEST_F(Ending, FourLinesMakeTwoPagesTurnedByAAfterThirtyTicks) {
    start();
    mode.player_count = 1; // slot 4: four lines
    ending_text_open(8, 320, 322);
    EXPECT_EQ(mode.timer2, 30);
    EXPECT_EQ(ending_state.work->text.lines_left, 2);
    EXPECT_EQ(msgwins[0].style[0], 8);
    EXPECT_EQ(msgwins[0].y, 322);
    auto tick = [](bool press) {
        std::memset(pad_records, 0, sizeof pad_records);
        if (press) pad_records[2].pressed.button = PAD_BTN_A;
        return ending_text_pages(8, 322);
    };
    // A press before the 30 ticks have run is ignored.
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(tick(i == 10));
    EXPECT_EQ(ending_state.work->text.lines_left, 2);
    EXPECT_FALSE(tick(true)); // the second page
    EXPECT_EQ(ending_state.work->text.lines_left, 0);
    EXPECT_EQ(mode.timer2, 30);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(tick(false));
    EXPECT_TRUE(tick(true)); // the last page turned: done
}

// Spawns take the first free records and stop when none is left; records
// freed in between are taken again first. A seeded run of spawns and frees
// against a model of the pool.
TEST_F(Ending, SpawnsTakeTheFirstFreeRecordsAndStopWhenNoneIsLeft) {
    start();
    ending_object* objs = ending_state.work->objects;
    std::vector<bool> model(ENDING_OBJECTS, false);
    game_srand(69);
    for (int step = 0; step < 400; ++step) {
        const s32 op = game_rand() % 4;
        if (op == 3) {
            const s32 i = game_rand() % ENDING_OBJECTS;
            objs[i].active = 0;
            model[size_t(i)] = false;
        } else {
            const s32 n = op == 2 ? 1 : game_rand() % 200;
            if (op == 0) ending_obj_spawn_kind4(n);
            else if (op == 1) ending_obj_spawn_kind6(n, 30);
            else ending_obj_spawn_capsule(234);
            s32 left = n;
            for (size_t i = 0; i < model.size() && left > 0; ++i)
                if (!model[i]) model[i] = true, --left;
        }
        for (s32 i = 0; i < ENDING_OBJECTS; ++i)
            ASSERT_EQ(objs[i].active != 0, model[size_t(i)]) << "step " << step << " record " << i;
    }
    // Kind 4 fades near the camera and lands; kind 6 keeps its countdown.
    for (s32 i = 0; i < ENDING_OBJECTS; ++i) objs[i].active = 0;
    ending_obj_spawn_kind4(1);
    ending_obj_spawn_kind6(1, 30);
    EXPECT_EQ(objs[0].kind, 4);
    EXPECT_EQ(objs[0].flags, u32(ENDING_OBJ_NEAR_FADE | ENDING_OBJ_FLOOR));
    EXPECT_EQ(objs[1].kind, 6);
    EXPECT_EQ(objs[1].countdown, 30);
}

// A caller's hold mover (the main game's ending sub-modes and the viewer
// run it) moves courses B and C past their holds (the launch's spins, the
// look about, the rest after the poses) and the talk is turned by A
// presses: both run to the end. Without anything from outside they stop
// where they hold. No disc here: the timelines start after their course's
// set-up (the stage load), with empty actor slots.
TEST_F(Ending, CoursesBAndCRunToTheEndThroughTheHoldMoverAndHoldWithoutIt) {
    struct course_case {
        s32 course;
        s16 hold_step; // where the sequence stands without the sub-modes
        s32 hold_timer;
    };
    for (const course_case& k : {course_case{1, 8, 75}, course_case{2, 24, 300}}) {
        for (bool moved : {true, false}) {
            SCOPED_TRACE(testing::Message() << "course " << k.course << " moved " << moved);
            mode = {};
            mode.player_count = 1;
            start();
            mode.course = k.course;
            const s16 first = k.course == 1 ? 8 : 14, last = k.course == 1 ? 12 : 28;
            mode.timer = k.course == 1 ? 390 : 180;
            ending_state.step_request = first;
            ending_holds_reset();
            std::vector<s16> steps;
            s32 ticks = 0;
            bool running = true;
            for (; running && ticks < 6000; ++ticks) {
                std::memset(pad_records, 0, sizeof pad_records);
                if (ticks % 40 == 0) pad_records[0].pressed.button = PAD_BTN_A;
                running = ending_main();
                if (moved && running) ending_holds_move();
                if (steps.empty() || steps.back() != ending_state.step)
                    steps.push_back(ending_state.step);
            }
            if (moved) {
                EXPECT_FALSE(running);
                EXPECT_EQ(ending_state.step, ENDING_STEP_END);
                EXPECT_EQ(steps.back(), ENDING_STEP_END);
                // Every step of the course in order, then 31 and 32.
                std::vector<s16> want;
                for (s16 s = first; s <= last; ++s) want.push_back(s);
                want.push_back(31);
                want.push_back(32);
                EXPECT_EQ(steps, want);
            } else {
                EXPECT_TRUE(running);
                EXPECT_EQ(ending_state.step, k.hold_step);
                EXPECT_EQ(mode.timer, k.hold_timer);
            }
        }
    }
}

// A camera at the origin looking down -z (its view the identity).
void camera_at_origin() {
    camera& c = camera_pool[0];
    c.eye = {};
    for (u32 r = 0; r < 4; ++r)
        for (u32 k = 0; k < 4; ++k) c.view[r][k] = r == k ? 1.0f : 0.0f;
}

// Flakes are placed ahead of the camera; one that falls behind it is
// placed again in front on the next tick.
TEST_F(Ending, FlakesBehindTheCameraArePlacedAgainInFront) {
    start();
    camera_at_origin();
    game_srand(7);
    ending_obj_spawn_kind4(64);
    ending_object* objs = ending_state.work->objects;
    ending_obj_update();
    for (s32 i = 0; i < 64; ++i) {
        ASSERT_EQ(objs[i].kind, 5) << i;
        // Ahead: the view's z (forward is -z) at most the tick's drift.
        EXPECT_LE(objs[i].position.z, 0.3f) << i;
        objs[i].position = {0.0f, 0.0f, 10.0f}; // behind the camera
        objs[i].velocity = {};
    }
    ending_obj_update();
    for (s32 i = 0; i < 64; ++i) {
        EXPECT_EQ(objs[i].kind, 4) << i;
        EXPECT_EQ(objs[i].alpha, 0.0f) << i;
    }
    ending_obj_update();
    for (s32 i = 0; i < 64; ++i) {
        EXPECT_EQ(objs[i].kind, 5) << i;
        EXPECT_LE(objs[i].position.z, 0.3f) << i;
    }
}

// The stage's decoration list becomes standing pieces in the free records;
// pieces given kind 2 hold their places until a wave hands out countdowns
// (the far side first), then fall apart as kind 3.
TEST_F(Ending, DecorationPiecesStandUntilTheWaveThrowsThem) {
    start();
    camera_at_origin();
    constexpr u32 N = 12;
    auto* def = static_cast<stagedef*>(OSAllocFromHeap(StageHeap, sizeof(stagedef)));
    auto* props = static_cast<stage_prop*>(OSAllocFromHeap(StageHeap, N * sizeof(stage_prop)));
    std::memset(def, 0, sizeof *def);
    for (u32 i = 0; i < N; ++i) {
        props[i] = {};
        props[i].flags = i & 1;
        props[i].pos[0] = f32(i) - 6.0f;
        props[i].pos[1] = 1.0f;
        props[i].pos[2] = 3.0f;
        props[i].rot[1] = s16(1000 * i);
        props[i].vector[0] = props[i].vector[1] = props[i].vector[2] = 1.0f;
    }
    def->props.count = N;
    def->props.items = props;
    stagedef* saved = stage_def;
    stage_def = def;
    ending_object* objs = ending_state.work->objects;
    // Only the last five records are free: five pieces, in list order.
    for (s32 i = 0; i < ENDING_OBJECTS - 5; ++i) objs[i].active = 1;
    EXPECT_EQ(ending_obj_spawn_from_stage(), 5);
    EXPECT_TRUE(ending_state.flags & ENDING_FLAG_ORIGIN_MODEL);
    for (s32 i = 0; i < ENDING_OBJECTS - 5; ++i) objs[i].active = 0;
    ending_obj_clear_all();
    EXPECT_EQ(ending_obj_spawn_from_stage(), s32(N));
    for (u32 i = 0; i < N; ++i) {
        EXPECT_EQ(objs[i].kind, 1);
        EXPECT_EQ(objs[i].flags, u32(ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP));
        EXPECT_EQ(objs[i].position.x, props[i].pos[0]);
        // A turn about y alone comes back as itself (to the matrix's rounding).
        EXPECT_NEAR(objs[i].angle[1], props[i].rot[1], 2) << i;
        EXPECT_NEAR(objs[i].angle[0], 0, 2) << i;
        EXPECT_EQ(objs[i].source.get(), &props[i]);
        objs[i].kind = 2;
        objs[i].position.y += 0.5f; // pulled back to its place
    }
    for (int t = 0; t < 200; ++t) ending_obj_update();
    for (u32 i = 0; i < N; ++i) {
        EXPECT_EQ(objs[i].kind, 2) << i;
        EXPECT_NEAR(objs[i].position.y, 1.0f, 1e-3f) << i;
    }
    game_srand(3);
    ending_obj_wave();
    for (u32 i = 0; i < N; ++i) {
        EXPECT_GE(objs[i].countdown, 1) << i;
        EXPECT_LE(objs[i].countdown, 1 + 132) << i;
    }
    // A second wave leaves running countdowns alone.
    s16 before[N];
    for (u32 i = 0; i < N; ++i) before[i] = objs[i].countdown;
    ending_obj_wave();
    for (u32 i = 0; i < N; ++i) EXPECT_EQ(objs[i].countdown, before[i]);
    for (int t = 0; t < 140; ++t) ending_obj_update();
    for (u32 i = 0; i < N; ++i) {
        EXPECT_EQ(objs[i].kind, 3) << i;
        EXPECT_TRUE(objs[i].flags & ENDING_OBJ_FLOOR);
        EXPECT_FALSE(objs[i].flags & ENDING_OBJ_STILL);
    }
    stage_def = saved;
}

// The pairwise push moves two overlapping pushers halfway toward touching,
// once per pair; a zero radius pushes nothing; an object at a keep-away
// sphere's centre goes straight up.
TEST_F(Ending, PushesAndKeepAwaySpheres) {
    start();
    camera_at_origin();
    auto* model = static_cast<gcmf_model*>(OSAllocFromHeap(StageHeap, sizeof(gcmf_model)));
    std::memset(model, 0, sizeof *model);
    model->radius = 1.0f;
    ending_object* objs = ending_state.work->objects;
    auto pusher = [&](s32 i, vec3 at, gcmf_model* m) {
        objs[i] = {};
        objs[i].active = 1;
        objs[i].kind = 1;
        objs[i].flags = ENDING_OBJ_PUSHES | ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP;
        objs[i].position = at;
        objs[i].scale = {1.0f, 1.0f, 1.0f};
        objs[i].model = m;
    };
    pusher(0, {0.0f, 0.0f, 0.0f}, model);
    pusher(1, {0.5f, 0.0f, 0.0f}, model);
    pusher(2, {9.0f, 0.0f, 0.0f}, model);
    pusher(3, {20.0f, 0.0f, 0.0f}, nullptr); // no radius
    pusher(4, {20.0f, 0.0f, 0.0f}, nullptr);
    ending_obj_separate();
    EXPECT_FLOAT_EQ(objs[0].position.x, -0.125f);
    EXPECT_FLOAT_EQ(objs[1].position.x, 0.625f);
    EXPECT_FLOAT_EQ(objs[0].velocity.x, -0.0625f);
    EXPECT_FLOAT_EQ(objs[1].velocity.x, 0.0625f);
    EXPECT_EQ(objs[2].position.x, 9.0f);
    EXPECT_EQ(objs[3].position.x, 20.0f);
    EXPECT_EQ(objs[4].position.x, 20.0f);
    ending_obj_clear_all();
    pusher(0, {0.0f, 0.0f, 0.0f}, model);
    objs[0].flags = ENDING_OBJ_KEEP_AWAY | ENDING_OBJ_STILL | ENDING_OBJ_NO_DAMP;
    ending_state.work->actors[3].position = {50.0f, 0.0f, 0.0f};
    ending_obj_update();
    EXPECT_EQ(objs[0].position.x, 0.0f);
    EXPECT_EQ(objs[0].position.z, 0.0f);
    EXPECT_FLOAT_EQ(objs[0].position.y, 0.025f * 3.0f); // toward radius 2 + R
}

// Each character has its own shadow list, ended by index -1, its points
// near the actor's middle; a character outside 0-3 reads as 0.
TEST_F(Ending, ShadowListsByCharacter) {
    std::vector<const ending_shadow_point*> lists;
    for (s32 c = 0; c < 4; ++c) {
        const ending_shadow_point* p = ending_shadow_list(c);
        for (const ending_shadow_point* q : lists) EXPECT_NE(p, q) << c;
        lists.push_back(p);
        s32 n = 0;
        for (; p->index >= 0; ++p, ++n) {
            EXPECT_EQ(p->index, n) << c;
            EXPECT_GT(p->radius, 0.0f) << c;
            EXPECT_LE(std::fabs(p->point[1]), 0.6f) << c;
        }
        EXPECT_GE(n, 3) << c;
    }
    for (s32 c : {-1, 4, 99}) EXPECT_EQ(ending_shadow_list(c), lists[0]) << c;
}

} // namespace
