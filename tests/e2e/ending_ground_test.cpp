// Course C of the ending filmed whole over its own ground, in process: the
// demo disc booted, the ending viewer opened on course C for each player's
// character in turn (the fourth's closing shots are its own), every course
// played from its first shot to its fade, its holds moved past as the
// viewer moves them and A pressed now and then to turn the talk's pages.
// Every frame the eye stands above the ground straight under it, clear of
// the near plane: never under the plaza, the walks or the court, whatever
// the camera looks at.
#include "game/boot.h"

#include "core/mode/mode.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/pad/pad_host.h"
#include "scene/ending_state.h"
#include "stage/stage_probe.h"
#include "support/test_disc.h"
#include "support/test_support.h"
#include "world/camera_record.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// How far the eye keeps above the ground under it: more than the near
// plane's half height (0.1 x tan 30 degrees), so that no shot cuts into it.
constexpr f32 EYE_CLEARANCE = 0.1f;

struct eye_fault {
    s32 character;
    s16 step;
    s32 timer;
    vec3 eye;
    f32 ground;
};

struct run_state {
    u32 frames = 0;
    s32 character = -1; // whose course C runs; 4 once all have
    bool seen_end = false;
    u32 course_frames[4] = {};
    s16 last_step[4] = {};
    std::vector<eye_fault> faults;
};
run_state run;

bool ending_running() {
    return main_mode == MD_MINI && sub_mode == SMD_MINI_ENDING_MAIN && ending_state.work;
}

void start_course_c(s32 character) {
    run.character = character;
    mode.course = 2;
    mode.current_player = character;
    main_mode_request = MD_MINI;
    sub_mode_request = SMD_MINI_ENDING_INIT;
}

// The highest ground straight under (x, z), or false off the plaza.
bool ground_under(const vec3& at, f32* y) {
    const vec3 above = {at.x, 60.0f, at.z};
    stage_probe_result r{};
    if (!stage_coli_sphere(&above, &r, nullptr) || !(r.flags & 1)) return false;
    *y = r.point.y;
    return true;
}

void check_frame() {
    ++run.frames;
    if (run.frames == 2) start_course_c(0);
    pad_source_state pad = pad_source_idle();
    pad.connected = true;
    if (run.frames % 20 == 0) pad.buttons = PAD_LIB_CROSS;
    pad_host_set(0, pad);
    if (run.character < 0 || run.character > 3) {
        if (run.character > 3 || run.frames > 20000) mode.flag |= M_MODE_LEAVE_LOOP;
        return;
    }
    if (!ending_running()) return;
    const s16 step = ending_state.step;
    const s32 k = run.character;
    run.last_step[k] = step;
    // Course C's own shots, from the first (step 13) to the fade's end.
    if (step >= 13 && step <= 31) {
        ++run.course_frames[k];
        const camera& c = camera_pool[mode.current_player & 3];
        f32 ground = 0.0f;
        if (c.sub_state >= 1 && ground_under(c.eye, &ground) && c.eye.y < ground + EYE_CLEARANCE)
            run.faults.push_back({k, step, mode.timer, c.eye, ground});
    }
    if (step >= 31) {
        if (k == 3) {
            run.character = 4;
            return;
        }
        start_course_c(k + 1);
    }
}

class EndingGround : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ee_memory_init();
        ee_clock_use_virtual(true);
        ee_clock_set(0);
        disc_ = std::make_unique<test_support::mounted_disc>(KOVIR_DEMO_DISC);
        pad_host_use_none();
        boot_init(0, nullptr);
        run = {};
        main_loop_frame_done_hook = check_frame;
        main_module_run(OSGetArenaLo(), OSGetArenaHi());
        main_loop_frame_done_hook = nullptr;
        pad_host_set(0, pad_source_state{});
    }
    static void TearDownTestSuite() {
        disc_.reset();
        OSFreeArena();
        ee_clock_use_virtual(false);
    }

    static inline std::unique_ptr<test_support::mounted_disc> disc_;
};

TEST_F(EndingGround, EveryShotOfCourseCKeepsItsEyeAboveTheGroundUnderIt) {
    ASSERT_EQ(run.character, 4) << "course C did not run for every character in " << run.frames << " frames";
    for (s32 k = 0; k < 4; ++k) {
        // Each course ran from its drop-in to its last step: some 1600 frames.
        EXPECT_GT(run.course_frames[k], 1400u) << "character " << k;
        EXPECT_GE(run.last_step[k], 31) << "character " << k;
    }
    std::string said;
    for (size_t i = 0; i < run.faults.size() && i < 12; ++i) {
        const eye_fault& f = run.faults[i];
        said += "character " + std::to_string(f.character) + " step " + std::to_string(f.step) + " timer " +
                std::to_string(f.timer) + " eye (" + std::to_string(f.eye.x) + ", " + std::to_string(f.eye.y) +
                ", " + std::to_string(f.eye.z) + ") ground " + std::to_string(f.ground) + "\n";
    }
    EXPECT_TRUE(run.faults.empty()) << run.faults.size() << " frames with the eye at or under the ground:\n"
                                    << said;
}

} // namespace
