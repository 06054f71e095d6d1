// Draw synchronisation and frame pacing. The main loop brackets every
// displayed frame with GsDrawSyncBegin (open the frame's packet, send the
// previous one), GsDrawSyncWait (the GS has drawn) and GsVSyncWait (wait for
// the retrace, then show the frame). A frame lasts at least one field; with
// the field read of the swap it takes two, 25 frames a second.
#pragma once
#include "platform/types.h"

// Retraces per frame (2): the wait ends once the count has risen by one less.
extern s32 gs_retraces_per_frame;
extern u32 gs_frame_start_retrace; // 0xffffffff before the first frame
extern u32 gs_frame_start_tick;
extern u8 gs_draw_done;

// Registers the draw-done callback, waits for the GS, sets the pacing words,
// the default vertex formats, depth mode and alpha test.
void GsDisplayInit();
void GsDrawSyncBegin();
// Waits until the frame is drawn; a wait of a second or more is reported.
void GsDrawSyncWait();
// The game's name for it: wait until the GS has drawn what was sent.
void wait_draw_done();
void GsVSyncWait();

// Packet bytes the last frame used (the debug frame display shows them).
u32 GsGetPacketBytesUsed();
u32 GsGetRetraceCount();
// The draw-done callback: marks the frame drawn.
void GsDrawDoneSet();

// The vertical-blank handler (interrupt cause 2): the per-retrace callback,
// the retrace count, the indicator overlay, the timer stamp and the audio
// middleware's vertical-sync service.
s32 GsVBlankHandler(s32 cause);
// Hooks the handler to the retrace.
void GsInstallVBlankHandler();

// Loads matrix A of the matrix library as position and normal matrix 0.
void mtx_load_current();
