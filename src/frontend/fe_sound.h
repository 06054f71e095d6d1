// The front end's sound requests: numbered sound labels, music rows and
// fades. They go through hooks that the sound subsystem fills; until it does
// they are only remembered (the last of each), which is what tests read.
#pragma once
#include "platform/types.h"

enum : s32 {
    FE_MUSIC_PLAY = 0,
    FE_MUSIC_FADE = 2,
};

struct fe_sound_hooks {
    void (*request)(s32 label, s32 volume_offset) = nullptr;     // queued for the sound cue
    void (*request_now)(s32 label, s32 volume_offset) = nullptr; // started at once
    void (*music)(s32 row, s32 command, s32 frames) = nullptr;
    void (*stop_streams)() = nullptr; // every streamed effect and music stream
    void (*stop_effects)() = nullptr; // every sound effect
};
extern fe_sound_hooks fe_sound_clients;

struct fe_sound_record {
    s32 label = -1;
    s32 volume_offset = 0;
    s32 music_row = -1;
    s32 music_command = -1;
    s32 requests = 0;
};
extern fe_sound_record fe_sound_last;

void fe_sound_request(s32 label, s32 volume_offset = 0);
// Started at once, past the sound cue: for screens that run while the SOUND
// event is stopped (the title, its start sequence and card questions).
void fe_sound_now(s32 label, s32 volume_offset = 0);
void fe_music(s32 row, s32 command, s32 frames = 0);
void fe_streams_stop();
void fe_stop_all_effects();
