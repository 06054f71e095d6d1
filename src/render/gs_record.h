// Recorded packets: the model display records the packet output of a draw
// into a buffer of its own once and replays it later as a DMA subroutine.
#pragma once
#include "platform/types.h"

// Everything appended from now on lands in buffer (size bytes, in console
// memory); a recording that outgrows it stops the program.
void GsPacketRecordBegin(void* buffer, u32 size);
// Closes the recording with a DMA ret tag and returns to the frame's packet;
// returns the bytes recorded, ret tag included.
u32 GsPacketRecordEnd();
// Flushes the dirty state and calls the recorded packet from the frame's
// packet; the primitive sign goes out again after it.
void GsCallRecordedPacket(const void* packet);
