/*
 * Boots a test disc with one pack, "stage", and runs file handles over its two files and over
 * emulated ARAM: open, measure, read, close. The read-ahead tests need no disc. They work straight
 * on the global request ring, where head and tail decide what counts as queued, so each one first
 * makes the two equal to empty it. The last two tests cover the vsync time stamps, driven by a
 * virtual clock, and the fast memory fill and copy.
 */
#include "core/disc/file.h"

#include "core/disc/file_request.h"
#include "core/disc/vsync_stamp.h"
#include "core/memory/ar.h"
#include "core/memory/mem_fast.h"
#include "platform/ee/ee_clock.h"
#include "support/dvd_rig.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using test_support::pattern_bytes;

// 5000 bytes fill two sectors of 2048 and part of a third, so reads can be checked inside the file
// and in the padding behind it.
const std::vector<u8> tpl = pattern_bytes(5000, 7);

class FileLayer : public test_support::dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        mkdisc_desc d;
        d.packs.push_back({"stage", {{"st001.tpl", tpl}, {"st002.tpl", pattern_bytes(30, 1)}}});
        boot(d);
    }
    // Turns an offset into the emulated ARAM into a host pointer, so a test can place bytes there
    // without going through the file layer.
    static u8* aram(u32 offset) {
        return reinterpret_cast<u8*>(static_cast<uintptr_t>(AramEmuGetBase() + offset));
    }
};

TEST_F(FileLayer, DiscFilesOpenReadMeasureAndClose) {
    file_handle h;
    // The bare name in the next call is looked up from this directory.
    DVDEmuChangeDir("stage/");
    ASSERT_EQ(file_open("st001.tpl", &h), 1);
    EXPECT_EQ(file_open_name, nullptr);
    EXPECT_EQ(h.kind, FILE_KIND_DISC);
    EXPECT_EQ(file_length(&h), 5000);
    std::vector<u8> buffer(32);
    // A read answers the file's length, not the bytes it read.
    EXPECT_EQ(file_read(&h, buffer.data(), 32, 4000), 5000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), tpl.begin() + 4000));
    // Reads may run on to the end of the last sector: zeros past the file.
    std::vector<u8> whole(6144, 0xee);
    // 6144 is 3 * 2048, the whole sectors that 5000 bytes occupy. The buffer starts as 0xee, so
    // the 1144 zeros behind the file must come from the read itself.
    EXPECT_EQ(file_read(&h, whole.data(), 6144, 0), 5000);
    EXPECT_TRUE(std::equal(tpl.begin(), tpl.end(), whole.begin()));
    EXPECT_TRUE(std::all_of(whole.begin() + 5000, whole.end(), [](u8 b) { return b == 0; }));
    EXPECT_EQ(file_close(&h), 1);
    EXPECT_EQ(DVDEmuOpenFiles, 0);

    // A name that is not on the disc and an entry of -1 both give 0 instead of a handle.
    EXPECT_EQ(file_open("missing.tpl", &h), 0);
    EXPECT_EQ(file_open_entry(-1, &h), 0);
    ASSERT_EQ(file_open_entry(entry_of("/stage/st002.tpl"), &h), 1);
    EXPECT_EQ(file_length(&h), 30);
    file_close(&h);
}

TEST_F(FileLayer, AramFilesReadFromEmulatedAram) {
    std::vector<u8> bytes = pattern_bytes(100, 5);
    std::memcpy(aram(0x100), bytes.data(), bytes.size());
    file_handle h;
    // An ARAM file has no open call here: the handle is filled in by hand with its kind, address
    // and length.
    h.kind = FILE_KIND_ARAM;
    h.aram_address = AramEmuGetBase() + 0x100;
    h.length = 100;
    auto* buffer = static_cast<u8*>(OSAllocFromHeap(0, 64));
    EXPECT_EQ(file_length(&h), 100);
    // Unlike a disc read, an ARAM read answers the bytes it read: 40, not the length of 100. The
    // offset 8 counts from the handle's address.
    EXPECT_EQ(file_read(&h, buffer, 40, 8), 40);
    EXPECT_TRUE(std::equal(buffer, buffer + 40, bytes.begin() + 8));
    EXPECT_EQ(file_close(&h), 1);
}

using FileLayerDeathTest = FileLayer;

// The DeathTest suffix makes googletest run this suite before the ordinary ones.
TEST_F(FileLayerDeathTest, AramReadsStayInsideTheAram) {
    file_handle h;
    h.kind = FILE_KIND_ARAM;
    // The file lies on the last 16 bytes of the ARAM. Reading 16 ends exactly at the limit and
    // works; reading 32 would pass it by 16 and ends the program.
    h.aram_address = AramEmuGetBase() + ARAM_EMU_SIZE - 16;
    h.length = 16;
    auto* buffer = static_cast<u8*>(OSAllocFromHeap(0, 64));
    EXPECT_EQ(file_read(&h, buffer, 16, 0), 16);
    EXPECT_EXIT(file_read(&h, buffer, 32, 0), testing::ExitedWithCode(1),
                "reading 32 bytes at 0 of the ARAM file at 0x[0-9a-f]+ leaves the ARAM");
}

class ReadAhead : public testing::Test {
  protected:
    void SetUp() override {
        file_request_head = file_request_tail = 0;
        file_request_set_owner(0);
    }
    // The head is smaller than the tail once it has wrapped, so the ring size is added before the
    // remainder. Head 1 and tail 126 give 1 - 126 + 128 = 3.
    static s32 queued() {
        return (file_request_head - file_request_tail + FILE_REQUEST_RING_SIZE) %
               FILE_REQUEST_RING_SIZE;
    }
};

// One of the 128 slots must stay free, because a full ring would otherwise have head equal to tail
// and look empty. From 100, 127 requests bring the head to 227 % 128 = 99, just behind the tail.
TEST_F(ReadAhead, TheRingHolds127Requests) {
    file_request_head = file_request_tail = 100; // wherever the ring stands
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(file_request_by_entry(i), 1) << i;
    EXPECT_EQ(file_request_by_entry(127), 0);
    EXPECT_EQ(file_request_by_entry(-1), 0);
    EXPECT_EQ(queued(), 127);
    EXPECT_EQ(file_request_left_count(), 0);
    EXPECT_EQ(file_load_pending_count(), 0);
    EXPECT_EQ(file_request_busy(), 0);
}

TEST_F(ReadAhead, CancelDropsCancelledRequestsAtTheNewestEndOnly) {
    struct row {
        std::vector<s32> owners; // of the queued requests, oldest first
        s32 cancel;
        s32 left; // requests the ring still spans
    } rows[] = {
        {{1}, 1, 1},       // the request at the tail is never dropped
        {{2, 1, 1}, 1, 1}, // the two newest go
        {{1, 2, 1}, 1, 2}, // the oldest stays marked behind a live one
        {{1, 1, 1}, 1, 1}, {{2, 2}, 1, 2},
    };
    for (const row& r : rows) {
        // Three requests from here take the slots 126, 127 and 0 and leave the head at 1.
        file_request_head = file_request_tail = 126; // across the wrap
        for (s32 owner : r.owners) {
            file_request_set_owner(owner);
            // The same entry is queued repeatedly and accepted each time; requests are told apart
            // by slot and owner here.
            ASSERT_EQ(file_request_by_entry(7), 1);
        }
        // Setting an owner returns the previous one. Owner 9 has no requests, so the cancel below
        // must go by its argument and not by the current owner.
        EXPECT_EQ(file_request_set_owner(9), r.owners.back());
        file_request_cancel(r.cancel);
        EXPECT_EQ(queued(), r.left);
        // Walks from the tail, the oldest request, so that slot and owner list stay in step. For
        // {1, 2, 1} the newest is dropped, and the walk sees a cancelled 1 and then a queued 2.
        for (s32 i = 0, at = file_request_tail; i < r.left; ++i, at = (at + 1) % 128) {
            EXPECT_EQ(file_request_ring[at].state,
                      r.owners[i] == r.cancel ? FILE_REQUEST_CANCELED : FILE_REQUEST_QUEUED);
        }
    }
}

TEST_F(ReadAhead, CancelOthersMarksWithoutDropping) {
    file_request_set_owner(1);
    file_request_by_entry(1);
    file_request_set_owner(2);
    file_request_by_entry(2);
    file_request_cancel_others(1);
    // The request of owner 2 is the newest, yet it keeps its slot; file_request_cancel would have
    // moved the head back over it.
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(file_request_ring[0].state, FILE_REQUEST_QUEUED);
    EXPECT_EQ(file_request_ring[1].state, FILE_REQUEST_CANCELED);
    // The owner's flush is a cancel of the current tag.
    file_request_flush();
    // The tag set last is 2, so the flush leaves the request of owner 1 alone.
    EXPECT_EQ(file_request_ring[0].state, FILE_REQUEST_QUEUED);
}

TEST_F(FileLayer, RequestsByPathAndTheOwnersReset) {
    // This fixture boots a disc but does not empty the ring, and slot 0 is read below.
    file_request_head = file_request_tail = 0;
    EXPECT_EQ(file_request_by_path("stage/st002.tpl"), 1);
    EXPECT_EQ(file_request_ring[0].entry, entry_of("stage/st002.tpl"));
    EXPECT_EQ(file_request_by_path("stage/none.tpl"), 0);
    // Both words get nonzero values to show that the reset clears the first and keeps the second.
    aram_file_table[5].words[0] = 1;
    aram_file_table[5].words[1] = 2;
    aram_file_area_end = 0;
    file_request_cancel_owner();
    EXPECT_EQ(aram_file_table[5].words[0], 0u);
    EXPECT_EQ(aram_file_table[5].words[1], 2u);
    EXPECT_EQ(aram_file_area_end, AramEmuGetBase() + 0x40000);
}

TEST(VSyncStamp, StampsGoOnPastTheTimersWrap) {
    ee_clock_use_virtual(true);
    vsync_stamp = {};
    vsync_stamp.timer = 1;
    // The timer counts once per 256 clocks, hence the shift by 8.
    ee_clock_set(u64{0xfff0} << 8);
    VSyncStampTimer();
    ee_clock_advance(u64{0x20} << 8); // the 16-bit count wraps to 0x10
    VSyncStampTimer();
    EXPECT_EQ(vsync_stamp.stamps[0], 0xfff0u);
    // 0xfff0 + 0x20 is 0x10010: the stamp carries on where the 16-bit timer itself reads 0x10.
    EXPECT_EQ(vsync_stamp.stamps[1], 0x10010u);
    EXPECT_EQ(timer_count_read(1), 0x10);
    for (int i = 0; i < 7; ++i)
        VSyncStampTimer();
    // Nine stamps have been taken, and the index has come round a ring of eight to 1.
    EXPECT_EQ(vsync_stamp.index, 1);
    // The clock is global, so it is handed back for the tests that follow.
    ee_clock_use_virtual(false);
}

TEST(MemFast, FillAndCopyTouchExactlyTheirBytes) {
    alignas(16) u8 block[48];
    for (u32 misalign : {0u, 1u, 4u}) {
        std::memset(block, 0xee, sizeof block);
        // Just the low byte of the value is used: 0x100 fills with 0.
        mem_fill_fast(block + misalign, 0x100, 8);
        for (u32 i = 0; i < sizeof block; ++i)
            EXPECT_EQ(block[i], i >= misalign && i < misalign + 8 ? 0 : 0xee) << misalign << i;
        std::vector<u8> src = pattern_bytes(21);
        // 21 is no multiple of 4, 8 or 16, so the copy has to finish with a remainder and still
        // leave the next byte at 0xee.
        mem_copy_fast(block + misalign, src.data(), 21);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), block + misalign));
        EXPECT_EQ(block[misalign + 21], 0xee);
    }
}

} // namespace
