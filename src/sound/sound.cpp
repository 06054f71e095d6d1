// The sound subsystem fills these in; until it does there are no sound groups,
// no effect buffer, no sound cue, no players to serve, no effect requests to
// send and no stream-script manager, so there is nothing to load, release,
// start, serve or read.
#include "sound/sound.h"

void SoundEffectInit() {}
void sound_event_main() {}
void sound_event_dest(s32) {}

void sound_group_load(s32) {}
void sound_group_pop() {}
void sound_group_pop_temp() {}
void sound_effect_flag_clear() {}
void mxeUpdate() {}
void emxFlushRequests() {}
void stream_scripts_load(void*, s32) {}

void mxePauseAllStreams() {}
