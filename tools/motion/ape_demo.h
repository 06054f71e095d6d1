// The demo disc's character animation files, all our own: one body
// joint tree and clip set that every kind shares, face, hand and tail trees
// and clips, and each kind's common motion list (motions 0-8).
#pragma once
#include "ball/ape.h"
#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

// The kinds, named and coded as the ape registry's kind table says.
constexpr u32 APE_DEMO_KINDS = APE_KINDS;
// The body joint tree's size: every number the game's code names is in it.
constexpr u32 APE_DEMO_BODY_JOINTS = 25;

// {file name inside the "ape" directory, bytes}: "skel.ska", every kind's
// "%s_face.skl", "%s_handr.skl", "%s_handl.skl", "%s_face.mta",
// "%s_hand.mta", "%s_main.mta", "%s_common.mal" and "%s_main.mal",
// "madh_tail.skl", and the tail clips "madh_tail.mta" and "madnkd_tail.mta".
std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_motion_files();

// A kind's line-up list ("%s_commend.mal"): motion 0 with nine nodes, 0 the
// winner waiting, 1 the winner's cheer, 2 its close, 3-8 two poses for each
// of ranks 1 to 3.
std::vector<u8> ape_demo_commend_list(u32 kind);

// Every kind's model sets "%s_sh.gma", "%s_sm.gma" and "%s_sl.gma" (the low
// levels share one), holding the parts the ape part rows name.
std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_model_files();
// One kind's model set at a level of detail (0-3), in the kind's colour.
std::vector<u8> ape_demo_model_set(u32 kind, u32 lod);

// The texture number of a body's own picture, which a spectator's place in
// the stage swaps for a picture of the kind's "%s_rep.tpl".
constexpr u8 APE_DEMO_BODY_TEXTURE = 5;
constexpr u16 APE_DEMO_BODY_PICTURE_SIDE = 64;
// Whether the body of that kind and level wears a shirt box over its chest,
// drawn with the body texture: kind 0's low levels (the "sl" set), the
// spectators'.
bool ape_demo_body_textured(u32 kind, u32 lod);
// {file name inside the "ape" directory, bytes}: the texture set the shirt
// boxes draw with ("kolo_sl.tpl": the body picture, one clear 4-bit 64 x 64
// picture, so that a body without a replacement looks as it always did; the
// boot also keeps it resident for the character select) and kind 0's
// replacement body pictures ("kolo_rep.tpl": three opaque shirts of the
// body picture's size and format).
std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_texture_files();
