// The auxiliary audio memory as the game sees it: a 256 KB block of main
// memory taken from the arena. An ARAM address is an ordinary main-memory
// address, so a transfer either way is a copy that completes at once.
#pragma once
#include "platform/types.h"

constexpr u32 ARAM_EMU_SIZE = 0x40000;

typedef void (*ARQCallback)(u32 request);

// Takes the block from the bottom of the arena; panics when it does not fit.
void AramEmuInit();
// The block's address (0 before AramEmuInit).
u32 AramEmuGetBase();
// Copies length bytes from source to dest, then calls callback(0). request,
// owner, type and priority only matter to a real transfer queue.
void AramEmuTransfer(void* request, u32 owner, u32 type, u32 priority, u32 source, u32 dest,
                     u32 length, ARQCallback callback);
