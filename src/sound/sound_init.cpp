// The sound set-up at the start of every main-loop run: the emulation's
// memory hooks, the stream slots bound to the emulation's streams, every
// port free and the effect master worked out again, the volumes at full, the
// group stack emptied (loads take the current heap unless a resident group
// asks for the system's) and no voice remembered.
#include "core/disc/MusyXEmuFile.h"
#include "core/util/Utility.h"
#include "sound/bgm_ctrl.h"
#include "sound/soft_stream.h"
#include "sound/sound.h"
#include "sound/sound_group.h"
#include "sound/sound_ics.h"
#include "sound/sound_request.h"
#include "sound/sound_system.h"
#include "sound/stream_slot.h"

void sound_init() {
    mxeSetMemHooks(UtilAllocCurHeap, UtilFree);
    mxeReturnZero();
    stream_slot_init();
    soft_stream_reset();
    se_master_update();
    se_volume_setting = 100;
    se_volume_applied = 100;
    if (mxe_state) mxeSetSeVolume(127);
    se_master = se_master_prev = 1.0f;
    bgm_scale = bgm_scale_prev = 1.0f;
    sound_group_reset();
    sound_reverb_send = 0;
    sound_chorus_send = 0;
    if (mxe_state) {
        mxeSetMasterVolume(127, 0, 1, 1);
        mxeSetSeVolume(127 * se_volume_setting / 100);
    }
    for (auto& slot : sound_voice_table)
        for (sound_voice& v : slot)
            v = {-1, 0};
    sound_label_row = -1;
    sound_ics_reset();
    sound_output_mode_set(-1);
}
