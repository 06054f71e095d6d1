// The sound set-up at the start of every main-loop run: the group stack
// emptied (loads take the current heap unless a resident group asks for the
// system's), then the stream slots bound to the emulation's streams, every
// port free and the effect master worked out again.
#include "core/disc/MusyXEmuFile.h"
#include "core/util/Utility.h"
#include "sound/soft_stream.h"
#include "sound/sound_group.h"
#include "sound/sound_system.h"
#include "sound/stream_slot.h"

void sound_init() {
    sound_group_reset();
    mxeSetMemHooks(UtilAllocCurHeap, UtilFree);
    stream_slot_init();
    soft_stream_reset();
    se_master_update();
}
