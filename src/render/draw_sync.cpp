/*
 * Opens and sends each frame's packet, waits for the drawing to end and paces the frames by
 * counting retraces. GsVBlankHandler advances the retrace count, GsDrawSyncBegin notes it at the
 * start of a frame, and GsVSyncWait waits on the difference before it swaps. The begin, wait and
 * swap calls must keep that order, since packet use and pacing are both measured from what
 * GsDrawSyncBegin stored.
 */
#include "render/draw_sync.h"

#include "core/disc/vsync_stamp.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "platform/ee/ee_retrace.h"
#include "render/gs_display.h"
#include "render/gs_indicator.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"
#include "render/prim.h"
#include "render/qesystem.h"
#include "sound/MusyXEmuVSync.h"

s32 gs_retraces_per_frame;
u32 gs_frame_start_retrace = 0xffffffff;
u32 gs_frame_start_tick;
u8 gs_draw_done;

namespace {

// One second of the timer, and one tick.
constexpr u64 DRAW_WAIT_WARNING = 0x8ca0001;

u8* frame_start_write;
u32 packet_bytes_used;

void frame_state_defaults() {
    gx->vtx_attr_mask = 0;
    prim_vtx_fmt_defaults();
}

} // namespace

void GsDisplayInit() {
    GsSetDrawDoneCallback(GsDrawDoneSet);
    gs_draw_done = 0;
    GsWaitPathsIdle();
    gs_frame_start_retrace = 0xffffffff;
    gs_retraces_per_frame = 2;
    frame_state_defaults();
    GXSetZMode(1, 3, 1);
    GsSetAlphaCompare(7, 0);
    packet_bytes_used = 0;
}

void GsDrawSyncBegin() {
    gs_draw_done = 0;
    gs_packet_buf* current = gs_packet_current;
    if (qesystem_flags & QESYSTEM_DOUBLE_FIFO) {
        // The frame drawn in frame n goes to the GS at the start of frame n + 1.
        GsFlushDCache();
        gs_packet_buf* other = current == gs_display_record->packet[0]
                                   ? gs_display_record->packet[1]
                                   : gs_display_record->packet[0];
        GsPacketBegin(other);
        GsPacketKick(current);
    } else {
        // With one buffer it is sent before it is opened again.
        GsPacketKick(current);
        GsPacketBegin(current);
    }
    // Taken once the new packet is open and before the state writes below, so those count towards
    // the bytes used.
    frame_start_write = gs_pkt_ptr();
    GXSetZMode(1, 3, 1);
    GsSetAlphaCompare(7, 0);
    GXCopyDisp(gs_display_record->displayed, 1);
    frame_state_defaults();
    gs_frame_start_retrace = gx->retrace_count;
    gs_frame_start_tick = u32(OSGetTick());
}

void GsDrawSyncWait() {
    const u64 t0 = OSGetTime();
    // The body sets the flag itself, so it runs at most once; if the callback has already set it,
    // the wait is skipped.
    while (!gs_draw_done) {
        GsWaitPathsIdle();
        gs_draw_done = 1;
    }
    ee_retrace_poll();
    if (OSGetTime() - t0 >= DRAW_WAIT_WARNING) OSReport("\t[warning]\tGP WAIT Timeout...\n");
    const u8* write = gs_pkt_ptr();
    packet_bytes_used = u32(write - frame_start_write);
    // A write pointer below the start means the buffer wrapped. Starting at offset 0xF00 of 0x1000
    // and ending at 0x100 gives -0xE00, and adding the size makes 0x200.
    if (write < frame_start_write) packet_bytes_used += qesystem_fifo_size;
}

void wait_draw_done() {
    GsDrawSyncWait();
}

void GsVSyncWait() {
    ee_retrace_poll();
    // The subtraction is unsigned and holds across a wrap: with the start at 0xffffffff and a
    // count of 0 the difference is 1, so the first frame need not wait. Retraces per frame must be
    // at least 1, as 0 would turn the limit into 0xffffffff.
    while (gx->retrace_count - gs_frame_start_retrace < u32(gs_retraces_per_frame - 1))
        mxe_vsync_wait();
    GsSetDisplayRegs();
    GsFrameSwap();
    // The frame at the current index becomes the displayed one before the index flips between 0
    // and 1; the next GsDrawSyncBegin passes it to GXCopyDisp.
    gs_display_record->displayed = gs_display_record->frame[gs_display_record->index];
    gs_display_record->index ^= 1;
    ++gs_display_record->frame_counter;
}

u32 GsGetPacketBytesUsed() {
    return packet_bytes_used;
}

u32 GsGetRetraceCount() {
    return gx->retrace_count;
}

void GsDrawDoneSet() {
    gs_draw_done = 1;
}

s32 GsVBlankHandler(s32 cause) {
    (void)cause;
    // The callback gets the count before it is raised, so the first retrace reports 0.
    if (gx->retrace_callback) gx->retrace_callback(gx->retrace_count);
    ++gx->retrace_count;
    gs_overlay_vblank();
    VSyncStampTimer();
    if (mxe_vsync_running) mxeVSyncCallback();
    return 0;
}

void GsInstallVBlankHandler() {
    ee_retrace_add_handler(GsVBlankHandler);
}

void mtx_load_current() {
    GXLoadPosMtxImm(&mtx_a, 0);
    GXLoadNrmMtxImm(&mtx_a, 0);
}
