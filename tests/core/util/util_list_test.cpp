/*
 * Checks a linked list whose nodes belong to the caller, the fixed-size pool built on it, and the
 * callbacks. Fixed cases pin down order, return values and the misuses that end the process with
 * exit code 1; a seeded random run then compares two lists and a pool with std::list models. The
 * nodes sit in plain arrays, so a node's pointer less the array's start is its index, and the
 * models hold just those indices.
 */
#include "core/util/UtilList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <random>
#include <vector>

namespace {

typedef UtilNode<int> Node;

// Walks with the list's own iterator, so a position set earlier is lost and a test must call
// First() again before RemoveAtIterator().
std::vector<int> contents(UtilList<int>& list) {
    std::vector<int> out;
    for (Node* n = list.First(); n; n = list.Next())
        out.push_back(*n->data);
    return out;
}

struct UtilListTest : testing::Test {
    int values[6] = {0, 1, 2, 3, 4, 5};
    Node nodes[6];
    UtilList<int> list;
    void SetUp() override {
        for (int i = 0; i < 6; ++i)
            nodes[i].data = &values[i];
    }
};

TEST_F(UtilListTest, LinksInOrderAndReturnsNeighbours) {
    list.PushBack(&nodes[1]);
    list.PushBack(&nodes[3]);
    list.PushFront(&nodes[0]);
    list.InsertBefore(&nodes[3], &nodes[2]);
    list.InsertAfter(&nodes[3], &nodes[5]);
    list.InsertBefore(&nodes[5], &nodes[4]);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.Count(), 6u);

    // The flag picks the neighbour returned: with 0 to 5 linked, removing 2 with true gives the
    // next node, 3; removing 4 with false gives the previous one, again 3.
    EXPECT_EQ(list.Remove(&nodes[2], true), &nodes[3]);
    EXPECT_EQ(list.Remove(&nodes[4], false), &nodes[3]);
    EXPECT_EQ(list.PopFront(), &nodes[0]);
    EXPECT_EQ(list.PopBack(), &nodes[5]);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 3}));
    EXPECT_FALSE(list.Contains(&nodes[0]));
    EXPECT_TRUE(list.Contains(&nodes[3]));

    // First() puts the iterator on node 1; removing there returns its successor, node 3, which is
    // then alone in the list.
    list.First();
    EXPECT_EQ(list.RemoveAtIterator(), &nodes[3]);
    list.Reset();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.PopFront(), nullptr);
    EXPECT_EQ(list.PopBack(), nullptr);
    list.PushBack(&nodes[3]); // a reset list lets its nodes go
}

TEST_F(UtilListTest, MisuseStops) {
    UtilList<int> other;
    list.PushBack(&nodes[0]);
    // EXPECT_EXIT runs its statement in a child process, so node 0 is still in list, and other
    // still empty, for the checks that follow.
    EXPECT_EXIT(list.PushBack(&nodes[0]), testing::ExitedWithCode(1), "File:Utility.h");
    EXPECT_EXIT(other.PushBack(&nodes[0]), testing::ExitedWithCode(1), "File:Utility.h");
    EXPECT_EXIT(other.Remove(&nodes[0], true), testing::ExitedWithCode(1), "File:Utility.h");
    EXPECT_EXIT(list.InsertAfter(&nodes[1], &nodes[2]), testing::ExitedWithCode(1),
                "File:Utility.h");
    EXPECT_EXIT(list.PushBack(nullptr), testing::ExitedWithCode(1), "File:Utility.h");
}

struct counting_callback : UtilCallback {
    std::vector<void*> seen;
    s32 Invoke(void* arg) override {
        seen.push_back(arg);
        return 1;
    }
};

TEST(UtilPool, TakesUntilFullAndGivesBack) {
    Node nodes[3];
    int storage[3] = {};
    counting_callback taken;
    UtilPool<int> pool;
    pool.Setup(nodes, storage, 3, &taken);
    Node* a = pool.Take();
    Node* b = pool.Take();
    Node* c = pool.Take();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.Take(), nullptr);
    // The callback gets the storage element, not the node, and the failed fourth take does not
    // call it.
    EXPECT_EQ(taken.seen, (std::vector<void*>{&storage[0], &storage[1], &storage[2]}));
    EXPECT_EQ(c->number, 2);

    // With all three taken, b becomes the one free node, so the next take must return it.
    pool.Give(b);
    EXPECT_EQ(pool.Used().Count(), 2u);
    EXPECT_EQ(pool.Take(), b);
    pool.Clear();
    EXPECT_EQ(pool.FreeCount(), 3u);
    EXPECT_TRUE(pool.Used().IsEmpty());

    EXPECT_EXIT(pool.Setup(nodes, storage, 3), testing::ExitedWithCode(1), "File:Utility.h");
    Node stranger;
    EXPECT_EXIT(pool.Give(&stranger), testing::ExitedWithCode(1), "File:Utility.h");
}

struct owner {
    int calls = 0;
    s32 handle(void* arg) {
        calls += *static_cast<int*>(arg);
        return 1;
    }
};

TEST(UtilCallback, CallsItsOwnerAndStopsWhenUnbound) {
    owner o;
    int three = 3;
    UtilMemberCallback<owner> bound(&o, &owner::handle);
    EXPECT_EQ(bound.Invoke(&three), 1);
    EXPECT_EQ(o.calls, 3);
    UtilMemberCallback<owner> unbound;
    EXPECT_EXIT(unbound.Invoke(&three), testing::ExitedWithCode(1), "File:Utility.h, Line:485");
}

// A list's chain from head to tail against a model of node indices: back
// links, tail, count and every node's owner agree.
void expect_chain(const UtilList<int>& list, const std::list<int>& model, const Node* nodes) {
    std::vector<int> forward;
    const Node* prev = nullptr;
    // The size test stops a chain that loops: the walk takes at most one node more than the model
    // has, and the comparison below then fails instead of the test hanging.
    for (const Node* n = list.Head(); n && forward.size() <= model.size(); n = n->next) {
        ASSERT_EQ(n->prev, prev);
        ASSERT_EQ(n->list, &list);
        forward.push_back(int(n - nodes));
        prev = n;
    }
    ASSERT_EQ(list.Tail(), prev);
    ASSERT_EQ(forward, std::vector<int>(model.begin(), model.end()));
    ASSERT_EQ(list.Count(), u32(model.size()));
}

// Seeded random operations over two lists sharing one set of nodes, and a
// pool, each checked against a model after every step.
TEST(UtilListRandom, SequencesKeepListsAndPoolConsistent) {
    constexpr int N = 24;
    int values[N];
    Node nodes[N];
    for (int i = 0; i < N; ++i) {
        values[i] = i;
        nodes[i].data = &values[i];
    }
    UtilList<int> lists[2];
    std::list<int> model[2];
    int owner[N];
    // owner[i] is the index of the list that holds node i, or -1 while it is loose; a node may be
    // in one list at a time, so insertions pick among the loose ones.
    std::fill(owner, owner + N, -1);
    std::mt19937 rng(71);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const int l = int(rng() % 2);
        UtilList<int>& list = lists[l];
        std::list<int>& m = model[l];
        std::vector<int> loose;
        for (int i = 0; i < N; ++i)
            if (owner[i] < 0) loose.push_back(i);
        const int node = loose.empty() ? -1 : loose[rng() % loose.size()];
        // Callers check first that m is not empty, as the remainder by m.size() would divide by
        // zero.
        auto pick = [&] {
            auto it = m.begin();
            std::advance(it, rng() % m.size());
            return it;
        };
        switch (rng() % 9) {
        case 0:
        case 1:
            if (node < 0) break;
            list.PushBack(&nodes[node]);
            m.push_back(node);
            owner[node] = l;
            break;
        case 2:
            if (node < 0) break;
            list.PushFront(&nodes[node]);
            m.push_front(node);
            owner[node] = l;
            break;
        case 3:
        case 4: {
            if (node < 0 || m.empty()) break;
            auto at = pick();
            const bool before = rng() % 2;
            if (before) {
                list.InsertBefore(&nodes[*at], &nodes[node]);
            } else {
                list.InsertAfter(&nodes[*at], &nodes[node]);
            }
            // std::list inserts in front of an iterator, so inserting after needs the next one:
            // with {4, 7}, at on 4 and node 9, the results are {9, 4, 7} and {4, 9, 7}.
            m.insert(before ? at : std::next(at), node);
            owner[node] = l;
            break;
        }
        case 5: {
            if (m.empty()) break;
            auto at = pick();
            const bool want_next = rng() % 2;
            const Node* expected = nullptr;
            if (want_next && std::next(at) != m.end()) expected = &nodes[*std::next(at)];
            if (!want_next && at != m.begin()) expected = &nodes[*std::prev(at)];
            ASSERT_EQ(list.Remove(&nodes[*at], want_next), expected);
            // Has to come before the erase, which invalidates at.
            owner[*at] = -1;
            m.erase(at);
            break;
        }
        case 6: {
            Node* popped = rng() % 2 ? list.PopFront() : list.PopBack();
            if (m.empty()) {
                ASSERT_EQ(popped, nullptr);
                break;
            }
            // Which end was popped is not kept, so the model follows the node returned; with one
            // node left both ends match and either pop is right.
            ASSERT_TRUE(popped == &nodes[m.front()] || popped == &nodes[m.back()]);
            owner[popped - nodes] = -1;
            if (popped == &nodes[m.front()]) {
                m.pop_front();
            } else {
                m.pop_back();
            }
            break;
        }
        case 7: {
            // A walk that takes out some nodes on its way.
            std::list<int> kept;
            // The loop header has no step: RemoveAtIterator() already returns the following node,
            // so a Next() after it would skip one.
            for (Node* n = list.First(); n;) {
                if (rng() % 3 == 0) {
                    owner[n - nodes] = -1;
                    n = list.RemoveAtIterator();
                } else {
                    kept.push_back(int(n - nodes));
                    n = list.Next();
                }
            }
            m = kept;
            break;
        }
        default:
            // Goes on to reset in one of four draws, about one step in 36, so the lists have time
            // to grow.
            if (rng() % 4) break;
            for (int i : m)
                owner[i] = -1;
            list.Reset();
            m.clear();
        }
        for (int k = 0; k < 2; ++k)
            expect_chain(lists[k], model[k], nodes);
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(nodes[i].list, owner[i] < 0 ? nullptr : &lists[owner[i]]) << "node " << i;
        // A failed ASSERT inside expect_chain leaves just that function, so the loop has to be
        // stopped here.
        if (HasFatalFailure()) return;
    }

    // The pool: taken nodes are its used list in the order taken.
    int storage[N];
    Node pool_nodes[N];
    UtilPool<int> pool;
    pool.Setup(pool_nodes, storage, N);
    std::list<int> used;
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(testing::Message() << "pool step " << step);
        const u32 op = rng() % 20;
        // Of 20 draws, 0 to 9 take, 10 to 18 give back and 19 clears; takes slightly outnumber
        // gives, so the pool can fill up.
        if (op < 10) {
            Node* n = pool.Take();
            ASSERT_EQ(n == nullptr, used.size() == N);
            if (n) {
                ASSERT_EQ(n->data, &storage[n->number]);
                used.push_back(n->number);
            }
        } else if (op < 19) {
            if (used.empty()) continue;
            auto it = used.begin();
            std::advance(it, rng() % used.size());
            pool.Give(&pool_nodes[*it]);
            used.erase(it);
        } else {
            pool.Clear();
            used.clear();
        }
        expect_chain(pool.Used(), used, pool_nodes);
        ASSERT_EQ(pool.FreeCount() + used.size(), u32(N));
        if (HasFatalFailure()) return;
    }
}

} // namespace
