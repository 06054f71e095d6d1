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
