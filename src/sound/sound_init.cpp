// The stream part of the sound set-up at the start of every main-loop run:
// the stream slots bound to the emulation's streams, every port free and the
// effect master worked out again.
#include "sound/soft_stream.h"
#include "sound/sound_system.h"
#include "sound/stream_slot.h"

void sound_init() {
    stream_slot_init();
    soft_stream_reset();
    se_master_update();
}
