// The load job over card folders made by the memory-card writer: its roads
// from the card check to the end, what the caller gets (result, has-result,
// the notice, its buffer), the card watch and the pace of its screens.
#include "save/card_rig.h"
#include "stage/course.h"

#include <fstream>

namespace {

constexpr u32 STARTUP = 0x20800000;
constexpr u32 CONFIRM = MC_OPT_CONFIRM_FIRST;

enum load_card {
    L_EMPTY,
    L_INTACT,
    L_BAD_CRC,
    L_VERSION_3,
    L_UNFORMATTED,
    L_NO_CARD,
    L_ULTIMATE,
    L_ULTIMATE_BAD_CRC,
    L_DAMAGED,       // a card folder whose marker does not read as one
    L_ULTIMATE_DONE, // the record of a run that is over
};

class CardLoad : public CardJobs {
  protected:
    // A card with clusters_free KB free for a plain card of 8192 clusters
    // holding the save (0: 8192 clusters).
    void make(load_card c, u32 clusters = 8192) {
        if (c == L_NO_CARD) {
            mount();
            return;
        }
        if (c == L_DAMAGED) {
            fs::create_directories(card);
            std::ofstream(card / ".kovir-card") << "not a marker\n";
            testing::internal::CaptureStderr();
            mount();
            testing::internal::GetCapturedStderr();
            return;
        }
        make_card(clusters, c != L_UNFORMATTED);
        if (c == L_INTACT || c == L_BAD_CRC || c == L_VERSION_3) {
            memcard_save save;
            save.data = image_bytes(7);
            save.damage = c == L_BAD_CRC      ? MEMCARD_BAD_CRC
                          : c == L_VERSION_3 ? MEMCARD_VERSION_3
                                             : MEMCARD_INTACT;
            put(save);
        } else if (c == L_ULTIMATE || c == L_ULTIMATE_BAD_CRC || c == L_ULTIMATE_DONE) {
            memcard_save save;
            save.kind = MC_KIND_ULTIMATE;
            save.data = ultimate_bytes();
            if (c == L_ULTIMATE_BAD_CRC) save.damage = MEMCARD_BAD_CRC;
            if (c == L_ULTIMATE_DONE) save.data[0] = 128; // past the last section
            put(save);
        }
        mount();
    }
    static std::vector<u8> ultimate_bytes() {
        std::vector<u8> b(52);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = u8(i * 5 + 1);
        b[0] = 8;
        b[1] = b[2] = b[3] = 0;
        return b;
    }
    void start_load(u8 kind, u32 flags) {
        dest.assign(mc_file_table[kind].data_size, 0xEE);
        mc_request r{};
        r.kind = kind;
        r.flags = flags;
        r.data = dest.data();
        memcard_start(MEMCARD_LOAD, 0, &r);
    }
    // The KB a card of 8192 clusters with an intact system save has free.
    s32 intact_free() {
        make(L_INTACT);
        start_load(MC_KIND_SYSTEM, STARTUP);
        run("");
        const s32 f = mc_req_card_free(mc_req()) - 2;
        std::error_code ec;
        fs::remove_all(card, ec);
        trace_steps.clear();
        return f;
    }
    std::vector<u8> dest;
};

struct load_road {
    const char* name;
    load_card card;
    s32 free_kb; // > 0: the card made to have this much free after the load
    u8 kind;
    u32 flags;
    const char* presses;
    const char* faults;
    std::vector<s32> steps;
    s32 result;
    bool has_result;
    s32 notice_title, notice_body; // after the end (-1: none)
};

TEST_F(CardLoad, LoadRoadsEndWithTheirResultAndLeaveTheBufferAlone) {
    const std::vector<s32> loaded_startup = {14, 15, 16, 17, 7};
    const auto then = [](std::vector<s32> a, std::initializer_list<s32> b) {
        a.insert(a.end(), b);
        return a;
    };
    const std::vector<load_road> roads = {
        {"start-up, fresh card", L_EMPTY, 0, 0, STARTUP, "", "", {14, 15, 10}, -4, false, 78, -1},
        {"start-up, full card", L_EMPTY, -40, 0, STARTUP, "", "", {14, 15, 10}, -9, false, 78, -1},
        {"start-up, no card", L_NO_CARD, 0, 0, STARTUP, "", "", {14, 29}, -3, false, 71, 72},
        // A card that is there but cannot be used is not taken for no card:
        // the title's notice says it is damaged.
        {"start-up, a damaged card", L_DAMAGED, 0, 0, STARTUP, "", "", {14, 29}, -128, false, 28,
         72},
        {"start-up, unformatted, start without saving",
         L_UNFORMATTED, 0, 0, STARTUP, "6:A 28:A", "", {14, 6, 28}, -118, false, -1, -1},
        {"start-up, unformatted, try again",
         L_UNFORMATTED, 0, 0, STARTUP, "6:X 6:A 28:A", "", {14, 6, 14, 6, 28}, -118, false, -1,
         -1},
        {"start-up, unformatted, format",
         L_UNFORMATTED, 0, 0, STARTUP, "6:Y 2:LA 4:A", "", {14, 6, 2, 18, 4, 35}, -121, false, -1,
         -1},
        {"start-up, bad CRC", L_BAD_CRC, 0, 0, STARTUP, "", "", {14, 15, 16}, -6, false, 78, -1},
        {"start-up, version 3", L_VERSION_3, 0, 0, STARTUP, "", "", {14, 15, 16}, -6, false, 78,
         -1},
        {"start-up, the card refuses the read",
         L_INTACT, 0, 0, STARTUP, "", "16:e5", {14, 15, 16}, -5, false, 78, -1},
        {"start-up, exactly 190 KB free", L_INTACT, 190, 0, STARTUP, "", "", loaded_startup, 0,
         true, -1, -1},
        {"start-up, 150 KB free", L_INTACT, 150, 0, STARTUP, "44:A", "",
         then(loaded_startup, {9, 44}), 0, true, -1, -1},
        {"start-up, 80 KB free", L_INTACT, 80, 0, STARTUP, "43:A", "",
         then(loaded_startup, {9, 43}), 0, true, -1, -1},
        {"plain load", L_INTACT, 0, 0, 0, "1:LA 13:A", "", {14, 15, 16, 1, 17, 13}, 0, true, -1,
         -1},
        {"plain load declined", L_INTACT, 0, 0, 0, "1:A 28:A", "", {14, 15, 16, 1, 28, 35}, 1,
         false, -1, -1},
        {"confirm-first load", L_INTACT, 0, 0, CONFIRM, "1:LA 13:A", "",
         {14, 15, 1, 16, 17, 13}, 0, true, -1, -1},
        {"confirm-first, damaged", L_BAD_CRC, 0, 0, CONFIRM, "1:LA 11:A", "",
         {14, 15, 1, 16, 11, 34}, -6, false, -1, -1},
        {"card pulled on the load question", L_INTACT, 0, 0, 0, "30:A", "1:out",
         {14, 15, 16, 1, 30, 27}, -120, false, -1, -1},
        {"card pulled on the unformatted screen", L_UNFORMATTED, 0, 0, STARTUP, "30:A", "6:out",
         {14, 6, 30, 27}, -120, false, -1, -1},
        {"card pulled on the format question", L_UNFORMATTED, 0, 0, STARTUP, "6:Y 30:A", "2:out",
         {14, 6, 2, 30, 27}, -120, false, -1, -1},
        {"card pulled during the success hold", L_INTACT, 190, 0, STARTUP, "30:A", "7:out",
         then(loaded_startup, {30, 27}), -120, false, -1, -1},
        {"ultimate, loaded silently", L_ULTIMATE, 0, 3, CONFIRM, "1:LA", "",
         {14, 15, 1, 16, 17, 13, 23}, 0, true, -1, -1},
        {"ultimate, declined then start again refused", L_ULTIMATE, 0, 3, CONFIRM, "1:A 36:A", "",
         {14, 15, 1, 36, 35}, -119, false, -1, -1},
        {"ultimate, declined then start again", L_ULTIMATE, 0, 3, CONFIRM, "1:A 36:LA", "",
         {14, 15, 1, 36, 35}, -127, false, -1, -1},
        {"ultimate, absent", L_EMPTY, 0, 3, 0, "", "", {14, 15, 12, 35}, -4, false, -1, -1},
        // The screen says the data is damaged, and so does the result.
        {"ultimate, damaged", L_ULTIMATE_BAD_CRC, 0, 3, CONFIRM, "1:LA 11:A", "",
         {14, 15, 1, 16, 11, 39, 35}, -6, false, -1, -1},
        // A finished run's record is not offered: as if there were none.
        {"ultimate, a finished run", L_ULTIMATE_DONE, 0, 3, 0, "", "", {14, 15, 16, 12, 35}, -4,
         false, -1, -1},
        {"ultimate, a finished run, asked first", L_ULTIMATE_DONE, 0, 3, CONFIRM, "1:LA", "",
         {14, 15, 1, 16, 12, 35}, -4, false, -1, -1},
        {"ultimate, no card", L_NO_CARD, 0, 3, 0, "41:A", "", {14, 41, 35}, -127, false, -1, -1},
    };
    s32 base_free = -1;
    for (const load_road& r : roads) {
        SCOPED_TRACE(r.name);
        u32 clusters = 8192;
        if (r.free_kb > 0) {
            if (base_free < 0) base_free = intact_free();
            clusters = u32(8192 - base_free + r.free_kb);
        } else if (r.free_kb < 0) {
            clusters = u32(-r.free_kb);
        }
        std::error_code ec;
        fs::remove_all(card, ec);
        make(r.card, clusters);
        testing::internal::CaptureStderr();
        mc_lib_insert(0);
        testing::internal::GetCapturedStderr();
        if (r.card == L_NO_CARD) mc_lib_pull(0);
        trace_steps.clear();
        ended = {};
        mc_notice_slot = {MC_MSG_NONE, MC_MSG_NONE, MC_MSG_NONE};
        start_load(r.kind, r.flags);
        ASSERT_GT(run(r.presses, r.faults), 0) << steps_text();
        EXPECT_EQ(trace_steps, r.steps) << steps_text();
        EXPECT_EQ(ended.count, 1);
        EXPECT_EQ(memcard_result_code(), r.result);
        EXPECT_EQ(memcard_has_result(), r.has_result);
        EXPECT_EQ(s32(s16(mc_notice_slot.title)), r.notice_title);
        EXPECT_EQ(s32(s16(mc_notice_slot.body)), r.notice_body);
        // The caller's buffer holds the save only once the copy step ran,
        // after every check passed.
        const bool copied = dest != std::vector<u8>(dest.size(), 0xEE);
        EXPECT_EQ(copied, std::count(r.steps.begin(), r.steps.end(), 17) == 1);
        if (copied) {
            EXPECT_EQ(dest, r.kind == MC_KIND_SYSTEM ? image_bytes(7) : ultimate_bytes());
        }
    }
}

// The start-up load with room to spare says so for 30 ticks, with no warning.
TEST_F(CardLoad, TheSuccessScreenHoldsThirtyTicks) {
    make(L_INTACT);
    start_load(MC_KIND_SYSTEM, STARTUP);
    stop_step = 7;
    ASSERT_GT(run(""), 0);
    s32 shown = 0;
    while (memcard_is_busy() && shown < 100) {
        if (mc_card_state.title_msg == 109 && mc_card_state.body_msg == MC_MSG_NONE) ++shown;
        memcard_update();
    }
    EXPECT_EQ(shown, 30);
    EXPECT_TRUE(memcard_has_result());
}

// The first update commits the first step only; a press-A screen acts on its
// first tick and ignores B; a question acts 12 ticks after the answer and
// ignores what is pressed in between.
TEST_F(CardLoad, ScreensAndQuestionsKeepTheirPace) {
    make(L_INTACT);
    start_load(MC_KIND_SYSTEM, 0);
    EXPECT_EQ(mc_card_state.step, MC_STEP_NONE);
    memcard_update();
    EXPECT_EQ(mc_card_state.step, 14);
    EXPECT_EQ(mc_card_state.sub_step, 0u);

    stop_step = 1;
    ASSERT_GT(run(""), 0);
    press(PAD_BTN_LEFT);
    memcard_update();
    EXPECT_EQ(mc_card_state.job->cursor, 0);
    press(PAD_BTN_A);
    memcard_update();
    s32 ticks = 0;
    while (mc_card_state.step == 1 && ticks < 40) {
        press(ticks == 3 ? PAD_BTN_RIGHT : ticks == 5 ? PAD_BTN_B : 0);
        memcard_update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(mc_card_state.step, 17); // YES stood: the later NO and B were not taken

    stop_step = 13;
    press(0);
    ASSERT_GT(run(""), 0);
    press(PAD_BTN_B);
    memcard_update();
    EXPECT_TRUE(memcard_is_busy());
    EXPECT_EQ(mc_card_state.step, 13);
    press(PAD_BTN_A);
    memcard_update();
    EXPECT_EQ(mc_card_state.phase, MC_PHASE_DONE);
}

} // namespace
