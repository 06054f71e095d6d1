// One array of list nodes shared by many lists: a pooled list takes a node
// from its pool for every element it holds and gives it back when the
// element leaves, so lists of any kind live within one fixed budget. A node's
// number is its index in the array; callers use it as a handle and check it
// by looking the node up and asking the list whether it holds it.
#pragma once
#include "core/util/UtilList.h"
#include "platform/types.h"

typedef UtilNode<void> UtilPoolNode;

class UtilNodePool {
  public:
    // Numbers the nodes and threads them all on the free chain. Null nodes or
    // a count of 0 are fatal; a pool already set up answers 0 and keeps its
    // nodes.
    s32 Init(UtilPoolNode* nodes, u32 count) {
        UTIL_LIST_REQUIRE(nodes != nullptr && count > 0);
        if (nodes_) return 0;
        nodes_ = nodes;
        count_ = count;
        for (u32 i = 0; i < count; ++i) {
            UtilPoolNode* node = new (&nodes[i]) UtilPoolNode;
            node->number = s32(i);
            free_.PushBack(node);
        }
        return 1;
    }
    // A free node carrying user; null when none is left.
    UtilPoolNode* Take(void* user) {
        UTIL_LIST_REQUIRE(nodes_ != nullptr);
        UtilPoolNode* node = free_.PopFront();
        if (node) node->data = user;
        return node;
    }
    void Give(UtilPoolNode* node) {
        UTIL_LIST_REQUIRE(node != nullptr && node->list == nullptr);
        node->data = nullptr;
        free_.PushBack(node);
    }
    UtilPoolNode* Node(u32 number) const {
        UTIL_LIST_REQUIRE(nodes_ != nullptr && number < count_);
        return &nodes_[number];
    }
    u32 Count() const { return count_; }
    u32 FreeCount() const { return free_.Count(); }

  private:
    UtilPoolNode* nodes_ = nullptr;
    u32 count_ = 0;
    UtilList<void> free_;
};

class UtilPoolList {
  public:
    void SetPool(UtilNodePool* pool) { pool_ = pool; }

    // Appends user in a node of the pool; fatal when the pool is spent.
    UtilPoolNode* PushBack(void* user) {
        UtilPoolNode* node = TakeNode(user);
        list_.PushBack(node);
        return node;
    }
    UtilPoolNode* PushFront(void* user) {
        UtilPoolNode* node = TakeNode(user);
        list_.PushFront(node);
        return node;
    }
    UtilPoolNode* InsertBefore(UtilPoolNode* at, void* user) {
        UtilPoolNode* node = TakeNode(user);
        list_.InsertBefore(at, node);
        return node;
    }
    // Unlinks node and gives it back to the pool; returns its former next
    // (want_next) or previous neighbour.
    UtilPoolNode* Remove(UtilPoolNode* node, bool want_next) {
        UtilPoolNode* neighbour = list_.Remove(node, want_next);
        pool_->Give(node);
        return neighbour;
    }
    // The first element's user pointer, its node given back; null when empty.
    void* PopFront() {
        UtilPoolNode* node = list_.Head();
        if (!node) return nullptr;
        void* user = node->data;
        Remove(node, true);
        return user;
    }
    void Reset() {
        while (list_.Head())
            Remove(list_.Head(), true);
    }
    bool Contains(const UtilPoolNode* node) const { return list_.Contains(node); }
    u32 Count() const { return list_.Count(); }
    bool IsEmpty() const { return list_.IsEmpty(); }
    UtilPoolNode* Head() const { return list_.Head(); }

  private:
    UtilPoolNode* TakeNode(void* user) {
        UTIL_LIST_REQUIRE(pool_ != nullptr);
        UtilPoolNode* node = pool_->Take(user);
        UTIL_LIST_REQUIRE(node != nullptr);
        return node;
    }

    UtilList<void> list_;
    UtilNodePool* pool_ = nullptr;
};
