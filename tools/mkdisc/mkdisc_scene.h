// The cut scenes of the demo disc: the "scnplay" pack with the scene files
// of the first story chapter, the closes of the second and third worlds and
// the first ending, and the movies under them, each as long as its playback
// needs.
#pragma once
#include "mkdisc/mkdisc.h"

void mkdisc_add_scene_content(mkdisc_desc* desc);

// The length of the demo's story and ending scenes, in 60-Hz ticks: 125
// ticks at 50 Hz.
constexpr u16 MKDISC_SCENE_DEMO_LENGTH = 150;

// 50-Hz ticks an author playback of the row runs over the given scene file
// (its step waits and scene clocks), as the author mode counts them.
u32 mkdisc_author_playback_ticks(s32 author_scene, const std::vector<u16>& scene_lengths_60hz);
