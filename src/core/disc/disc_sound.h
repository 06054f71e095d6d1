// The sound code rides on the disc layer's waits and reads: it steps its
// server while a synchronous read waits (music keeps playing), sends the
// requests it queued after each read request (the I/O processor sees them in
// order with the read), and reads the stream scripts once the packs are
// mounted. The sound code sits above the disc layer, so the game's top hands
// these in at start-up; an empty one is skipped.
#pragma once
#include "platform/types.h"

struct disc_sound_client {
    void (*server_step)();
    void (*flush_requests)();
    void (*load_stream_scripts)(void* buffer, s32 size);
};
extern disc_sound_client disc_sound;
