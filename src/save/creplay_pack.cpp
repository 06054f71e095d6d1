// The compact replay to and from a card: its address words become offsets
// around the packer, and a packed replay is checked against its own layout
// before it replaces the current one.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "save/creplay.h"
#include "save/rle_pack.h"

#include <cstdio>

u32 creplay_packed_size() {
    creplay_block* b = creplay_current;
    if (!b) return 0;
    creplay_ptrs_to_rel(b);
    const u32 n = rle_pack(b, nullptr, b->size);
    creplay_ptrs_to_abs(b);
    return n;
}

u32 creplay_pack(void* dst) {
    creplay_block* b = creplay_current;
    if (!dst || !b) return 0;
    creplay_ptrs_to_rel(b);
    const u32 n = rle_pack(b, dst, b->size);
    creplay_ptrs_to_abs(b);
    return n;
}

// Refusals name the compact replay module, cmp_recplay, as the source, where
// an allocation panic of the console would have.
s32 creplay_load(const void* packed, u32 packed_size) {
    const u32 size = rle_unpacked_size(packed, packed_size);
    char why[96] = "the packed header is cut short";
    if (size >= CREPLAY_HEADER_SIZE && StageHeap >= 0) {
        auto* b = static_cast<creplay_block*>(OSAllocFromHeap(StageHeap, size));
        if (!b) {
            std::snprintf(why, sizeof why, "StageHeap cannot give %u bytes", size);
        } else if (!rle_unpack(packed, packed_size, b, size)) {
            std::snprintf(why, sizeof why, "its runs do not make the %u bytes they promise", size);
            OSFreeToHeap(StageHeap, b);
        } else if (!creplay_check(b, size, why, sizeof why)) {
            OSFreeToHeap(StageHeap, b);
        } else {
            replay_free_compact(0);
            creplay_ptrs_to_abs(b);
            b->flags |= REPLAY_FLAG_LOADED;
            creplay_current = b;
            return 1;
        }
    } else if (size > 0) {
        std::snprintf(why, sizeof why, "an unpacked size of %u bytes", size);
    }
    std::fprintf(stderr,
                 "kovir: cmp_recplay: the saved replay is refused: %s; the current one stays\n",
                 why);
    return 0;
}
