// The sound subsystem fills these in; until it does there are no sound groups
// and no effect buffer, so there is nothing to load or release.
#include "sound/sound.h"

void sound_group_load(s32) {}
void sound_group_pop() {}
void sound_group_pop_temp() {}
void sound_effect_flag_clear() {}
