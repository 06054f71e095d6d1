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

// The effect scenes played after the core's breakup in "scndat_SCENE2.bin":
// the two characters walking toward each other, cheering, before a still
// camera, a pod between them and a ship above (props, which the player does
// not draw: the pod shows while its flare shines, the ship by its shadow),
// first with no effect, then once with each of the effect types below (the
// effect object bound by link id: 1 the first character, 2 the second, 3
// the pod, 4 the ship), and last the effect-free scene again before the
// close camera. Every scene is length ticks long and keys the same cast, so
// a frame of one shows what its effect adds to the same frame of the
// effect-free scene before the same camera.
struct scene_demo_fx_row {
    u16 type;
    u16 link;
    const char* name;
    // The scene's kind when it is not the author's: the hand sparks fly in
    // the motions of the sixth scene set only.
    s16 kind = -1;
    // Before the close camera on the first character's feet, where the
    // small floor glow shows.
    bool close = false;
};
constexpr s16 SCENE_DEMO_SPARK_KIND = 6;
constexpr scene_demo_fx_row SCENE_DEMO_FX_ROWS[] = {
    {4, 4, "EFFECT_SHIP_SHADOW"},   {6, 0, "EFFECT_STORM_WIND"},
    {1, 1, "EFFECT_BODY_GLOW", -1, true}, {48, 2, "EFFECT_BODY_GLOW_BRIGHT"},
    {15, 1, "EFFECT_DUST"},         {50, 2, "EFFECT_DUST_FINE"},
    {16, 1, "EFFECT_HAND_TRAIL"},   {19, 2, "EFFECT_FOOT_TRAILS"},
    {25, 1, "EFFECT_HAND_SPARKS", SCENE_DEMO_SPARK_KIND}, {47, 3, "EFFECT_LENS_FLARE"},
    {39, 0, "EFFECT_SCREEN_FALL"},  {41, 0, "EFFECT_SCREEN_SWIRL"},
    {42, 0, "EFFECT_SCREEN_SHAKE"}, {49, 0, "EFFECT_SCREEN_JOLT"},
};
// The close camera: its eye and the point it looks at, over the first
// character's path halfway through the scene.
constexpr f32 SCENE_DEMO_FX_CLOSE_EYE[3] = {-0.9f, 0.45f, 0.9f};
constexpr f32 SCENE_DEMO_FX_CLOSE_AT[3] = {-0.9f, 0.05f, 0.0f};
// The pod the lens flare shines from and the ship whose shadow falls. Both
// take their light's place from their object's matrix, which a prop keeps
// at the origin: the flare shines from just under the pod, the shadow lies
// about the origin.
constexpr f32 SCENE_DEMO_FX_POD_AT[3] = {0.0f, 0.4f, 0.0f};
constexpr f32 SCENE_DEMO_FX_SHIP_AT[3] = {0.0f, 2.2f, -0.5f};
// The effect-free scene, one scene for each row, then the effect-free
// scene before the close camera.
std::vector<scene_desc> scene_demo_fx_scenes(u32 kind, u16 length);

// The recipe scenes played after the close camera in "scndat_SCENE2.bin":
// the effect-free scene's cast, camera, pod and ship again, with effects of
// the default recipes. A prop's matrix stays at the origin (props are not
// drawn), so what a recipe makes at its object's place lies on the floor
// between the characters, while what it makes as a copy of its object
// (types 9, 11, 22, 31) shows where the object's node is. The large ones (a
// glow, a tumbling piece and a hull's sparks, each several units across)
// have a scene each, bound to the pod; the others share a scene, one at the
// origin, sized by the scale of its prop, the others at a spot above the
// characters or on a character. Every scene is as long as the effect scenes
// and starts both characters' cheer afresh, so a frame of it shows what its
// effects add to the effect-free scene's.
struct scene_demo_recipe_fx {
    u16 type;
    // 1, 2 the characters, 3 the pod, 5 the origin, 6 and 7 the spots, 8 and
    // 9 the anchors
    u16 link;
    const char* name;
};
struct scene_demo_recipe_scene {
    scene_demo_recipe_fx fx[4];
    f32 scale = 1.0f; // of the props at the origin and the spots
};
// The spots above the characters (links 6 and 7): middle and right.
constexpr f32 SCENE_DEMO_RECIPE_SPOTS[2][3] = {{0.0f, 1.6f, 0.0f}, {1.5f, 1.5f, 0.0f}};
// Two anchors, accessories that belong to no character: unlike a prop they
// keep their place, so what a recipe makes at its object's place plays
// there. The first stands far off to the right, where the smoke column
// (300 units over an anchor of scale 1, its puffs growing to some 90 units
// as they rise) shows as a plume on the horizon above the second character;
// the second hangs above the first character at the given scale, where the
// muzzle flashes play.
constexpr f32 SCENE_DEMO_RECIPE_FAR[3] = {650.0f, 0.0f, -2000.0f};
constexpr f32 SCENE_DEMO_RECIPE_LEFT[3] = {-1.5f, 1.5f, 0.0f};
constexpr f32 SCENE_DEMO_RECIPE_LEFT_SCALE = 0.05f;
constexpr scene_demo_recipe_scene SCENE_DEMO_RECIPE_SCENES[] = {
    {{{9, 3, "EFFECT_GLOW_SPIN"}}},
    {{{11, 3, "EFFECT_TUMBLE"}}},
    {{{13, 3, "EFFECT_SPARKS"}}},
    {{{12, 5, "EFFECT_FLASH_PIECES"},
      {22, 6, "EFFECT_SPIN_RING"},
      {31, 7, "EFFECT_FLARE"},
      {28, 2, "EFFECT_GLITTER"}},
     0.1f},
    {{{32, 5, "EFFECT_POP"},
      {30, 1, "EFFECT_EMBERS"},
      {45, 9, "EFFECT_GUN_FLASH_BIG"},
      {44, 8, "EFFECT_SMOKE_COLUMN"}},
     0.1f},
    {{{34, 5, "EFFECT_POP_B"}, {37, 2, "EFFECT_TWIN_SPIN"}, {46, 9, "EFFECT_GUN_FLASH"}}, 0.1f},
    // The last one also names a type that does nothing (7): it shows no
    // more than the scene without it.
    {{{29, 5, "EFFECT_EXPLOSION"}, {40, 2, "EFFECT_IMPACT"}, {7, 5, "EFFECT_STILL"}}, 0.01f},
};
std::vector<scene_desc> scene_demo_recipe_scenes(u32 kind, u16 length);

// "scndat_SCENE3.bin"'s one scene, the close of the story's third world:
// the whale (cast "WHALE") walks in from the left toward the first
// character, who cheers it on and turns its head after it; the whale
// carries joint dust on its four dust joints (link 1); no spout, whose
// point stands where a whale of the real size has its blowhole, far over
// our small whale's head. A still camera looks at the middle of its way,
// and a caption ("scn3") runs over the scene.
constexpr f32 SCENE_DEMO_WHALE_FROM_X = -2.4f;
constexpr f32 SCENE_DEMO_WHALE_TO_X = 0.2f;
constexpr f32 SCENE_DEMO_WHALE_Z = -0.4f;
constexpr f32 SCENE_DEMO_WHALE_EYE[3] = {0.0f, 1.4f, 5.0f};
constexpr f32 SCENE_DEMO_WHALE_AT[3] = {-0.4f, 0.6f, 0.0f};
scene_desc scene_demo_whale_scene(u32 kind, u16 length);

// A scene of objects of nodes nodes each, every channel keyed every
// key_step ticks over length (benchmarks and fuzz seeds).
scene_desc scene_dense(u32 objects, u32 nodes, u16 length, u16 key_step);

// Stage 0's models for the cut-scene effects ("st000.gma"): the pieces a
// hull breaks into, two frame bars, the muzzle lights, the gun and its
// beam, the storm's smoke, a flare on a pod, a ship's hull and its shadow
// and the core's
// 26 pieces, "CORE_BROKEN_A" to "CORE_BROKEN_Z": plates on a sphere of radius 4.5
// about (0, 101.5, 0) toward the cube's 26 directions, x, y, z each from
// -1 to 1 in that order. The stage names none of them itself.
std::vector<gma_model> scene_demo_stage_models();
// Stage 0's pictures ("st000.tpl"): the ship's soft round shadow, which
// "NODISP_SHIPSHADOW" names.
std::vector<u8> scene_demo_stage_textures();
