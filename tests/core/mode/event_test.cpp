/*
 * Drives the event table's functions and compares the exact calls they make and the states they
 * leave. The fixture swaps the callbacks in the table for recorders that append to one shared
 * list, and puts the saved table back after each test. A test brings rows to a state, clears the
 * list, performs one step and compares the list, so a missing clear would mix the set-up's calls
 * into the result.
 */
#include "core/mode/event.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// One recorded callback. Only a dest has a meaningful arg, the reason it was given; init and main
// are recorded with 0.
struct call {
    s32 row;
    char what; // 'i' init, 'm' main, 'd' dest
    s32 arg;
    bool operator==(const call&) const = default;
};
std::vector<call> calls;

// What a row's main does besides being recorded.
std::array<void (*)(), EVENT_COUNT> main_action;

// An init callback takes no arguments, so the row number has to be part of the function itself, as
// its template parameter.
template <s32 N> void rec_init() {
    calls.push_back({N, 'i', 0});
}
// The call is recorded before the action runs, so the 'm' stands ahead of whatever the action
// causes. The bound check is made at compile time because N may be 100, for which main_action has
// no element.
template <s32 N> void rec_main() {
    calls.push_back({N, 'm', 0});
    if constexpr (N < EVENT_COUNT)
        if (main_action[N]) main_action[N]();
}
template <s32 N> void rec_dest(s32 reason) {
    calls.push_back({N, 'd', reason});
}

// The fold expands to three assignments per row, for 0 up to EVENT_COUNT - 1. Names are left
// alone.
template <s32... N> void install(std::integer_sequence<s32, N...>) {
    ((event_table[N].init = rec_init<N>, event_table[N].main = rec_main<N>,
      event_table[N].dest = rec_dest<N>),
     ...);
}

class Events : public testing::Test {
  protected:
    // The table must be saved before install overwrites it, or TearDown would put the recorders
    // back. Clearing the rows then makes each test start with them in STAT_NULL.
    void SetUp() override {
        std::memcpy(saved, event_table, sizeof saved);
        install(std::make_integer_sequence<s32, EVENT_COUNT>());
        event_clear_all();
        main_action.fill(nullptr);
        calls.clear();
    }
    void TearDown() override { std::memcpy(event_table, saved, sizeof saved); }
    event_info saved[EVENT_COUNT];
};

// A row's position is its identity and its turn in a pass, so moving one fails here.
TEST_F(Events, RowsAreInTheirFixedOrder) {
    const char* names[EVENT_COUNT] = {
        "STAGE",   "WORLD",         "BALL",       "APE",     "STOBJ",  "ITEM",
        "RECPLAY", "OBJ_COLLISION", "NAME_ENTRY", "INFO",    "COURSE", "VIBRATION",
        "COMMEND", "VIEW",          "EFFECT",     "MINIMAP", "CAMERA", "SPRITE",
        "MOUSE",   "SOUND",         "BACKGROUND", "REND_EFC"};
    for (s32 i = 0; i < EVENT_COUNT; ++i)
        EXPECT_STREQ(saved[i].name, names[i]) << i;
}

// Each row gives an operation, a starting state, the calls expected and the final state. For
// example, INIT on a frozen row first calls dest with 0, then init, and ends in STAT_NORMAL.
// FREEZE takes hold even from STAT_NULL, while RESUME leaves the unfrozen states tried here as
// they were.
TEST_F(Events, OperationsByState) {
    enum op { INIT, DEST, FREEZE, RESUME };
    struct row {
        op what;
        u8 from;
        std::vector<call> expect;
        u8 to;
    };
    const s32 e = EVENT_APE;
    const std::vector<row> rows = {
        {INIT, STAT_NULL, {{e, 'i', 0}}, STAT_NORMAL},
        {INIT, STAT_NORMAL, {{e, 'd', 0}, {e, 'i', 0}}, STAT_NORMAL},
        {INIT, STAT_FREEZE, {{e, 'd', 0}, {e, 'i', 0}}, STAT_NORMAL},
        {INIT, STAT_DEST, {{e, 'd', 0}, {e, 'i', 0}}, STAT_NORMAL},
        {DEST, STAT_NULL, {}, STAT_NULL},
        {DEST, STAT_NORMAL, {{e, 'd', 0}}, STAT_NULL},
        {DEST, STAT_FREEZE, {{e, 'd', 0}}, STAT_NULL},
        {DEST, STAT_INIT, {{e, 'd', 0}}, STAT_NULL},
        {FREEZE, STAT_NULL, {}, STAT_FREEZE},
        {FREEZE, STAT_NORMAL, {}, STAT_FREEZE},
        {RESUME, STAT_FREEZE, {}, STAT_NORMAL},
        {RESUME, STAT_NORMAL, {}, STAT_NORMAL},
        {RESUME, STAT_NULL, {}, STAT_NULL},
        {RESUME, STAT_DEST, {}, STAT_DEST},
    };
    for (const row& r : rows) {
        event_set_state(e, r.from);
        calls.clear();
        switch (r.what) {
        case INIT:
            event_init(e);
            break;
        case DEST:
            event_dest(e);
            break;
        case FREEZE:
            event_freeze(e);
            break;
        case RESUME:
            event_resume(e);
            break;
        }
        EXPECT_EQ(calls, r.expect) << "op " << r.what << " from " << int(r.from);
        EXPECT_EQ(event_get_state(e), r.to) << "op " << r.what << " from " << int(r.from);
    }
}

// What one pass does to a row, by its state. A row in STAT_INIT gets dest, init and main within
// the same pass; one in STAT_DEST gets dest without main. The pass gives dest the reason 5, where
// a direct event_dest gives 0.
TEST_F(Events, PassActsOnEachState) {
    const s32 e = EVENT_CAMERA;
    struct row {
        u8 from;
        std::vector<call> expect;
        u8 to;
    };
    const std::vector<row> rows = {
        {STAT_NULL, {}, STAT_NULL},
        {STAT_INIT, {{e, 'd', 5}, {e, 'i', 0}, {e, 'm', 0}}, STAT_NORMAL},
        {STAT_NORMAL, {{e, 'm', 0}}, STAT_NORMAL},
        {STAT_DEST, {{e, 'd', 5}}, STAT_NULL},
        {STAT_FREEZE, {}, STAT_FREEZE},
    };
    for (const row& r : rows) {
        event_set_state(e, r.from);
        calls.clear();
        event_main();
        EXPECT_EQ(calls, r.expect) << int(r.from);
        EXPECT_EQ(event_get_state(e), r.to) << int(r.from);
    }
}

// The rows are started in an order unlike the table's, to show that starting order has no
// influence.
TEST_F(Events, PassRunsRowsInTableOrder) {
    for (s32 e : {EVENT_REND_EFC, EVENT_STAGE, EVENT_VIEW, EVENT_BALL})
        event_init(e);
    calls.clear();
    event_main();
    const std::vector<call> expect = {{EVENT_STAGE, 'm', 0},
                                      {EVENT_BALL, 'm', 0},
                                      {EVENT_VIEW, 'm', 0},
                                      {EVENT_REND_EFC, 'm', 0}};
    EXPECT_EQ(calls, expect);
}

TEST_F(Events, ChangesMadeDuringAPassReachLaterRowsAtOnce) {
    // BALL stops itself and starts SPRITE (later) and STAGE (earlier).
    main_action[EVENT_BALL] = [] {
        event_dest(EVENT_BALL);
        event_init(EVENT_SPRITE);
        event_init(EVENT_STAGE);
    };
    event_init(EVENT_BALL);
    calls.clear();
    // The pass has already gone by STAGE when BALL starts it, so STAGE gets its init now and its
    // first main in the next pass. SPRITE is still ahead and gets both in this one.
    event_main();
    const std::vector<call> first = {{EVENT_BALL, 'm', 0},
                                     {EVENT_BALL, 'd', 0},
                                     {EVENT_SPRITE, 'i', 0},
                                     {EVENT_STAGE, 'i', 0},
                                     {EVENT_SPRITE, 'm', 0}};
    EXPECT_EQ(calls, first);
    EXPECT_EQ(event_get_state(EVENT_BALL), STAT_NULL);
    calls.clear();
    event_main();
    const std::vector<call> second = {{EVENT_STAGE, 'm', 0}, {EVENT_SPRITE, 'm', 0}};
    EXPECT_EQ(calls, second);
}

// event_dest_all also reaches the frozen ITEM, which was never started, and goes by table order
// although SOUND was started before WORLD. event_clear_all resets the states without calling dest.
TEST_F(Events, StopAllCallsRunningRowsInOrderAndClearAllCallsNothing) {
    for (s32 e : {EVENT_SOUND, EVENT_WORLD})
        event_init(e);
    event_freeze(EVENT_ITEM);
    calls.clear();
    event_dest_all();
    const std::vector<call> expect = {
        {EVENT_WORLD, 'd', 0}, {EVENT_ITEM, 'd', 0}, {EVENT_SOUND, 'd', 0}};
    EXPECT_EQ(calls, expect);

    for (s32 e : {EVENT_SOUND, EVENT_WORLD})
        event_init(e);
    calls.clear();
    event_clear_all();
    EXPECT_TRUE(calls.empty());
    for (s32 e = 0; e < EVENT_COUNT; ++e)
        EXPECT_EQ(event_get_state(e), STAT_NULL) << e;
}

TEST_F(Events, ViewRowRunsTheFunctionsHandedIn) {
    // 100 is no row of the table, so these records cannot be mistaken for those of the recorders
    // installed in the VIEW row.
    event_view_set(rec_init<100>, rec_main<100>, rec_dest<100>);
    event_init(EVENT_VIEW);
    event_main();
    event_dest(EVENT_VIEW);
    const std::vector<call> expect = {{100, 'i', 0}, {100, 'm', 0}, {100, 'd', 0}};
    EXPECT_EQ(calls, expect);

    // Null functions are accepted: the row can still be started, run and stopped, and nothing is
    // called.
    event_view_set(nullptr, nullptr, nullptr);
    calls.clear();
    event_init(EVENT_VIEW);
    event_main();
    event_dest(EVENT_VIEW);
    EXPECT_TRUE(calls.empty());
}

} // namespace
