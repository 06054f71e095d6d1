#include "sound/sound_system.h"

#include "core/disc/MusyXEmuFile.h"
#include "core/util/Utility.h"
#include "sound/sound_group.h"

// Loads take the current heap unless a resident group asks for the system's.
void sound_init() {
    sound_group_reset();
    mxeSetMemHooks(UtilAllocCurHeap, UtilFree);
}

// Nothing further to do until the subsystem is built; boot and the main loop
// already call it in its place.
void sound_se_volume_refresh() {}
void soft_stream_frame() {}
void sound_frame_stub() {}
