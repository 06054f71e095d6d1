// The sound system's share of the retrace: the audio middleware's
// vertical-sync service (the mix of the retrace) and its wait.
#include "sound/MusyXEmuVSync.h"

#include "platform/ee/ee_retrace.h"
#include "platform/sound/adxt/adxt.h"
#include "sound/MusyXEmu.h"

u8 mxe_vsync_running;
s32 mxe_field;

s32 mxeVSyncCallback() {
    if (mxe_state && mxe_state->user_vsync) mxe_state->user_vsync();
    ADXM_ExecVint(0);
    return 0;
}

void mxe_vsync_wait() {
    if (mxe_state)
        ADXM_WaitVsync();
    else
        ee_retrace_wait();
}

// The field shown is the parity of the retrace count: the first retrace
// shows field 0.
s32 mxeReadField() {
    mxe_vsync_wait();
    mxe_field = s32(ee_retrace_count() & 1);
    return mxe_field;
}
