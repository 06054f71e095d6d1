#include "core/memory/timer_list.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

callback_list_node nodes[128];

struct call {
    u32 arg;
    int code;
    bool operator==(const call&) const = default;
};
std::vector<call> calls;

int record(u32 arg, int code, callback_list_node*) {
    calls.push_back({arg, code});
    return static_cast<int>(arg) + 100;
}

s32 victim = -1;
int remove_victim(u32 arg, int code, callback_list_node* node) {
    record(arg, code, node);
    if (code == TIMER_LIST_RUN) timer_list_remove(victim);
    return 0;
}

int remove_self(u32 arg, int code, callback_list_node* node) {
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
        [](u32 arg, int code, callback_list_node* node) {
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

// The model of a random sequence: which list (or -1) each node is in, and
// what the callbacks of one run did.
struct list_model {
    std::mt19937 rng;
    s32 list_of[128];
    bool running = false;
    u32 mask = 0;            // of the run
    bool was_listed[128];    // listed in a list that runs, when the run began
    int run_calls[128];      // calls with TIMER_LIST_RUN in this run
    bool gone_uncalled[128]; // removed by another node before its turn
    int removed_calls[128];  // calls with TIMER_LIST_REMOVED
};
list_model* lm;

int random_callback(u32 arg, int code, callback_list_node* node) {
    const s32 self = s32(arg);
    EXPECT_EQ(node->index, self);
    if (code == TIMER_LIST_REMOVED) {
        ++lm->removed_calls[self];
        return 0;
    }
    EXPECT_TRUE(lm->running);
    EXPECT_TRUE(lm->was_listed[self]) << "node " << self << " was not in a running list";
    EXPECT_GE(lm->list_of[self], 0) << "node " << self << " runs after its removal";
    ++lm->run_calls[self];
    const s32 walking = lm->list_of[self];
    const u32 what = lm->rng() % 10;
    if (what == 0) {
        timer_list_remove_current();
        lm->list_of[self] = -1;
    } else if (what == 1) {
        // Another listed node, which may be later in this very walk.
        std::vector<s32> listed;
        for (s32 i = TIMER_LIST_COUNT; i < 128; ++i)
            if (lm->list_of[i] >= 0 && i != self) listed.push_back(i);
        if (listed.empty()) return 0;
        const s32 other = listed[lm->rng() % listed.size()];
        if (lm->was_listed[other] && lm->run_calls[other] == 0) lm->gone_uncalled[other] = true;
        lm->list_of[other] = -1;
        EXPECT_EQ(timer_list_remove(other), 0);
    } else if (what == 2) {
        const s32 list = s32(lm->rng() % TIMER_LIST_COUNT);
        const s32 index = timer_list_add(list, random_callback, 0);
        if (index >= 0) {
            nodes[index].arg = u32(index);
            lm->list_of[index] = list;
            // A list still to come in this run calls it; the list running
            // now and those done wait for the next run.
            lm->was_listed[index] = list > walking && !(lm->mask >> list & 1);
            lm->run_calls[index] = 0;
            lm->gone_uncalled[index] = false;
        }
    }
    return 0;
}

// Every list is a chain from its anchor whose back links hold and whose
// nodes say they are in it; the free nodes form one chain; together they
// are the whole pool, as the model says.
void check_lists() {
    std::vector<int> seen(128, 0);
    for (s32 l = 0; l < TIMER_LIST_COUNT; ++l) {
        ASSERT_EQ(nodes[l].prev, nullptr);
        ++seen[size_t(l)];
        for (callback_list_node* n = &nodes[l]; n->next; n = n->next) {
            ASSERT_EQ(n->next->prev, n) << "list " << l;
            const s32 i = n->next->index;
            ASSERT_EQ(lm->list_of[i], l) << "node " << i;
            ASSERT_EQ(n->next->list, u32(l + 1));
            ASSERT_EQ(seen[size_t(i)]++, 0) << "node " << i << " linked twice";
        }
    }
    callback_list_node* free_head = nullptr;
    for (s32 i = TIMER_LIST_COUNT; i < 128; ++i) {
        if (nodes[i].list == 0 && !nodes[i].prev) {
            ASSERT_EQ(free_head, nullptr) << "two free-list heads";
            free_head = &nodes[i];
        }
    }
    for (callback_list_node* n = free_head; n; n = n->next) {
        ASSERT_EQ(n->list, 0u);
        if (n->next) {
            ASSERT_EQ(n->next->prev, n);
        }
        ASSERT_EQ(seen[size_t(n->index)]++, 0) << "free node " << n->index << " also listed";
        ASSERT_EQ(lm->list_of[n->index], -1);
    }
    for (s32 i = 0; i < 128; ++i)
        ASSERT_EQ(seen[size_t(i)], 1) << "node " << i << " is lost";
}

// A seeded mix of adds, removes and runs in which the callbacks themselves
// remove themselves or other nodes and add new ones; after every step the
// lists and the free pool are whole, and every run called each node of its
// lists once, except those removed before their turn.
TEST_F(CallbackLists, RandomSequencesKeepListsAndPoolWhole) {
    for (u32 seed : {21u, 22u, 23u}) {
        timer_list_init(nodes, 128);
        list_model model{};
        model.rng.seed(seed);
        lm = &model;
        for (s32 i = 0; i < 128; ++i)
            model.list_of[i] = -1;
        for (int step = 0; step < 3000; ++step) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " step " << step);
            const u32 op = model.rng() % 100;
            if (op < 45) {
                const s32 list = s32(model.rng() % TIMER_LIST_COUNT);
                const s32 index = timer_list_add(list, random_callback, 0);
                s32 free_nodes = 0;
                for (s32 i = TIMER_LIST_COUNT; i < 128; ++i)
                    free_nodes += model.list_of[i] < 0;
                ASSERT_EQ(index < 0, free_nodes == 0);
                if (index >= 0) {
                    ASSERT_GE(index, TIMER_LIST_COUNT);
                    ASSERT_EQ(model.list_of[index], -1);
                    nodes[index].arg = u32(index);
                    model.list_of[index] = list;
                }
            } else if (op < 80) {
                std::vector<s32> listed;
                for (s32 i = TIMER_LIST_COUNT; i < 128; ++i)
                    if (model.list_of[i] >= 0) listed.push_back(i);
                if (listed.empty()) continue;
                const s32 i = listed[model.rng() % listed.size()];
                model.list_of[i] = -1;
                const int before = model.removed_calls[i];
                timer_list_remove(i);
                ASSERT_EQ(model.removed_calls[i], before + 1);
            } else {
                const u32 mask = model.rng() % 2 ? ~(1u << (model.rng() % 16)) : u32(model.rng());
                for (s32 i = 0; i < 128; ++i) {
                    const s32 l = model.list_of[i];
                    model.was_listed[i] = l >= 0 && !(mask >> l & 1);
                    model.run_calls[i] = 0;
                    model.gone_uncalled[i] = false;
                }
                model.mask = mask;
                model.running = true;
                timer_list_run(mask);
                model.running = false;
                for (s32 i = TIMER_LIST_COUNT; i < 128; ++i) {
                    const int want = model.was_listed[i] && !model.gone_uncalled[i] ? 1 : 0;
                    ASSERT_EQ(model.run_calls[i], want) << "node " << i;
                }
            }
            check_lists();
            if (HasFatalFailure()) return;
        }
    }
    lm = nullptr;
}

} // namespace
