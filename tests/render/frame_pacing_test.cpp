// The frame cycle on the virtual retrace: how many fields a frame takes and
// when it is shown.
#include "display_fixture.h"
#include "platform/gs/gs_present.h"
#include "render/gs_draw.h"

#include <string>

namespace {

struct pacing_case {
    u64 drawing_ms; // time the frame's drawing takes
    u32 fields;     // retraces from the frame's start to its showing
};

class FramePacing : public DisplayTest, public testing::WithParamInterface<pacing_case> {};

TEST_P(FramePacing, FrameIsShownAtTheFirstRetraceItMayUse) {
    const pacing_case c = GetParam();
    const u32 start = gx->retrace_count;
    const u64 t0 = ee_clock_ticks();
    const u32 presented = gs_present_frame_count();
    const u32 frames = gs_display_record->frame_counter;
    frame([&] { ee_clock_advance(c.drawing_ms * EE_RETRACE_TICKS / 20); });
    EXPECT_EQ(gx->retrace_count - start, c.fields);
    EXPECT_EQ(ee_clock_ticks() - t0, c.fields * EE_RETRACE_TICKS);
    EXPECT_EQ(gs_present_frame_count(), presented + 1);
    EXPECT_EQ(gs_display_record->frame_counter, frames + 1);
}

// Two fields at least (the retrace wait, then the swap's field read); a
// frame that runs past them is shown at the next retrace after it.
INSTANTIATE_TEST_SUITE_P(DrawingTimes, FramePacing,
                         testing::Values(pacing_case{0, 2}, pacing_case{10, 2}, pacing_case{30, 2},
                                         pacing_case{50, 3}, pacing_case{70, 4}));

// A busy host wakes the game thread late from one of the frame's retrace
// waits. The frame was ready in time, so it keeps its retrace, and the frames
// after it catch up with the clock: every frame two fields, ten frames twenty
// fields of the clock, for a lateness of up to the fields made up.
struct late_wake_case {
    u64 drawing_ms; // before the late wait: 0 makes it the first wait, 30 the swap's
    u64 late_ms;    // how late that wait ends
};

class FramePacingLateWake : public DisplayTest,
                            public testing::WithParamInterface<late_wake_case> {};

TEST_P(FramePacingLateWake, FrameKeepsItsRetraceAndTheNextFramesThePace) {
    const late_wake_case c = GetParam();
    const u32 start = gx->retrace_count;
    const u64 t0 = ee_clock_ticks();
    const u32 presented = gs_present_frame_count();
    frame([&] {
        ee_clock_advance(c.drawing_ms * EE_RETRACE_TICKS / 20);
        ee_clock_delay_next_wake(c.late_ms * EE_RETRACE_TICKS / 20);
    });
    EXPECT_EQ(gx->retrace_count - start, 2u);
    for (u32 n = 2; n <= 10; ++n) {
        frame([] {});
        EXPECT_EQ(gx->retrace_count - start, 2 * n) << "frame " << n;
    }
    EXPECT_EQ(ee_clock_ticks() - t0, 20 * EE_RETRACE_TICKS);
    EXPECT_EQ(gs_present_frame_count(), presented + 10);
}

INSTANTIATE_TEST_SUITE_P(
    LateWakes, FramePacingLateWake,
    testing::Values(late_wake_case{0, 5}, late_wake_case{0, 25}, late_wake_case{0, 39},
                    late_wake_case{0, 110}, late_wake_case{30, 5}, late_wake_case{30, 25},
                    late_wake_case{30, 39}, late_wake_case{30, 110}),
    [](const testing::TestParamInfo<late_wake_case>& info) {
        return "Drawing" + std::to_string(info.param.drawing_ms) + "msLate" +
               std::to_string(info.param.late_ms) + "ms";
    });

TEST_F(DisplayTest, PacketOfAFrameReachesTheGsAtTheNextFrameStart) {
    frame([] {});
    GXSetCopyClear(0xff0000ff, 0xffffff); // red
    frame([] {});
    // Drawn in this frame's packet, which is not yet sent.
    EXPECT_NE(rgb(drawn_frame(), 320, 224), 0x0000ffu);
    GsDrawSyncBegin();
    EXPECT_EQ(rgb(drawn_frame(), 320, 224), 0x0000ffu);
}

TEST_F(DisplayTest, PacketBytesCountWhatTheFrameAppended) {
    frame([] { GsClearScreen(0, 0, 0); }); // eight quadwords
    EXPECT_EQ(GsGetPacketBytesUsed(), 128u);
    frame([] {});
    EXPECT_EQ(GsGetPacketBytesUsed(), 0u);
}

TEST_F(DisplayTest, DisplayedWordAlternatesAndTheFrameCounterCounts) {
    gs_display_rec* d = gs_display_record;
    EXPECT_EQ(d->displayed, GsGetFrameBase(1));
    frame([] {});
    EXPECT_EQ(d->displayed, GsGetFrameBase(0));
    frame([] {});
    EXPECT_EQ(d->displayed, GsGetFrameBase(1));
    EXPECT_EQ(d->frame_counter, 2u);
}

} // namespace
