// Records of the cut-scene effect tests made in the OS heap (their addresses
// go into 32-bit words): a zeroed block, and an effect record of a type on an
// object, linked into the effect list and started.
#pragma once
#include "core/os/os.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx.h"

#include <cstring>

inline void* scnplay_test_alloc(u32 size, s32 heap = 0) {
    void* p = OSAllocFromHeap(heap, size);
    std::memset(p, 0, size);
    return p;
}

inline scnplay_fx_entry* scnplay_test_record(s32 type, scnplay_object* o, s32 heap = 0) {
    auto* fx = static_cast<scnplay_fx_entry*>(scnplay_test_alloc(scnplay_fx_record_size(type), heap));
    fx->heap = heap;
    fx->status = 1;
    fx->type = type;
    fx->object = o;
    scnplay_fx_link(fx);
    scnplay_fx_send(fx, SCNPLAY_FX_INIT);
    return fx;
}
