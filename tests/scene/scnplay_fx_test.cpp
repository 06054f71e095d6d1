// The cut-scene effect list: the free-all over records from two heaps, the
// nop handler, ignored messages, and a seeded random sequence of link, end
// and free checked against the list's invariants after every step.
#include "core/os/os.h"
#include "scene/scnplay_fx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// Checks the linked list of effect records: its order, its back links and the return of each
// record to the heap it came from. Tests put a spy in one row of the handler table, which notes
// every record and message it gets, and make bare records in two heaps. They then link, send and
// free, comparing the walked list with the expected order and the free bytes with those measured
// in SetUp. The table row is global and is put back in TearDown.
std::vector<std::pair<scnplay_fx_entry*, s32>> seen;

s32 spy(scnplay_fx_entry* fx, s32 message) {
    seen.push_back({fx, message});
    return 1;
}

// A row of the real table. The spy is there only in tests that install it, so the test of ignored
// messages still meets the row's own handler.
constexpr s32 SPY_TYPE = 7;

class FxList : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        u8* lo = static_cast<u8*>(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2));
        u8* hi = static_cast<u8*>(OSGetArenaHi());
        // Half the arena rounded down to 32 bytes, the alignment OS heaps work in: a span of 1000
        // would put the split at 480, not 500.
        u8* mid = lo + ((hi - lo) / 2 & ~uintptr_t(31));
        heaps[0] = OSCreateHeap(lo, mid);
        heaps[1] = OSCreateHeap(mid, hi);
        OSSetCurrentHeap(heaps[0]);
        // OSCheckHeap gives the free bytes of a sound heap and -1 for a damaged one. An equal
        // figure at the end of a test therefore means that every block came back.
        free_at_start[0] = OSCheckHeap(heaps[0]);
        free_at_start[1] = OSCheckHeap(heaps[1]);
        scnplay_fx_list.next = nullptr;
        saved = scnplay_fx_table[SPY_TYPE];
        seen.clear();
    }
    void TearDown() override {
        scnplay_fx_table[SPY_TYPE] = saved;
        // Only the anchor is reset; records a failed test left behind go with the arena.
        scnplay_fx_list.next = nullptr;
        OSFreeArena();
    }
    // Links a zeroed record without sending init, so the spy sees only messages the test causes
    // later. The index picks one of the two heaps, and the record keeps that heap's handle so that
    // freeing can return it there.
    scnplay_fx_entry* make(s32 heap, s32 type) {
        auto* fx = static_cast<scnplay_fx_entry*>(OSAllocFromHeap(heaps[heap], 64));
        *fx = {};
        fx->heap = heaps[heap];
        fx->type = type;
        scnplay_fx_link(fx);
        return fx;
    }
    // The list from the anchor: every prev points back, none is null, no
    // record twice.
    std::vector<scnplay_fx_entry*> walk() {
        std::vector<scnplay_fx_entry*> out;
        std::set<scnplay_fx_entry*> met;
        // The first record must point back at the anchor itself, not at null.
        const scnplay_fx_entry* before = &scnplay_fx_list;
        for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) {
            EXPECT_NE(fx->prev, nullptr);
            EXPECT_EQ(fx->prev, before);
            if (!met.insert(fx).second) {
                ADD_FAILURE() << "a record twice";
                // Stops at the first repeat, since a list that loops back would otherwise never
                // end the walk.
                break;
            }
            out.push_back(fx);
            before = fx;
        }
        return out;
    }
    s32 heaps[2] = {-1, -1};
    s32 free_at_start[2] = {0, 0};
    scnplay_fx_handler saved = nullptr;
};

TEST_F(FxList, FreeAllSendsFreeInListOrderAndReturnsRecordsToTheirHeaps) {
    // With no records the free-all still answers 1 and leaves the anchor empty.
    EXPECT_EQ(scnplay_fx_free_all(), 1);
    EXPECT_EQ(scnplay_fx_list.next, nullptr);

    scnplay_fx_table[SPY_TYPE] = spy;
    // Linking puts a record at the head, so making c, b, a gives the list a, b, c. The middle one
    // comes from the other heap, so the free-all has to switch heaps between neighbours.
    scnplay_fx_entry* c = make(0, SPY_TYPE);
    scnplay_fx_entry* b = make(1, SPY_TYPE);
    scnplay_fx_entry* a = make(0, SPY_TYPE);
    EXPECT_LT(OSCheckHeap(heaps[0]), free_at_start[0]);
    EXPECT_LT(OSCheckHeap(heaps[1]), free_at_start[1]);
    EXPECT_EQ(walk(), (std::vector<scnplay_fx_entry*>{a, b, c}));
    EXPECT_EQ(scnplay_fx_free_all(), 1);
    const std::vector<std::pair<scnplay_fx_entry*, s32>> want = {
        {a, SCNPLAY_FX_FREE}, {b, SCNPLAY_FX_FREE}, {c, SCNPLAY_FX_FREE}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(scnplay_fx_list.next, nullptr);
    EXPECT_EQ(OSCheckHeap(heaps[0]), free_at_start[0]);
    EXPECT_EQ(OSCheckHeap(heaps[1]), free_at_start[1]);
}

TEST_F(FxList, NopRecordsAndIgnoredMessagesChangeNothing) {
    // A nop type is freed untouched; messages 1 and 6 are nobody's.
    scnplay_fx_entry* fx = make(0, 8);
    // A status other than zero or ending, so that a handler changing it would be noticed.
    fx->status = 1;
    const scnplay_fx_entry before = *fx;
    for (s32 type : {7, 8, 9, 13, 20, 38, 40, 44, 50}) {
        // Messages are dispatched by the type stored in the record, so one record can stand in for
        // each of these types in turn.
        fx->type = type;
        for (s32 message : {1, 6}) {
            EXPECT_EQ(scnplay_fx_send(fx, message), 1) << type << " " << message;
            EXPECT_EQ(fx->status, before.status);
            EXPECT_EQ(fx->next, before.next);
        }
    }
    // Back to the type in the snapshot, or the byte comparison below would differ for that reason
    // alone.
    fx->type = 8;
    for (s32 message = 0; message <= 6; ++message) EXPECT_EQ(scnplay_fx_nop(fx, message), 1);
    EXPECT_EQ(std::memcmp(fx, &before, sizeof before), 0);
    scnplay_fx_free_all();
    EXPECT_EQ(OSCheckHeap(heaps[0]), free_at_start[0]);
    // Types outside the table answer as the nop does.
    EXPECT_EQ(scnplay_fx_handler_of(-1), scnplay_fx_nop);
    EXPECT_EQ(scnplay_fx_handler_of(51), scnplay_fx_nop);
}

TEST_F(FxList, RandomLinkEndAndFreeKeepTheList) {
    scnplay_fx_table[SPY_TYPE] = spy;
    // mt19937 yields the same numbers for the same seed on every platform, and a failure names its
    // step.
    std::mt19937 rng(71);
    std::vector<scnplay_fx_entry*> model; // list order: newest first
    for (s32 step = 0; step < 3000; ++step) {
        const u32 op = rng() % 10;
        // About half the steps add a record, up to 200. At the limit these draws fall through to
        // the next branch and mark a record instead; on an empty list draws 5 to 8 fall through to
        // the free-all.
        if (op < 5 && model.size() < 200) {
            // Two in three records get the spied type and the others the nop type, spread over
            // both heaps.
            model.insert(model.begin(), make(s32(rng() % 2), rng() % 3 ? SPY_TYPE : 8));
        } else if (op < 7 && !model.empty()) {
            scnplay_fx_entry* fx = model[rng() % model.size()];
            // Marking a record as ending does not unlink it, so the model list stays as it is.
            fx->status = SCNPLAY_FX_ENDING;
        } else if (op < 9 && !model.empty()) {
            const size_t i = rng() % model.size();
            // Drops messages noted by an earlier free-all, so that exactly one is expected from
            // this free.
            seen.clear();
            // Read before the free, after which the record's memory is no longer ours.
            const bool spied = model[i]->type == SPY_TYPE;
            scnplay_fx_free(model[i]);
            if (spied) {
                ASSERT_EQ(seen.size(), 1u);
                EXPECT_EQ(seen[0].second, SCNPLAY_FX_FREE);
            }
            model.erase(model.begin() + ptrdiff_t(i));
        } else if (rng() % 8 == 0) {
            scnplay_fx_free_all();
            model.clear();
        }
        ASSERT_EQ(walk(), model) << "step " << step;
        // A damaged heap would give -1, so this finds the very step that broke one.
        ASSERT_GE(OSCheckHeap(heaps[0]), 0);
        ASSERT_GE(OSCheckHeap(heaps[1]), 0);
    }
    scnplay_fx_free_all();
    EXPECT_EQ(OSCheckHeap(heaps[0]), free_at_start[0]);
    EXPECT_EQ(OSCheckHeap(heaps[1]), free_at_start[1]);
}

} // namespace
