// The sound system's share of the vertical retrace: the audio middleware's
// vertical-sync service, run by the vertical-blank handler, and its
// vertical-sync wait, through which the frame swap and the frame pacing wait
// for a retrace.
#pragma once
#include "platform/types.h"

// The field mxeReadField read last.
extern s32 mxe_field;

// Set while the audio middleware runs (from mxeInit on); the vertical-blank
// handler calls mxeVSyncCallback only then.
extern u8 mxe_vsync_running;

// The middleware's per-retrace service; returns 0.
s32 mxeVSyncCallback();
// Waits for the next vertical retrace (the middleware's vertical-sync wait).
void mxe_vsync_wait();
// Waits for the next retrace, then returns the field being shown (0 or 1).
s32 mxeReadField();
