// The demo disc's character animation files, all our own: one small body
// joint tree and clip set that every kind shares, face, hand and tail trees
// and clips, and each kind's common motion list (motions 0-8).
#pragma once
#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

constexpr u32 APE_DEMO_KINDS = 17;
// Kind names as the character files are named, and each kind's clip code.
extern const char* const ape_demo_kind_names[APE_DEMO_KINDS];
extern const char* const ape_demo_kind_codes[APE_DEMO_KINDS];

// {file name inside the "ape" directory, bytes}: "skel.ska", every kind's
// "%s_face.skl", "%s_handr.skl", "%s_handl.skl", "%s_face.mta",
// "%s_hand.mta", "%s_main.mta" and "%s_common.mal", "madh_tail.skl", and the
// tail clips "madh_tail.mta" and "madnkd_tail.mta".
std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_motion_files();
