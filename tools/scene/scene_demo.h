// The demo disc's cut scenes: two apes with their camera, motions, a look
// target, an accessory and a ball on a link, a prop, dialog lines and
// effect objects, over stage 0.
#pragma once
#include "gma/gma_writer.h"
#include "scene/scene_writer.h"

// "scndat_SCENE1A.bin" (two scenes), "scndat_SCENE1B.bin" and
// "scndat_ENDING1.bin" (one each); kind is the scene kind of every entry.
std::vector<scene_desc> scene_demo_scenes(u32 kind, u32 count, u16 length);
std::vector<u8> scene_demo_file(u32 kind, u32 count, u16 length);

// "scndat_SCENE2.bin"'s one scene: the core of stage 0 (centre
// (0, SCENE_DEMO_CORE_Y, 0)) breaking up before a camera 16 in front of it,
// and a gun's beam and light at SCENE_DEMO_BEAM_AT fading in.
constexpr f32 SCENE_DEMO_CORE_Y = 101.5f;
constexpr f32 SCENE_DEMO_BEAM_AT[3] = {-4.0f, 99.5f, 6.0f};
scene_desc scene_demo_core_scene(u32 kind, u16 length);

// A scene of objects of nodes nodes each, every channel keyed every
// key_step ticks over length (benchmarks and fuzz seeds).
scene_desc scene_dense(u32 objects, u32 nodes, u16 length, u16 key_step);

// Stage 0's models for the cut-scene effects ("st000.gma"): the pieces a
// hull breaks into, two frame bars, the muzzle lights, the gun and its
// beam, the storm's smoke, a flare on a pod and the core's 26 pieces,
// "CORE_BROKEN_A" to "CORE_BROKEN_Z": plates on a sphere of radius 4.5
// about (0, 101.5, 0) toward the cube's 26 directions, x, y, z each from
// -1 to 1 in that order. The stage names none of them itself.
std::vector<gma_model> scene_demo_stage_models();
