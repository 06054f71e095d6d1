// Course C of the ending filmed whole over its own ground, in process: the
// demo disc booted, the ending viewer opened on course C for each player's
// character in turn (the fourth's closing shots are its own), every course
// played from its first shot to its fade, its holds moved past as the
// viewer moves them and A pressed now and then to turn the talk's pages.
// Every frame the eye stands above the ground straight under it, clear of
// the near plane: never under the plaza, the walks or the court, whatever
// the camera looks at; and the shots that film a character show its head.
// Then course B for each character: its talk's window leaves the
// speaker's head in sight.
#include "game/boot.h"

#include "ball/ape.h"
#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "platform/ee/ee_clock.h"
#include "platform/ee/ee_memory.h"
#include "platform/pad/pad_host.h"
#include "render/msgwin.h"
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

// The shots meant to show a character's head, by step and frame timer
// (from the first tick after the cut, once the eye has settled on it), and
// whose head: a slot, or one counted from the player's character c.
enum head_of : s32 { SLOT_0, SLOT_3, PLAYERS, AFTER_PLAYERS, BEFORE_PLAYERS };
struct head_shot {
    const char* name;
    s16 step;
    s32 timer_from, timer_to; // counting down
    head_of who;
};
constexpr head_shot HEAD_SHOTS[] = {
    {"the prop falling beyond the first character", 18, 470, 421, SLOT_0},
    {"the fourth character walking in", 22, 200, 61, SLOT_3},
    {"the group's first pose", 28, 620, 511, BEFORE_PLAYERS},
    {"the group's second pose", 28, 470, 361, AFTER_PLAYERS},
    {"the player's character last", 28, 170, 1, PLAYERS},
    {"the fourth character last", 30, 170, 1, SLOT_3},
};
// How far a head's middle keeps from the talk's window: a head is about
// this many pixels from its middle to its crown in these shots.
constexpr f32 HEAD_MARGIN = 24.0f;

struct head_fault {
    s32 character;
    const char* shot;
    s32 timer;
    f32 x, y;
};

struct run_state {
    u32 frames = 0;
    s32 character = -1; // whose course C runs, then 4-7 course B's; 8 once all have
    bool seen_end = false;
    u32 course_frames[4] = {};
    s16 last_step[4] = {};
    std::vector<eye_fault> faults;
    u32 head_frames[std::size(HEAD_SHOTS)] = {};
    std::vector<head_fault> heads_cut;
    u32 talk_frames[4] = {};
    std::vector<head_fault> heads_covered;
};
run_state run;

bool ending_running() {
    return main_mode == MD_MINI && sub_mode == SMD_MINI_ENDING_MAIN && ending_state.work;
}

// Runs 0-3 play course C, 4-7 course B, for characters 0-3.
void start_run(s32 n) {
    run.character = n;
    mode.course = n < 4 ? 2 : 1;
    mode.current_player = n & 3;
    main_mode_request = MD_MINI;
    sub_mode_request = SMD_MINI_ENDING_INIT;
}

// A point of the current player's picture, in 640 x 480; false behind the
// eye.
bool on_screen(const vec3& world, f32* x, f32* y) {
    const camera& cam = camera_pool[mode.current_player & 3];
    vec3 p;
    mtx_a_push();
    mtx_a_from_mtx(&cam.view);
    mtx_a_tf_point(&world, &p);
    mtx_a_pop();
    if (p.z >= 0.0f) return false;
    const f32 q = -1.0f / (cam.tan_half_fov * p.z);
    *x = 320.0f + 320.0f * (p.x * q / cam.aspect + cam.lens_shift_x);
    *y = 240.0f - 240.0f * (p.y * q + cam.lens_shift_y);
    return true;
}

// The head of the actor in `slot` as its model is drawn: the model stands
// 0.12 below the character's position, turned by its facing, and the head
// is the box on joint 3 from 0.01 under the joint to 0.19 over it, 0.11
// either side. True when the whole box is in the picture; x and y say
// where its middle shows.
bool head_in_picture(s32 slot, f32* x, f32* y) {
    ape* a = ending_state.work->actors[slot].character;
    const mtx* head = a ? ape_get_joint_matrix(a, 3) : nullptr;
    if (!head) return false;
    constexpr f32 HEAD_BOX[][3] = {{0, 0.09f, 0}, {0, 0.19f, 0}, {0, -0.01f, 0}, {-0.11f, 0.09f, 0}, {0.11f, 0.09f, 0}};
    bool inside = true;
    for (size_t i = 0; i < std::size(HEAD_BOX); ++i) {
        vec3 w;
        mtx_a_push();
        mtx_a_identity();
        mtx_a_translate_v(&a->position);
        mtx_a_scale_uniform(a->scale);
        mtx_a_mul_quat(&a->facing);
        mtx_a_translate(0.0f, -0.12f, 0.0f);
        mtx_a_mul_right(head);
        mtx_a_tf_point_xyz(&w, HEAD_BOX[i][0], HEAD_BOX[i][1], HEAD_BOX[i][2]);
        mtx_a_pop();
        f32 sx = 0.0f, sy = 0.0f;
        if (!on_screen(w, &sx, &sy)) return false;
        if (i == 0) *x = sx, *y = sy;
        inside = inside && sx >= 0.0f && sx <= 640.0f && sy >= 0.0f && sy <= 480.0f;
    }
    return inside;
}

void check_heads(s32 k) {
    const s32 c = k % 3;
    for (size_t i = 0; i < std::size(HEAD_SHOTS); ++i) {
        const head_shot& h = HEAD_SHOTS[i];
        if (h.step != ending_state.step || mode.timer > h.timer_from || mode.timer < h.timer_to) continue;
        const s32 slot = h.who == SLOT_0           ? 0
                         : h.who == SLOT_3         ? 3
                         : h.who == PLAYERS        ? c
                         : h.who == AFTER_PLAYERS  ? (c + 1) % 3
                                                   : (c + 2) % 3;
        ++run.head_frames[i];
        f32 x = 0.0f, y = 0.0f;
        if (!head_in_picture(slot, &x, &y)) run.heads_cut.push_back({k, h.name, mode.timer, x, y});
    }
}

// The open window's frame on the screen: its text block (the origin, its
// width, its lines of 24 units) and a full frame cell around it, the widest
// border a window draws, so a thin frame is judged a little larger than it is.
void talk_frame(const msgwin& w, f32* x0, f32* y0, f32* x1, f32* y1) {
    constexpr f32 cell = 24.0f;
    s32 ox, oy;
    msgwin_origin(&w, &ox, &oy);
    *x0 = f32(ox) - cell;
    *y0 = f32(oy) - cell;
    *x1 = f32(ox) + w.width + cell;
    *y1 = f32(oy) + cell * f32(w.lines) + cell;
}

// Course B's talk: its window, once open, stands clear of the speaker's
// head by a head's half size.
void check_talk(s32 k) {
    if (ending_state.step != 10) return;
    const msgwin& w = msgwins[0];
    if (w.state < MSGWIN_OPEN || w.state >= MSGWIN_CLOSING) return;
    ++run.talk_frames[k];
    f32 x0, y0, x1, y1, x = 0.0f, y = 0.0f;
    talk_frame(w, &x0, &y0, &x1, &y1);
    if (!head_in_picture(0, &x, &y) || (x > x0 - HEAD_MARGIN && x < x1 + HEAD_MARGIN && y > y0 - HEAD_MARGIN &&
                                  y < y1 + HEAD_MARGIN))
        run.heads_covered.push_back({k, "the talk", mode.timer, x, y});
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
    if (run.frames == 2) start_run(0);
    pad_source_state pad = pad_source_idle();
    pad.connected = true;
    // Course B's talk is read a while before its page is turned.
    if (run.frames % (run.character > 3 ? 60 : 20) == 0) pad.buttons = PAD_LIB_CROSS;
    pad_host_set(0, pad);
    if (run.character < 0 || run.character > 7) {
        if (run.character > 7 || run.frames > 40000) mode.flag |= M_MODE_LEAVE_LOOP;
        return;
    }
    if (!ending_running()) return;
    const s16 step = ending_state.step;
    const s32 k = run.character & 3;
    if (run.character > 3) {
        check_talk(k);
        if (step >= 31) start_run(run.character + 1);
        return;
    }
    run.last_step[k] = step;
    check_heads(k);
    // Course C's own shots, from the first (step 13) to the fade's end.
    if (step >= 13 && step <= 31) {
        ++run.course_frames[k];
        const camera& c = camera_pool[mode.current_player & 3];
        f32 ground = 0.0f;
        if (c.sub_state >= 1 && ground_under(c.eye, &ground) && c.eye.y < ground + EYE_CLEARANCE)
            run.faults.push_back({k, step, mode.timer, c.eye, ground});
    }
    if (step >= 31) start_run(k + 1);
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
    ASSERT_GE(run.character, 4) << "course C did not run for every character in " << run.frames << " frames";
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

namespace {

std::string said_of(const std::vector<head_fault>& faults) {
    std::string said;
    for (size_t i = 0; i < faults.size() && i < 16; ++i) {
        const head_fault& f = faults[i];
        said += "character " + std::to_string(f.character) + ", " + f.shot + ", timer " + std::to_string(f.timer) +
                ": head at (" + std::to_string(f.x) + ", " + std::to_string(f.y) + ")\n";
    }
    return said;
}

TEST_F(EndingGround, CourseCsShotsOfACharacterShowItsHead) {
    ASSERT_GE(run.character, 4);
    for (size_t i = 0; i < std::size(HEAD_SHOTS); ++i) EXPECT_GT(run.head_frames[i], 0u) << HEAD_SHOTS[i].name;
    EXPECT_TRUE(run.heads_cut.empty()) << run.heads_cut.size() << " frames with a head cut by the edge:\n"
                                       << said_of(run.heads_cut);
}

TEST_F(EndingGround, CourseBsTalkWindowLeavesTheSpeakersHeadInSight) {
    ASSERT_EQ(run.character, 8) << "course B did not run for every character in " << run.frames << " frames";
    for (s32 k = 0; k < 4; ++k) EXPECT_GT(run.talk_frames[k], 20u) << "character " << k;
    EXPECT_TRUE(run.heads_covered.empty()) << run.heads_covered.size() << " frames with the head under the window:\n"
                                           << said_of(run.heads_covered);
}

} // namespace
