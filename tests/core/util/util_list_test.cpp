#include "core/util/UtilList.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

typedef UtilNode<int> Node;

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

    EXPECT_EQ(list.Remove(&nodes[2], true), &nodes[3]);
    EXPECT_EQ(list.Remove(&nodes[4], false), &nodes[3]);
    EXPECT_EQ(list.PopFront(), &nodes[0]);
    EXPECT_EQ(list.PopBack(), &nodes[5]);
    EXPECT_EQ(contents(list), (std::vector<int>{1, 3}));
    EXPECT_FALSE(list.Contains(&nodes[0]));
    EXPECT_TRUE(list.Contains(&nodes[3]));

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
    EXPECT_EQ(taken.seen, (std::vector<void*>{&storage[0], &storage[1], &storage[2]}));
    EXPECT_EQ(c->number, 2);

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

} // namespace
