// An address stored in 32 bits, as the game's records, files and DMA tags hold
// them. Storing an address that does not fit stops the program: it would
// otherwise come back as a pointer to somewhere else.
#pragma once
#include "platform/stop/ee_fatal.h"
#include "platform/types.h"

template <class T> struct ptr32 {
    u32 addr;

    ptr32() = default;
    ptr32(std::nullptr_t) : addr(0) {}
    ptr32(T* p) : addr(encode(p)) {}

    ptr32& operator=(T* p) {
        addr = encode(p);
        return *this;
    }
    ptr32& operator=(std::nullptr_t) {
        addr = 0;
        return *this;
    }

    T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(addr)); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    template <class U = T> U& operator*() const { return *get(); }
    explicit operator bool() const { return addr != 0; }

    static u32 encode(const volatile void* p) {
        auto a = reinterpret_cast<uintptr_t>(p);
        if (a > 0xffffffffu) ee_fatal("address %p does not fit in a 32-bit address word", p);
        return static_cast<u32>(a);
    }
};

static_assert(sizeof(ptr32<int>) == 4);

// The 32-bit word of an address, for DMA tags and other raw words.
inline u32 addr32(const volatile void* p) { return ptr32<const volatile void>::encode(p); }
