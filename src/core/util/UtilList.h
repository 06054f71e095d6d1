// The port layer's small containers: an intrusive doubly linked list, a pool
// that hands out a fixed array of list nodes, and the callback objects that
// script keywords and pools call back through. Misuse (a null or foreign node,
// a node already in a list, a pool set up twice) is a fatal report naming
// "Utility.h", the header these lived in.
#pragma once
#include "core/util/util_report.h"
#include "platform/types.h"

#include <new>

#define UTIL_LIST_REQUIRE(cond) UTIL_REQUIRE(cond, "Utility.h", __LINE__)

// A bound callback: keyword handlers and pool notifications. Invoke answers
// non-zero when it accepted its argument.
class UtilCallback {
  public:
    virtual ~UtilCallback() = default;
    virtual s32 Invoke(void* arg) = 0;
};

// Calls a member function of its owner, e.g. a script manager's keyword handler.
template <class Owner> class UtilMemberCallback : public UtilCallback {
  public:
    typedef s32 (Owner::*Member)(void* arg);
    UtilMemberCallback() = default;
    UtilMemberCallback(Owner* object, Member member) : object_(object), member_(member) {}
    void Bind(Owner* object, Member member) {
        object_ = object;
        member_ = member;
    }
    void Unbind() {
        object_ = nullptr;
        member_ = nullptr;
    }
    s32 Invoke(void* arg) override {
        UTIL_REQUIRE(object_ != nullptr && member_ != nullptr, "Utility.h", 485);
        return (object_->*member_)(arg);
    }

  private:
    Owner* object_ = nullptr;
    Member member_ = nullptr;
};

template <class T> class UtilList;

template <class T> struct UtilNode {
    s32 number = -1; // index in its pool, -1 outside one
    UtilNode* prev = nullptr;
    UtilNode* next = nullptr;
    UtilList<T>* list = nullptr; // the list holding the node
    T* data = nullptr;
};

template <class T> class UtilList {
  public:
    typedef UtilNode<T> Node;

    UtilList() = default;
    UtilList(const UtilList&) = delete;
    UtilList& operator=(const UtilList&) = delete;

    void PushBack(Node* node) {
        TakeIn(node);
        Link(tail_, node, nullptr);
    }
    void PushFront(Node* node) {
        TakeIn(node);
        Link(nullptr, node, head_);
    }
    void InsertBefore(Node* at, Node* node) {
        UTIL_LIST_REQUIRE(Contains(at));
        TakeIn(node);
        Link(at->prev, node, at);
    }
    void InsertAfter(Node* at, Node* node) {
        UTIL_LIST_REQUIRE(Contains(at));
        TakeIn(node);
        Link(at, node, at->next);
    }

    // Unlinks node; returns its former next (want_next) or previous neighbour.
    Node* Remove(Node* node, bool want_next) {
        UTIL_LIST_REQUIRE(Contains(node));
        Node* prev = node->prev;
        Node* next = node->next;
        (prev ? prev->next : head_) = next;
        (next ? next->prev : tail_) = prev;
        if (iterator_ == node) iterator_ = next;
        node->prev = node->next = nullptr;
        node->list = nullptr;
        --count_;
        return want_next ? next : prev;
    }
    Node* PopFront() { return head_ ? Detach(head_) : nullptr; }
    Node* PopBack() { return tail_ ? Detach(tail_) : nullptr; }

    bool Contains(const Node* node) const {
        UTIL_LIST_REQUIRE(node != nullptr);
        return node->list == this;
    }
    // Empties the list; its nodes become free-standing.
    void Reset() {
        while (head_)
            Detach(head_);
        iterator_ = nullptr;
    }
    u32 Count() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }

    // Walks the list through its own iterator: First, then Next until null.
    // RemoveAtIterator takes the current node out and moves on to the next.
    Node* First() { return iterator_ = head_; }
    Node* Next() { return iterator_ = iterator_ ? iterator_->next : nullptr; }
    Node* RemoveAtIterator() {
        UTIL_LIST_REQUIRE(iterator_ != nullptr);
        return Remove(iterator_, true);
    }

  private:
    void TakeIn(Node* node) {
        UTIL_LIST_REQUIRE(node != nullptr && node->list == nullptr);
        node->list = this;
        ++count_;
    }
    void Link(Node* prev, Node* node, Node* next) {
        node->prev = prev;
        node->next = next;
        (prev ? prev->next : head_) = node;
        (next ? next->prev : tail_) = node;
    }
    Node* Detach(Node* node) {
        Remove(node, true);
        return node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* iterator_ = nullptr;
    u32 count_ = 0;
};

// A fixed array of nodes, each owning one element of the storage array,
// moved between a free list and a used list. The used list is the pool's
// contents in the order the nodes were taken.
template <class T> class UtilPool {
  public:
    typedef UtilNode<T> Node;

    UtilPool() = default;
    UtilPool(const UtilPool&) = delete;
    UtilPool& operator=(const UtilPool&) = delete;

    // Numbers the nodes, gives each its element and puts them all on the free
    // list. taken (may be null) is told of every node handed out, with the
    // node's element as argument.
    void Setup(Node* nodes, T* storage, u32 count, UtilCallback* taken = nullptr) {
        UTIL_LIST_REQUIRE(nodes != nullptr && storage != nullptr && count > 0);
        UTIL_LIST_REQUIRE(!IsSetUp() && free_.IsEmpty() && used_.IsEmpty());
        nodes_ = nodes;
        capacity_ = count;
        taken_ = taken;
        for (u32 i = 0; i < count; ++i) {
            Node* node = new (&nodes[i]) Node;
            node->number = s32(i);
            node->data = &storage[i];
            free_.PushBack(node);
        }
    }
    bool IsSetUp() const { return nodes_ != nullptr; }
    Node* Nodes() const { return nodes_; }
    u32 Capacity() const { return capacity_; }

    // Null when every node is in use.
    Node* Take() {
        UTIL_LIST_REQUIRE(IsSetUp());
        Node* node = free_.PopFront();
        if (!node) return nullptr;
        used_.PushBack(node);
        if (taken_) taken_->Invoke(node->data);
        return node;
    }
    void Give(Node* node) {
        used_.Remove(node, true);
        free_.PushBack(node);
    }
    void Clear() {
        while (Node* node = used_.PopFront())
            free_.PushBack(node);
    }
    // Forgets the node array, e.g. before its memory is released.
    void Teardown() {
        used_.Reset();
        free_.Reset();
        nodes_ = nullptr;
        capacity_ = 0;
        taken_ = nullptr;
    }

    UtilList<T>& Used() { return used_; }
    const UtilList<T>& Used() const { return used_; }
    u32 FreeCount() const { return free_.Count(); }

  private:
    Node* nodes_ = nullptr;
    u32 capacity_ = 0;
    UtilCallback* taken_ = nullptr;
    UtilList<T> free_;
    UtilList<T> used_;
};
