// The sound subsystem fills these in; until it does there is no effect
// buffer, no sound cue and no players to serve, so there is nothing to
// release, start or serve.
#include "sound/sound.h"

#include "sound/sound_group.h"

void SoundEffectInit() {}
void sound_event_main() {}
void sound_event_dest(s32) {}

void sound_effect_flag_clear() {}

namespace {
constexpr s32 resident_sound_groups[] = {1, 15, 21, 26};
} // namespace

// Every temporary group (four fit above the resident ones) goes first: a
// temporary group's samples lie in the heaps the layout change rebuilds.
void sound_resident_groups_unload() {
    for (int i = 0; i < SOUND_GROUP_STACK - SOUND_GROUP_RESIDENT; ++i) sound_group_pop_temp();
    for (int i = 0; i < SOUND_GROUP_RESIDENT; ++i) sound_group_pop();
}

void sound_resident_groups_reload() {
    for (s32 group : resident_sound_groups) sound_group_load(group);
}
