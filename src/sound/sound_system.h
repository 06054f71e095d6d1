// The sound system's start-up and per-frame services.
#pragma once
#include "platform/types.h"
#include "sound/MusyXEmu.h"

void emxSetupIop();
void emxInit(void* handle_pool);
void sound_init();
void sound_se_volume_refresh();
void soft_stream_frame();
void sound_frame_stub();
