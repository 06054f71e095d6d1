// The sound services other subsystems call.
#pragma once
#include "platform/types.h"

// The SOUND event: starts the sounds queued by the sound cue.
void SoundEffectInit();
void sound_event_main();
void sound_event_dest(s32 reason);

struct sound_cue_entry;
// Starts one cue entry now (also for requests that bypass the cue).
void sound_cue_start(sound_cue_entry* entry);
// The factor by which a voice of row is quieter while other slots play the
// same row: 1 - 0.5 (n / 8)(mean / 127) over the n others.
f32 sound_ducking(s32 slot, s32 row);
// mxeStartSe, answering -1 while no bank is pushed.
s32 sound_start_effect(s32 effect, s32 volume, s32 pan, void* params);

// The effect volume the options chose (0-100) and the value last applied.
extern s8 se_volume_setting;
extern s8 se_volume_applied;
// Set once the main heap had room for the effect buffer at a SOUND start.
extern u8 sound_effect_ready;

// Loads sound group n (script, samples, banks) into the current heap and
// pushes it on the group stack.
void sound_group_load(s32 group);
// Unloads the top group while the stack holds only the resident groups (1-4).
void sound_group_pop();
// Unloads the top temporary group (stack holding 5 or more).
void sound_group_pop_temp();
// Clears the effect-buffer-allocated flag so that the next SOUND start looks
// at the main heap again; called before every heap-layout change.
void sound_effect_flag_clear();
// The resident groups live in heap region A: a heap layout that takes region A
// unloads them (and the temporary groups above them) first; one that gives it
// back reloads them into the current heap.
void sound_resident_groups_unload();
void sound_resident_groups_reload();

// The sound server step (MusyX emulation, MusyXEmu.h): every tick, and in
// every synchronous disc wait.
void mxeUpdate();
// Sends the sound-effect requests queued since the last call to the I/O
// processor: once per displayed frame, and after every disc read request.
void emxFlushRequests();
// Reads the stream scripts of the two stream packs ("sndstm", "sndstmse")
// into their loop-flag tables (DVDEmuStreamTable) with the stream-script
// manager; buffer is the boot's work buffer of size bytes.
void stream_scripts_load(void* buffer, s32 size);

// Pauses every music stream, and resumes the ones that pause stopped
// (MusyXEmuStream.cpp).
void mxePauseAllStreams();
void mxeResumeAllStreams();
