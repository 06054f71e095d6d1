// The music commands game code uses instead of driving the ports: play,
// release, fades and the overall music scale (`bgm_ctrl`, declared with its
// command numbers in sound_request.h), the cross-fade, the jingles bound to
// sound labels and the stereo/mono switch.
#pragma once
#include "platform/types.h"
#include "sound/sound_request.h"

// Prepares row at volume 0 and fades it in to volume over in_ticks once it
// starts; every other music but the jingles fades to out_target over
// out_ticks. The new port, or -1.
s16 bgm_crossfade(s32 row, u32 in_ticks, u32 out_ticks, s8 volume, s8 out_target);
s16 bgm_crossfade_alias(s32 row, u32 in_ticks, u32 out_ticks, s8 volume, s8 out_target);
// The jingle bound to the sound label in bits 0-10 of word; other labels
// do nothing.
void sound_jingle_play(u32 word);
// 0 mono, 1 stereo, -1 the stored mode.
void sound_output_mode_set(s32 mode);
// The row a music command acts on: r modulo 157, stepped back over rows
// that pass their commands to the row before.
s32 bgm_command_row(u32 r);
// Whether the disc holds the file of music row (0-156): a row without one
// plays nothing.
bool bgm_row_has_file(s32 row);
