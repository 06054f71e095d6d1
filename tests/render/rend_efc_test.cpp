/*
 * Drives the render-effect slots through set, main, draw, clear and exit with a callback row that
 * only records its calls. Each callback appends its name and the slot's tag to one shared string,
 * and the tests compare that string to prove both which callbacks ran and in what order. Two
 * globals choose the state that init and main leave behind, which lets a test make an effect end
 * itself.
 */
#include "core/mode/event.h"
#include "render/rend_efc.h"
#include "render/world_draw.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string calls;
// Set by a test: what init and main leave in the slot's state.
u8 init_leaves = REND_EFC_RUNNING;
u8 main_leaves = REND_EFC_RUNNING;

// Appends one entry, for example "draw2:3 " for phase 2 on the slot tagged 3. The trailing space
// is part of the entry, so the expected strings need it too.
void log(const char* what, const rend_efc_slot* s) {
    calls += what;
    calls += std::to_string(s->unused[0]);
    calls += ' ';
}
void a_init(rend_efc_slot* s) {
    log("init", s);
    // Leaving REND_EFC_END here makes rend_efc_set run dest before it returns.
    s->state = init_leaves;
}
void a_dest(rend_efc_slot* s) {
    log("dest", s);
}
void a_main(rend_efc_slot* s) {
    log("main", s);
    s->state = main_leaves;
}
void a_draw(s32 phase, rend_efc_slot* s) {
    log(("draw" + std::to_string(phase) + ":").c_str(), s);
}
const rend_efc_kind row_a{a_init, a_dest, a_main, a_draw};

class RendEfcTest : public testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        init_leaves = main_leaves = REND_EFC_RUNNING;
        saved_state = event_table[EVENT_REND_EFC].state;
        // rend_efc_set starts nothing while this state is STAT_NULL, so it has to be STAT_NORMAL
        // before a test fills a slot.
        event_table[EVENT_REND_EFC].state = STAT_NORMAL;
        rend_efc_init();
        draw_layer_mask = 0xffffffff;
        draw_view_index = 0;
    }
    void TearDown() override {
        event_table[EVENT_REND_EFC].state = saved_state;
        rend_efc_init();
        draw_view_index = 0;
    }
    // A record of the caller's own row; the tag (first unused byte) shows
    // in the log.
    static rend_efc_slot record(u8 tag, u16 views = 1, u32 phases = 2) {
        rend_efc_slot r{};
        r.unused[0] = tag;
        r.view_mask = views;
        r.phase_mask = phases;
        r.kind_row = &row_a;
        return r;
    }
    u8 saved_state = STAT_NULL;
};

TEST_F(RendEfcTest, ReplacingARunningEffectEndsTheOldOneFirst) {
    const rend_efc_slot one = record(1), two = record(2);
    rend_efc_set(0, 0, &one);
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    rend_efc_set(0, 0, &two);
    // The old record's dest must still see tag 1, so it has to run before the new record takes
    // over the slot.
    EXPECT_EQ(calls, "init1 dest1 init2 ");
    rend_efc_clear(0);
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_FREE);
    EXPECT_EQ(calls, "init1 dest1 init2 dest2 ");
}

TEST_F(RendEfcTest, AnEffectThatEndsItselfGetsItsDest) {
    // In its init: dest at once, slot free.
    init_leaves = REND_EFC_END;
    const rend_efc_slot one = record(1);
    rend_efc_set(1, 0, &one);
    EXPECT_EQ(rend_efc_slots[1].state, REND_EFC_FREE);
    EXPECT_EQ(calls, "init1 dest1 ");
    // In its main: dest in the same main, after it.
    calls.clear();
    init_leaves = REND_EFC_RUNNING;
    const rend_efc_slot two = record(2), three = record(3);
    rend_efc_set(1, 0, &two);
    rend_efc_set(2, 0, &three);
    main_leaves = REND_EFC_END;
    rend_efc_main();
    // Each slot is finished before the next one is visited: dest2 comes ahead of main3, not after
    // both mains.
    EXPECT_EQ(calls, "init2 init3 main2 dest2 main3 dest3 ");
    EXPECT_EQ(rend_efc_slots[1].state, REND_EFC_FREE);
    // Freed slots run nothing more.
    calls.clear();
    rend_efc_main();
    rend_efc_exit(0);
    EXPECT_EQ(calls, "");
}

TEST_F(RendEfcTest, NothingStartsOrEndsWhileTheEventIsStopped) {
    const rend_efc_slot one = record(1);
    rend_efc_set(0, 0, &one);
    event_table[EVENT_REND_EFC].state = STAT_NULL;
    const rend_efc_slot two = record(2);
    rend_efc_set(1, 0, &two);
    // A stopped event makes the clear a no-op as well: slot 0 keeps running and no dest is logged.
    rend_efc_clear(0);
    EXPECT_EQ(calls, "init1 ");
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    EXPECT_EQ(rend_efc_slots[1].state, REND_EFC_FREE);
    // The exit ends whatever runs.
    rend_efc_exit(0);
    EXPECT_EQ(calls, "init1 dest1 ");
}

TEST_F(RendEfcTest, DrawsReachTheSlotsOfTheirPhaseAndView) {
    // The second argument has one bit per view and the third one bit per phase. Slot 2, for
    // example, has views 0x3 and phase 8, so it draws in views 0 and 1 but only in phase 8.
    const rend_efc_slot s0 = record(0, 0x1, 2), s1 = record(1, 0x2, 2 | 4), s2 = record(2, 0x3, 8),
                        s3 = record(3, 0x1, 0x1f);
    rend_efc_set(0, 0, &s0);
    rend_efc_set(1, 0, &s1);
    rend_efc_set(2, 0, &s2);
    rend_efc_set(3, 0, &s3);
    calls.clear();
    struct row {
        s32 view;
        u32 phase;
        const char* want;
    };
    // A slot draws when bit (1 << view) and the phase bit are both set. View 0, phase 2 picks
    // slots 0 and 3; slot 1 has the phase but only view 1. View 2 needs bit 4, which no slot has.
    const row rows[] = {
        {0, 2, "draw2:0 draw2:3 "}, {1, 2, "draw2:1 "}, {1, 8, "draw8:2 "},
        {0, 16, "draw16:3 "},       {2, 2, ""},
    };
    for (const row& r : rows) {
        calls.clear();
        draw_view_index = r.view;
        rend_efc_draw(r.phase);
        EXPECT_EQ(calls, r.want) << "view " << r.view << " phase " << r.phase;
    }
    // The render-effect layer off: nothing.
    calls.clear();
    draw_view_index = 0;
    draw_layer_mask &= ~DRAW_LAYER_REND_EFC;
    rend_efc_draw(2);
    EXPECT_EQ(calls, "");
}

TEST_F(RendEfcTest, KindsComeFromTheTable) {
    rend_efc_slot r = record(1);
    // The record still carries row_a, yet a non-zero kind takes its row from the table, so row_a's
    // init never reaches the log.
    rend_efc_set(0, 3, &r); // an empty effect: runs, does nothing
    EXPECT_EQ(rend_efc_slots[0].state, REND_EFC_RUNNING);
    EXPECT_EQ(rend_efc_slots[0].kind_row.get(), &rend_efc_kind_table[3]);
    r.kind_row = nullptr;
    // Kind 0 means the record's own row, which was set to null just above.
    rend_efc_set(1, 0, &r); // no row of its own: stays free
    EXPECT_EQ(rend_efc_slots[1].state, REND_EFC_FREE);
    rend_efc_set(2, 12, &r); // no such kind
    EXPECT_EQ(rend_efc_slots[2].state, REND_EFC_FREE);
    EXPECT_EQ(calls, "");
}

} // namespace
