/*
 * Passes front-end sound calls on to hooks, each tested for null first. Label and music calls
 * update fe_sound_last before the hook runs, so the record is the same with or without a client.
 */
#include "frontend/fe_sound.h"

fe_sound_hooks fe_sound_clients;
fe_sound_record fe_sound_last;

void fe_sound_request(s32 label, s32 volume_offset) {
    fe_sound_last.label = label;
    fe_sound_last.volume_offset = volume_offset;
    ++fe_sound_last.requests;
    if (fe_sound_clients.request) fe_sound_clients.request(label, volume_offset);
}

void fe_sound_now(s32 label, s32 volume_offset) {
    fe_sound_last.label = label;
    fe_sound_last.volume_offset = volume_offset;
    ++fe_sound_last.requests;
    if (fe_sound_clients.request_now) fe_sound_clients.request_now(label, volume_offset);
}

void fe_music(s32 row, s32 command, s32 frames) {
    // Only a play changes music_row: play row 5, then fade, and the record holds row 5 with
    // command 2.
    if (command == FE_MUSIC_PLAY) fe_sound_last.music_row = row;
    fe_sound_last.music_command = command;
    if (fe_sound_clients.music) fe_sound_clients.music(row, command, frames);
}

void fe_streams_stop() {
    if (fe_sound_clients.stop_streams) fe_sound_clients.stop_streams();
}

void fe_stop_all_effects() {
    if (fe_sound_clients.stop_effects) fe_sound_clients.stop_effects();
}
