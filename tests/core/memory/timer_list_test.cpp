#include "core/memory/timer_list.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

timer_list_node nodes[128];

struct call {
    u32 arg;
    int code;
    bool operator==(const call&) const = default;
};
std::vector<call> calls;

int record(u32 arg, int code, timer_list_node*) {
    calls.push_back({arg, code});
    return static_cast<int>(arg) + 100;
}

s32 victim = -1;
int remove_victim(u32 arg, int code, timer_list_node* node) {
    record(arg, code, node);
    if (code == TIMER_LIST_RUN) timer_list_remove(victim);
    return 0;
}

int remove_self(u32 arg, int code, timer_list_node* node) {
    record(arg, code, node);
    timer_list_remove_current();
    return 0;
}

class CallbackLists : public testing::Test {
  protected:
    void SetUp() override {
        timer_list_init(nodes, 128);
        calls.clear();
    }
};

TEST_F(CallbackLists, InitAnchorsSixteenListsAndFreesTheRest) {
    for (s32 i = 0; i < 128; ++i)
        EXPECT_EQ(nodes[i].index, i);
    for (s32 i = 0; i < TIMER_LIST_COUNT; ++i) {
        EXPECT_NE(nodes[i].fn, nullptr);
        EXPECT_EQ(nodes[i].next, nullptr);
    }
    // Nodes come from the pool in order until it runs out.
    for (s32 i = TIMER_LIST_COUNT; i < 128; ++i)
        EXPECT_EQ(timer_list_add(i % 16, record, 0), i);
    EXPECT_EQ(timer_list_add(0, record, 0), -1);
}

TEST_F(CallbackLists, MaskSelectsTheListsThatRun) {
    for (s32 list = 0; list < TIMER_LIST_COUNT; ++list)
        timer_list_add(list, record, list);
    struct row {
        u32 mask;
        std::vector<u32> lists;
    };
    const row rows[] = {
        {0xffffef, {4}},
        {0xffffdf, {5}},
        {0xffff7f, {7}},
        {0xffffff, {}},
        {0xff0000, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {0xff5fff, {13, 15}},
    };
    for (const row& r : rows) {
        calls.clear();
        timer_list_run(r.mask);
        std::vector<u32> ran;
        for (const call& c : calls) {
            EXPECT_EQ(c.code, TIMER_LIST_RUN);
            ran.push_back(c.arg);
        }
        EXPECT_EQ(ran, r.lists) << std::hex << r.mask;
    }
}

TEST_F(CallbackLists, RemoveUnlinksThenCallsWithCodeThree) {
    s32 a = timer_list_add(4, record, 1);
    timer_list_add(4, record, 2);
    EXPECT_EQ(timer_list_remove(a), 101);
    EXPECT_EQ(calls, (std::vector<call>{{1, TIMER_LIST_REMOVED}}));
    calls.clear();
    timer_list_run(0xffffef);
    EXPECT_EQ(calls, (std::vector<call>{{2, TIMER_LIST_RUN}}));
    // The freed node is the next one handed out.
    EXPECT_EQ(timer_list_add(5, record, 3), a);
}

TEST_F(CallbackLists, NodeRemovingItselfDoesNotStopTheWalk) {
    // Nodes run newest first: 3, then 2 (removes itself), then 1.
    timer_list_add(4, record, 1);
    s32 self = timer_list_add(4, remove_self, 2);
    timer_list_add(4, record, 3);
    timer_list_run(0xffffef);
    EXPECT_EQ(calls, (std::vector<call>{{3, 0}, {2, 0}, {1, 0}}));
    calls.clear();
    timer_list_run(0xffffef);
    EXPECT_EQ(calls, (std::vector<call>{{3, 0}, {1, 0}}));
    EXPECT_EQ(timer_list_add(4, record, 4), self);
}

TEST_F(CallbackLists, RemovingTheNextNodeInsideTheWalkSkipsIt) {
    timer_list_add(5, record, 1);
    victim = timer_list_add(5, record, 2);
    timer_list_add(5, remove_victim, 3);
    // The walk goes on with 1, not into the free pool where 2 went.
    timer_list_run(0xffffdf);
    EXPECT_EQ(calls, (std::vector<call>{{3, 0}, {2, TIMER_LIST_REMOVED}, {1, 0}}));
}

TEST_F(CallbackLists, NodeAddedDuringItsListsRunWaitsForTheNext) {
    static s32 added = -1;
    timer_list_add(
        4,
        [](u32 arg, int code, timer_list_node* node) {
            record(arg, code, node);
            if (added < 0) added = timer_list_add(4, record, 9);
            return 0;
        },
        1);
    timer_list_run(0xffffef);
    EXPECT_EQ(calls, (std::vector<call>{{1, 0}}));
    calls.clear();
    timer_list_run(0xffffef);
    EXPECT_EQ(calls, (std::vector<call>{{9, 0}, {1, 0}}));
}

using CallbackListsDeathTest = CallbackLists;

TEST_F(CallbackListsDeathTest, RemovingWhatIsNotListedStops) {
    s32 a = timer_list_add(4, record, 1);
    timer_list_remove(a);
    EXPECT_EXIT(timer_list_remove(a), testing::ExitedWithCode(1),
                "timer_list_remove: node 16 is not in a callback list");
    EXPECT_EXIT(timer_list_remove(4), testing::ExitedWithCode(1), "node 4 is not in");
    EXPECT_EXIT(timer_list_remove(128), testing::ExitedWithCode(1), "node 128 is not in");
    EXPECT_EXIT(timer_list_remove_current(), testing::ExitedWithCode(1),
                "timer_list_remove_current: node 0 is not in a callback list");
    EXPECT_EXIT(timer_list_add(16, record, 0), testing::ExitedWithCode(1), "there is no list 16");
}

} // namespace
