/*
 * Checks that draws can be recorded into a buffer of their own and called from the frame's packet
 * more than once. Begin diverts packet writes to that buffer; End adds a ret tag, returns the size
 * in bytes and puts the frame's write pointer back.
 */
#include "render/gs_draw.h"
#include "render/gs_record.h"
#include "screen_fixture.h"

namespace {

class RecordTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        buffer = static_cast<u8*>(OSAllocFromArenaHi(SIZE, 64));
    }
    static constexpr u32 SIZE = 4096;
    u8* buffer = nullptr;
};

TEST_F(RecordTest, RecordedDrawReplaysAsASubroutine) {
    u8* frame_write = gs_pkt_ptr();
    GsPacketRecordBegin(buffer, SIZE);
    GsClearScreen(255, 0, 0); // eight quadwords
    EXPECT_EQ(GsPacketRecordEnd(), 8u * 16 + 16);
    EXPECT_EQ(gs_pkt_ptr(), frame_write);

    // Cleared to show that the call marks the primitive type for sending again, as the recorded
    // clear writes PRMODE itself.
    gx->dirty = 0;
    GsCallRecordedPacket(buffer);
    EXPECT_EQ(gx->dirty, u32(GX_DIRTY_PRIM_TYPE));
    GsCallRecordedPacket(buffer);
    kick();
    // Red is the low byte, so (255, 0, 0) reads as 0x0000ff.
    EXPECT_EQ(rgb(drawn_frame(), 320, 224), 0x0000ffu);
}

TEST_F(RecordTest, RecordingThatOutgrowsItsBufferStops) {
    // A clear and its ret tag take 144 bytes.
    GsPacketRecordBegin(buffer, 144);
    GsClearScreen(1, 2, 3);
    EXPECT_EQ(GsPacketRecordEnd(), 144u);
    // No room left for the ret tag, or none for the clear itself.
    for (u32 size : {128u, 112u}) {
        EXPECT_EXIT(
            {
                GsPacketRecordBegin(buffer, size);
                GsClearScreen(1, 2, 3);
                GsPacketRecordEnd();
            },
            testing::ExitedWithCode(1), "packet buffer full")
            << size;
    }
}

} // namespace
