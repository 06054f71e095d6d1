// The sound system's start-up and per-frame services.
#pragma once
#include "platform/types.h"
#include "sound/MusyXEmu.h"
#include "sound/emx_client.h"

void sound_init();
void sound_se_volume_refresh();
void soft_stream_frame();
void sound_frame_stub();
