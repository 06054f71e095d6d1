// The replay store: block layout and relocation, eviction and slot picks,
// compaction, and a seeded run of installs, evictions, compactions and frees
// checked against the store's invariants after every step.
#include "support/replay_rig.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

using ReplayStore = test_support::replay_rig;
using test_support::replay_frames;
using test_support::replay_install_desc;

// The expected sizes are sums of the layout's parts: an 80-byte header, 36 bytes a frame (32 of
// ball, 4 of tilt), 12 bytes for each track's record, then the track data. A ring of 720 frames is
// 80 + 36 * 720 = 26000. With capacity 5, each list A track's 5 code bytes take 8, so that what
// follows starts on a multiple of 4.
TEST(ReplayLayout, BlockSizesFollowTheCapacityAndTracks) {
    const u32 a_groups[] = {2, 5, 9};
    const u32 b_groups[] = {3, 4};
    const u32 b_sizes[] = {4, 0};
    struct row {
        const char* what;
        u32 capacity;
        u16 na, nb;
        u32 size;
    } rows[] = {
        {"a ring without tracks", 720, 0, 0, 26000},
        {"a ring with three parts", 720, 3, 0, 26000 + 36 + 3 * 720},
        {"a ring with a seesaw and an empty handler", 720, 0, 2, 26000 + 24 + 2880},
        {"odd capacity pads each array", 5, 3, 2, 80 + 180 + 36 + 3 * 8 + 24 + 20},
    };
    for (const row& r : rows) {
        // The plan only points at the shared arrays; the counts decide how many entries of them a
        // row uses, so rows without tracks can pass them too.
        replay_track_plan plan;
        plan.a_count = r.na;
        plan.b_count = r.nb;
        plan.a_groups = a_groups;
        plan.b_groups = b_groups;
        plan.b_state_sizes = b_sizes;
        EXPECT_EQ(replay_block_layout_size(r.capacity, plan), r.size) << r.what;
        replay_desc d = replay_frames(r.capacity);
        for (u32 i = 0; i < r.na; ++i)
            d.tracks_a.push_back({a_groups[i], 0, std::vector<u8>(r.capacity, 1)});
        // A state size of 0 gives a track with no bytes of its own. It still costs its 12-byte
        // record, which is why two list B tracks add 24 but only one adds states.
        for (u32 i = 0; i < r.nb; ++i)
            d.tracks_b.push_back({b_groups[i], b_sizes[i], std::vector<u8>(r.capacity * b_sizes[i], 7)});
        // The same size has to come from the layout function and from the writer, and the check
        // has to accept the written bytes.
        const std::vector<u8> bytes = replay_write(d);
        EXPECT_EQ(bytes.size(), r.size) << r.what;
        char why[128] = {};
        EXPECT_TRUE(replay_block_check(bytes.data(), u32(bytes.size()), why, sizeof why))
            << r.what << ": " << why;
    }
}

// Each row damages one field of a block that passes, by its byte offset. With 10 frames the arrays
// end at 80 + 360 = 440; list A's record and its 10 codes padded to 12 follow, so list B starts at
// 464 and its state size is at 468.
TEST(ReplayLayout, TheCheckRefusesWhatTheLayoutDoesNotGive) {
    replay_desc d = replay_frames(10);
    d.tracks_a.push_back({2, 0, std::vector<u8>(10, 0)});
    d.tracks_b.push_back({3, 4, std::vector<u8>(40, 0)});
    const std::vector<u8> good = replay_write(d);
    struct row {
        const char* what;
        u32 at;
        u32 value;
        u32 width;
    } rows[] = {
        {"size word past the bytes", 24, u32(good.size() + 4), 4},
        {"size word short of the layout", 24, u32(good.size() - 4), 4},
        {"capacity 0", 38, 0, 2},
        {"count above the capacity", 54, 11, 2},
        {"head at the capacity", 52, 10, 2},
        {"negative head", 52, 0xffff, 2},
        {"ball offset elsewhere", 56, 84, 4},
        {"list A null with a track", 72, 0, 4},
        {"list B state size no handler has", 80 + 360 + 12 + 12 + 4, 8, 4},
        {"stage without a background type", 2, 0, 2},
        {"stage past the table", 2, 1000, 2},
        {"a fourth course", 4, 3, 1},
        {"a damaged course byte", 4, 0xf0, 1},
        {"a fifth character", 6, 4, 1},
        {"a shell colour past the table", 7, 13, 1},
    };
    char why[128];
    // The undamaged block must pass first, or the refusals below would prove nothing about the
    // fields they change.
    ASSERT_TRUE(replay_block_check(good.data(), u32(good.size()), why, sizeof why)) << why;
    for (const row& r : rows) {
        std::vector<u8> bad = good;
        // Copying only the first one or two bytes of a u32 gives its low part, which holds on a
        // little-endian host.
        std::memcpy(bad.data() + r.at, &r.value, r.width);
        EXPECT_FALSE(replay_block_check(bad.data(), u32(bad.size()), why, sizeof why)) << r.what;
    }
    // One byte short of the 80-byte header.
    EXPECT_FALSE(replay_block_check(good.data(), 79, why, sizeof why));
    // A story's replay names its world in the course byte: ten of them.
    std::vector<u8> story = good;
    // The flags are the block's first two bytes, low byte first. The bit is added to those already
    // there, and it moves the limit of the course byte: 3 was refused above without it, while here
    // 9 passes and 10 does not.
    story[0] |= u8(REPLAY_FLAG_STORY);
    story[1] |= u8(REPLAY_FLAG_STORY >> 8);
    story[4] = 9;
    EXPECT_TRUE(replay_block_check(story.data(), u32(story.size()), why, sizeof why)) << why;
    story[4] = 10;
    EXPECT_FALSE(replay_block_check(story.data(), u32(story.size()), why, sizeof why));
}

// What the showing hands to the ball (positions, impact speeds, the goal
// velocity) must be a finite number within any stage's reach, in every
// frame of the ring.
TEST(ReplayLayout, TheCheckRefusesFloatsTheBallCannotUse) {
    const std::vector<u8> good = replay_write(replay_frames(10));
    char why[128] = {};
    ASSERT_TRUE(replay_block_check(good.data(), u32(good.size()), why, sizeof why)) << why;
    const struct row {
        const char* what;
        u32 at;
        f32 value;
        bool ok;
    } rows[] = {
        {"a NaN position", 80 + 32 * 3 + 4, std::nanf(""), false},
        {"an infinite position in the last frame", 80 + 32 * 9, INFINITY, false},
        {"a position beyond any stage", 80 + 8, -2.0e5f, false},
        {"an infinite impact speed", 80 + 28, -INFINITY, false},
        {"a NaN goal velocity", 44, std::nanf(""), false},
        {"a goal velocity beyond the limit", 40, 1.0e6f, false},
        {"a NaN demo priority", 12, std::nanf(""), false},
        {"an infinite demo priority", 12, INFINITY, false},
        {"a halved demo priority", 12, 0.375f, true},
        {"a position far out but within reach", 80 + 32 * 2, -5000.0f, true},
        {"a hard landing", 80 + 32 * 2 + 28, 3.5f, true},
    };
    // Frames start at 80 and are 32 bytes apart, with the position at the front and the impact
    // speed at byte 28, so 80 + 32 * 9 is the last of the ten frames. The rows that must pass keep
    // the limits from being drawn too tight.
    for (const row& r : rows) {
        std::vector<u8> bytes = good;
        std::memcpy(bytes.data() + r.at, &r.value, 4);
        EXPECT_EQ(replay_block_check(bytes.data(), u32(bytes.size()), why, sizeof why), r.ok)
            << r.what << ": " << why;
    }
}

TEST_F(ReplayStore, RelocationToOffsetsAndBackLeavesTheSourceUsable) {
    replay_desc d = replay_frames(30, REPLAY_FLAG_GOAL);
    d.tracks_a.push_back({2, 17, std::vector<u8>(30, 2)});
    d.tracks_b.push_back({3, 4, std::vector<u8>(120, 9)});
    const std::vector<u8> stored = replay_write(d);
    replay_block* b = replay_install_desc(4, d);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->flags, REPLAY_FLAG_GOAL | REPLAY_FLAG_LOADED);
    // The only list A record follows the frame arrays, and its codes come straight after its 12
    // bytes: 80 + 1080 + 12 = 1172 from the block's start.
    EXPECT_EQ(reinterpret_cast<u8*>(b->tracks_a[0].codes.get()) - reinterpret_cast<u8*>(b),
              80 + 36 * 30 + 12);

    // With a separate destination the offsets go into the copy, and the block in the store keeps
    // its addresses.
    std::vector<u8> out(b->size);
    replay_ptrs_to_rel(b, out.data());
    // The copy is the stored block again (but the loaded bit).
    out[1] &= u8(~(REPLAY_FLAG_LOADED >> 8));
    EXPECT_EQ(out, stored);
    // The source still answers through its addresses.
    EXPECT_EQ(b->ball[29].position[0], 29.0f);
    EXPECT_EQ(b->tracks_a[0].codes[3], 2);
    EXPECT_EQ(b->tracks_b[0].states[5], 9);
    // In place and back.
    replay_ptrs_to_rel(b, b);
    // Given itself as destination, the block holds offsets and its arrays cannot be read until
    // they are turned back. The ball array's offset is 80, right behind the header.
    EXPECT_EQ(b->ball.addr, 80u);
    replay_ptrs_to_abs(b);
    EXPECT_EQ(b->ball[29].position[0], 29.0f);
}

TEST_F(ReplayStore, EvictionAndDemoSlotPicks) {
    // (slot, stage, priority); stage 331 and 332 share a background type.
    struct block {
        s32 slot;
        u16 stage;
        f32 priority;
    };
    struct row {
        const char* what;
        std::vector<block> blocks;
        s32 recorder_slot;
        s32 evict, demo;
    } rows[] = {
        {"nothing held", {}, -1, -1, 0},
        {"priority 0 at once", {{1, 331, 5.0f}, {3, 70, 0.0f}, {5, 331, 0.1f}}, -1, 3, 0},
        {"a recorder's slot never", {{1, 331, 0.0f}, {2, 331, 9.0f}}, 1, 2, 0},
        {"ties to the lower slot", {{0, 70, 2.0f}, {1, 70, 2.0f}}, -1, 0, 2},
        {"lowest weight", {{0, 70, 3.0f}, {1, 70, 1.0f}, {2, 70, 2.0f}}, -1, 1, 3},
    };
    for (const row& r : rows) {
        replay_free_all();
        // Installing counts a replay under its stage's type and the counts weigh in the pick, so
        // each row starts from zero.
        std::memset(replay_type_count, 0, sizeof replay_type_count);
        for (const block& b : r.blocks) {
            replay_desc d = replay_frames(2);
            d.stage_id = b.stage;
            d.demo_priority = b.priority;
            replay_install_desc(b.slot, d);
        }
        // The recorder takes its slot only around the pick, after the row's blocks are in; -1
        // means it holds none.
        replay_recorders[0].slot = r.recorder_slot;
        EXPECT_EQ(replay_evict_pick(), r.evict) << r.what;
        replay_recorders[0].slot = -1;
    }
    // Weights by type count: nine replays of a type make each a ninth as
    // dear, so the higher priority goes first.
    replay_free_all();
    std::memset(replay_type_count, 0, sizeof replay_type_count);
    // With a shared type all twelve replays would fall under one count and the weights below would
    // not differ.
    ASSERT_NE(replay_stage_type(331), replay_stage_type(70));
    for (s32 slot = 0; slot < 12; ++slot) {
        replay_desc d = replay_frames(2);
        d.stage_id = slot < 9 ? 331 : 70;
        d.demo_priority = slot < 9 ? 2.0f : 1.0f;
        replay_install_desc(slot, d);
    }
    EXPECT_EQ(replay_type_count[replay_stage_type(331)], 9);
    // Slots 0 to 8 weigh 2.0 / 9, about 0.22, and slots 9 to 11 weigh 1.0 / 3, about 0.33. The
    // first group is the cheaper, and the tie within it goes to slot 0.
    EXPECT_EQ(replay_evict_pick(), 0);
    EXPECT_EQ(replay_demo_slot_pick(), 0);
    // Held at 255.
    for (int i = 0; i < 300; ++i)
        replay_type_count_add(70);
    // Three installs and 300 more make 303, and the count stops at 255.
    EXPECT_EQ(replay_type_count[replay_stage_type(70)], 255);
}

// Installs a block with room for a whole ring but only the given number of frames recorded. Each
// seesaw's states are filled with its index plus one, so a track that ends up in the wrong place
// shows.
replay_block* ring_with(s32 slot, u32 frames, u32 seesaws) {
    replay_desc d = replay_frames(frames);
    d.capacity = REPLAY_RING_FRAMES;
    for (u32 i = 0; i < seesaws; ++i)
        d.tracks_b.push_back({i + 1, 4, std::vector<u8>(4 * REPLAY_RING_FRAMES, u8(i + 1))});
    return replay_install_desc(slot, d);
}

TEST_F(ReplayStore, CompactionMakesAnExactBlock) {
    // A small recording goes through the work area.
    replay_block* ring = ring_with(3, 100, 0);
    ASSERT_EQ(ring->count, 100);
    const s32 free_before = OSCheckHeap(ReplayHeap);
    replay_compact(3);
    // Compaction may put another block in the slot, so the pointer from before it must not be used
    // again.
    replay_block* b = replay_slot_get(3);
    EXPECT_EQ(b->capacity, 100);
    EXPECT_EQ(b->count, 100);
    EXPECT_EQ(b->head, 0);
    EXPECT_EQ(b->size, 80u + 36 * 100);
    EXPECT_EQ(b->ball[99].position[0], 99.0f);
    EXPECT_EQ(b->tilt[42].x, 42);
    EXPECT_GT(OSCheckHeap(ReplayHeap), free_before);
    // The count is given as the number of the last frame: 99 for 100 frames.
    EXPECT_EQ(replay_frame_count(3), 99.0f);

    // A large one (past 64 KB with its seesaws) is laid out directly.
    ring = ring_with(4, 700, 20);
    // The ring takes 26000 + 20 * (12 + 2880) = 83840 bytes. Its exact form, 80 + 36 * 700 + 20 *
    // (12 + 2800) = 81520, is also too large for the work area.
    ASSERT_GT(ring->size, REPLAY_WORK_SIZE);
    replay_compact(4);
    b = replay_slot_get(4);
    EXPECT_EQ(b->capacity, 700);
    // Byte 4 * 699 opens the last frame's state, and the twentieth seesaw was filled with 20.
    EXPECT_EQ(b->tracks_b[19].states[4 * 699], 20);
    std::vector<u8> out(b->size);
    replay_ptrs_to_rel(b, out.data());
    EXPECT_TRUE(replay_block_check(out.data(), u32(out.size()), nullptr, 0));

    // A full ring is exact already.
    ring = ring_with(5, REPLAY_RING_FRAMES, 0);
    replay_compact(5);
    EXPECT_EQ(replay_slot_get(5), ring);
}

// The ring of 83840 bytes fits the heap of 133120, but not together with the exact block of 81520.
// The compaction must then leave the slot, the block and its capacity as they were.
TEST_F(ReplayStore, ALargeCompactionWithoutRoomKeepsTheRing) {
    make_heap(130 * 1024);
    replay_block* ring = ring_with(4, 700, 20);
    ASSERT_NE(ring, nullptr);
    replay_compact(4);
    EXPECT_EQ(replay_slot_get(4), ring);
    EXPECT_EQ(ring->capacity, REPLAY_RING_FRAMES);
}

TEST_F(ReplayStore, InstallingWithoutRoomAndNothingToEvictStops) {
    make_heap(20 * 1024);
    replay_desc d = replay_frames(700);
    replay_recorders[0].slot = 0;
    replay_install_desc(0, replay_frames(300));
    replay_recorders[0].slot = 0;
    // The new block needs 80 + 36 * 700 = 25280 bytes, more than the whole heap of 20480, and the
    // one block held is in the recorder's slot, which is never evicted. The death test runs the
    // install in a child process and looks for the message on its standard error.
    EXPECT_DEATH(replay_install_desc(1, d), "Can't alloc the memory for RECPLAY!");
}

// The store's invariants: every held block passes the stored-form check
// once copied out, is held by one slot only, and the heap stays sound.
void check_invariants(s32 step) {
    std::set<const replay_block*> seen;
    // OSCheckHeap answers with the free bytes, or a negative number when the heap's lists are
    // damaged.
    ASSERT_GE(OSCheckHeap(ReplayHeap), 0) << step;
    for (s32 s = 0; s < REPLAY_SLOT_COUNT; ++s) {
        replay_block* b = replay_slot_get(s);
        if (!b) continue;
        ASSERT_TRUE(seen.insert(b).second) << "slot " << s << " shares a block, step " << step;
        std::vector<u8> out(b->size);
        // Copying out leaves the held block usable, so checking after every step does not disturb
        // the run.
        replay_ptrs_to_rel(b, out.data());
        char why[128] = {};
        ASSERT_TRUE(replay_block_check(out.data(), u32(out.size()), why, sizeof why))
            << "slot " << s << " step " << step << ": " << why;
        ASSERT_LE(b->count, s16(b->capacity));
        ASSERT_LE(replay_frame_count(s), f32(b->capacity - 1));
    }
}

TEST_F(ReplayStore, ASeededRunKeepsTheStoreSound) {
    // Room for only seven full rings of 26000 bytes, so installs run into a full heap and have to
    // evict.
    make_heap(200 * 1024);
    const s32 empty = OSCheckHeap(ReplayHeap);
    // A fixed seed gives mt19937 the same sequence everywhere, so a failing step number can be
    // reached again.
    std::mt19937 rng(6701);
    for (s32 step = 0; step < 600; ++step) {
        const s32 slot = s32(rng() % REPLAY_SLOT_COUNT);
        switch (rng() % 5) {
        case 0:
        case 1: {
            replay_desc d = replay_frames(1 + rng() % 500);
            d.stage_id = u16(rng() % 2 ? 331 : 70);
            d.demo_priority = f32(rng() % 4);
            if (rng() % 2) d.tracks_b.push_back({1, 4, std::vector<u8>(4 * d.ball.size(), 3)});
            // The slot may already hold a replay, whose block has to go back to the heap for the
            // last check of the run to hold.
            replay_install_desc(slot, d);
            break;
        }
        case 2: {
            // At most 719 frames, so the ring is never full and the compaction always has
            // something to cut.
            replay_desc d = replay_frames(1 + rng() % 719);
            d.capacity = REPLAY_RING_FRAMES;
            d.demo_priority = 1.0f;
            replay_install_desc(slot, d);
            replay_compact(slot);
            break;
        }
        case 3: {
            const s32 victim = replay_evict_pick();
            if (victim >= 0) replay_slot_free(victim);
            break;
        }
        default:
            replay_slot_free(slot);
            break;
        }
        check_invariants(step);
        // A failed ASSERT in check_invariants only leaves that function; without this the run
        // would go on over a broken store.
        if (HasFatalFailure()) return;
    }
    replay_free_all();
    for (s32 s = 0; s < REPLAY_SLOT_COUNT; ++s)
        EXPECT_EQ(replay_slot_get(s), nullptr);
    // With everything freed the heap must have exactly its first amount free, so a block lost at
    // any step shows here.
    EXPECT_EQ(OSCheckHeap(ReplayHeap), empty);
}

} // namespace
