// Until the audio middleware runs its own threads, its vertical-sync work is
// nothing and its wait is the console's plain retrace wait.
#include "sound/MusyXEmuVSync.h"

#include "platform/ee/ee_retrace.h"

u8 mxe_vsync_running;

s32 mxeVSyncCallback() {
    return 0;
}

void mxe_vsync_wait() {
    ee_retrace_wait();
}

s32 mxeReadField() {
    mxe_vsync_wait();
    return s32(ee_retrace_count() & 1);
}
