// The sound subsystem fills these in; until it does there are no sound groups,
// no effect buffer and no sound cue, so there is nothing to load, release or
// start.
#include "sound/sound.h"

void SoundEffectInit() {}
void sound_event_main() {}
void sound_event_dest(s32) {}

void sound_group_load(s32) {}
void sound_group_pop() {}
void sound_group_pop_temp() {}
void sound_effect_flag_clear() {}
