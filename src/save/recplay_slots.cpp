// The replay slots: 17 block pointers in ReplayHeap, installed from stored
// blocks, relocated, evicted by demo priority and freed.
#include "background/background.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "save/creplay.h"
#include "save/recplay.h"
#include "save/replay_block.h"
#include "save/recplay_internal.h"
#include "save/replay_demo.h"

#include <cstring>
#include <vector>

namespace {

const char SOURCE[] = "recplay";

// A filled entry owns its block. replay_slot_free returns the memory and nulls the entry together,
// so a freed address does not linger here.
ptr32<replay_block> replay_slots[REPLAY_SLOT_COUNT];

// Marks the blocks replay_evict_pick must leave alone, because a recorder still refers to them by
// slot number. A recorder reset to slot -1 by replay_module_init matches no slot.
bool recorder_names(s32 slot) {
    for (const replay_recorder& r : replay_recorders)
        if (r.slot == slot) return true;
    return false;
}

} // namespace

// The eviction weight: cheaper for backgrounds seen often; a count of 0
// leaves the priority as it is.
f32 replay_slot_weight(const replay_block* b) {
    const s32 type = replay_stage_type(b->stage_id);
    // A priority of 6 with a count of 3 weighs 2, so it gives way before an uncounted block of
    // priority 3.
    const u32 n = type >= 0 ? replay_type_count[type] : 0;
    return n == 0 ? b->demo_priority : b->demo_priority / f32(n);
}

namespace {

} // namespace

u8 replay_type_count[42];

// The handle is tested first, so the heap check never runs on a negative one. A negative result
// from OSCheckHeap means the heap's lists are damaged.
bool replay_heap_usable() {
    return ReplayHeap >= 0 && OSCheckHeap(ReplayHeap) >= 0;
}
void* replay_work_area;

// Gives -1 for a stage outside the table, for type 0 and for types from REPLAY_TYPE_COUNTS up, so
// a result of 0 or more can index replay_type_count directly.
s32 replay_stage_type(s32 stage) {
    if (stage < 0 || stage >= BG_STAGE_COUNT) return -1;
    const s32 type = bg_stage_type_table[stage];
    return type > 0 && type < REPLAY_TYPE_COUNTS ? type : -1;
}

void replay_type_count_add(s32 stage) {
    const s32 type = replay_stage_type(stage);
    // Held at 255: a wrap to 0 would make the commonest background the
    // dearest to evict.
    if (type >= 0 && replay_type_count[type] < 255) ++replay_type_count[type];
}

replay_block* replay_slot_get(s32 slot) {
    if (slot < 0 || slot >= REPLAY_SLOT_COUNT) return nullptr;
    return replay_slots[slot];
}

// Does not free the block it replaces. To move a block, free the target slot first and null the
// source afterwards, as replay_demo_update does; otherwise two slots would own one block.
void replay_slot_set(s32 slot, replay_block* block) {
    if (slot >= 0 && slot < REPLAY_SLOT_COUNT) replay_slots[slot] = block;
}

u32 replay_block_size(const replay_block* block) {
    return block->size;
}

void replay_slot_free(s32 slot) {
    if (slot == REPLAY_COMPACT_SLOT) {
        replay_free_compact(0);
        return;
    }
    if (slot < 0 || slot >= REPLAY_SLOT_COUNT) return;
    // A damaged heap is never written to: the slot is only forgotten.
    if (replay_slots[slot] && replay_heap_usable()) OSFreeToHeap(ReplayHeap, replay_slots[slot]);
    replay_slots[slot] = nullptr;
}

void replay_free_all() {
    for (s32 i = 0; i < REPLAY_SLOT_COUNT; ++i)
        replay_slot_free(i);
    replay_free_compact(0);
}

// Undoes replay_ptrs_to_rel in place. Run it once per copy, since it takes every address word for
// an offset. The block's size, capacity and track counts must already be right, as the extents are
// worked out from them.
void replay_ptrs_to_abs(replay_block* block) {
    reloc_image img;
    reloc_begin(&img, "replay block", block, block->size);
    const u32 cap = block->capacity;
    reloc_pointer(&img, &block->ball, 0, 32ull * cap, "ball frames");
    reloc_pointer(&img, &block->tilt, 0, 4ull * cap, "tilt frames");
    // The list's own word is converted first, because its entries can only be reached through the
    // resulting address. A word of 0 means there is no list and stays null.
    if (block->tracks_a) {
        replay_track* a = reloc_pointer(&img, &block->tracks_a, 0, 12ull * block->track_a_count,
                                          "list A");
        for (u32 i = 0; i < block->track_a_count; ++i)
            reloc_pointer(&img, &a[i].codes, 0, cap, "list A codes");
    }
    if (block->tracks_b) {
        replay_track* b = reloc_pointer(&img, &block->tracks_b, 0, 12ull * block->track_b_count,
                                          "list B");
        // A track without states keeps its null. The product is taken in 64 bits because
        // state_size is a full 32-bit word and could wrap a 32-bit result.
        for (u32 i = 0; i < block->track_b_count; ++i)
            if (b[i].states)
                reloc_pointer(&img, &b[i].states, 0, u64(cap) * b[i].state_size, "list B states");
    }
}

namespace {

// p has to lie inside the block. A null p would give a meaningless difference, which is why
// write_offsets tests the track pointers before using them.
u32 offset_in(const replay_block* block, const void* p) {
    return u32(static_cast<const u8*>(p) - reinterpret_cast<const u8*>(block));
}

// Every address word of src turned into its offset, written into dst (which
// may be src itself).
void write_offsets(const replay_block* src, replay_block* dst) {
    dst->ball.addr = offset_in(src, src->ball.get());
    dst->tilt.addr = offset_in(src, src->tilt.get());
    if (src->tracks_a) {
        const replay_track* sa = src->tracks_a;
        // The list is found in dst by its distance from the start, because the word copied into
        // dst still holds src's address.
        auto* da = reinterpret_cast<replay_track*>(reinterpret_cast<u8*>(dst) +
                                                     offset_in(src, sa));
        for (u32 i = 0; i < src->track_a_count; ++i)
            da[i].codes.addr = offset_in(src, sa[i].codes.get());
        dst->tracks_a.addr = offset_in(src, sa);
    }
    if (src->tracks_b) {
        const replay_track* sb = src->tracks_b;
        auto* db = reinterpret_cast<replay_track*>(reinterpret_cast<u8*>(dst) +
                                                     offset_in(src, sb));
        for (u32 i = 0; i < src->track_b_count; ++i)
            if (sb[i].states) db[i].states.addr = offset_in(src, sb[i].states.get());
        dst->tracks_b.addr = offset_in(src, sb);
    }
}

} // namespace

// dst needs room for block->size bytes. With dst equal to block the conversion is in place, and
// the block's pointers are unusable until replay_ptrs_to_abs runs on it.
void replay_ptrs_to_rel(replay_block* block, void* dst) {
    auto* out = static_cast<replay_block*>(dst);
    if (out != block) std::memcpy(out, block, block->size);
    write_offsets(block, out);
}

s32 replay_evict_pick() {
    s32 pick = -1;
    f32 best = 0.0f;
    for (s32 i = 0; i < REPLAY_SLOT_COUNT; ++i) {
        const replay_block* b = replay_slots[i];
        if (!b || recorder_names(i)) continue;
        // A block with priority 0 is given up at once, without weighing the slots after it.
        if (b->demo_priority == 0.0f) return i;
        const f32 w = replay_slot_weight(b);
        // Strictly less, so the lowest slot wins among equal weights.
        if (pick < 0 || w < best) {
            pick = i;
            best = w;
        }
    }
    return pick;
}

// Frees one block per failed try and panics with the caller's message when none can be given up.
// Block pointers fetched before this call may be dead after it, unless a recorder names their
// slot.
void* replay_alloc_evicting(u32 size, const char* message) {
    void* p = OSAllocFromHeap(ReplayHeap, size);
    while (!p) {
        const s32 victim = replay_evict_pick();
        if (victim < 0) OSPanic(SOURCE, __LINE__, "%s", message);
        replay_slot_free(victim);
        p = OSAllocFromHeap(ReplayHeap, size);
    }
    return p;
}

// stored is in offset form and is copied, so the caller keeps its buffer. Its size word is used as
// it stands, so the bytes must have passed replay_block_check, as they have in replay_demo_load.
void replay_install(s32 slot, const void* stored) {
    if (slot < 0 || slot >= REPLAY_SLOT_COUNT) return;
    // The old block goes first: its memory can serve the new one, and the empty slot cannot be
    // picked while the allocation evicts.
    replay_slot_free(slot);
    u32 size;
    // Byte 24 is where the size field lies in replay_block; memcpy reads it whatever the buffer's
    // alignment.
    std::memcpy(&size, static_cast<const u8*>(stored) + 24, 4);
    auto* block = static_cast<replay_block*>(
        replay_alloc_evicting(size, "Can't alloc the memory for RECPLAY!\n"));
    std::memcpy(block, stored, size);
    replay_ptrs_to_abs(block);
    replay_type_count_add(block->stage_id);
    block->flags |= REPLAY_FLAG_LOADED;
    replay_slots[slot] = block;
}

void replay_compact(s32 slot) {
    replay_block* ring = replay_slot_get(slot);
    // A full ring has nothing to give back. With 200 of 720 frames held, the new block saves 520
    // frames of 36 bytes, 18720 bytes, in ball and tilt frames alone.
    if (!ring || ring->count >= s16(ring->capacity)) return;
    const u32 n = u32(ring->count);
    if (n == 0) return;
    // The new block has the ring's tracks at the smaller capacity.
    std::vector<u32> a_groups, b_groups, b_sizes;
    for (u32 i = 0; i < ring->track_a_count; ++i)
        a_groups.push_back(ring->tracks_a[i].group);
    for (u32 i = 0; i < ring->track_b_count; ++i) {
        b_groups.push_back(ring->tracks_b[i].group);
        b_sizes.push_back(ring->tracks_b[i].state_size);
    }
    replay_track_plan plan;
    plan.a_count = ring->track_a_count;
    plan.b_count = ring->track_b_count;
    plan.a_groups = a_groups.data();
    plan.b_groups = b_groups.data();
    plan.b_state_sizes = b_sizes.data();
    const u32 size = replay_block_layout_size(n, plan);

    // Building in the work area lets the ring be freed before the new block is allocated, so both
    // never need heap space at once.
    if (size < REPLAY_WORK_SIZE && replay_work_area) {
        auto* work = static_cast<replay_block*>(replay_work_area);
        replay_block_lay_out(work, n, plan);
        replay_block_copy(work, ring);
        replay_slot_free(slot);
        auto* block = static_cast<replay_block*>(replay_alloc_evicting(size + 32, "Fatal Error"));
        // The work area's addresses become the block's own.
        replay_ptrs_to_rel(work, work);
        std::memcpy(block, work, size);
        replay_ptrs_to_abs(block);
        replay_slots[slot] = block;
        return;
    }
    // Here the ring must live until its frames are copied, so both blocks share the heap for a
    // while. Nothing is evicted for this; a failed allocation just leaves the ring uncompacted.
    auto* block = static_cast<replay_block*>(OSAllocFromHeap(ReplayHeap, size + 32));
    if (!block) return; // the ring stays as it is
    replay_block_lay_out(block, n, plan);
    replay_block_copy(block, ring);
    replay_slot_free(slot);
    replay_slots[slot] = block;
}

void replay_module_init() {
    // The pointers are only cleared, not freed.
    for (auto& s : replay_slots)
        s = nullptr;
    replay_demo_list();
    std::memset(replay_type_count, 0, sizeof replay_type_count);
    for (replay_recorder& r : replay_recorders)
        r = {-1, 0, 0};
    replay_recorders_idle();
    creplay_forget();
}

const replay_block* replay_block_of(s32 slot) {
    return replay_slot_get(slot);
}
