// The part models an ape is drawn from: for each kind and level of detail a
// row of part entries, each naming a model of the kind's model set, the body
// joint it hangs on and, for a skinned part, the joints of its source pose.
#pragma once
#include "ball/ape.h"

// Part kinds.
enum : u8 {
    APE_PART_BODY = 0,
    APE_PART_FACE = 1,
    APE_PART_HAIR = 2,
    APE_PART_EYE = 3,
    APE_PART_EAR_L = 4,
    APE_PART_EAR_R = 5,
    APE_PART_HAND_L = 6,
    APE_PART_HAND_R = 7,
    APE_PART_TAIL = 8,
    APE_PART_PLAIN = 24, // plain props
};

// Part flags.
enum : u16 {
    APE_PART_BLEND = 0x1,     // drawn with blend mode (1, 3, 0)
    APE_PART_SORTED = 0x2,    // translucent: depth-sorted with a bias
    APE_PART_BIAS_SHIFT = 12, // bits 12-15: the bias step
};

struct ape_part_entry {
    u8 kind;
    u8 zero0;
    u16 flags;
    u16 joint; // of the body pose; 0 the ape's root
    u16 zero1;
    const char* name;
    const s8* skin; // joint numbers ending with -1; null for a rigid part
    f32 rot[3];     // degrees
    f32 offset[3];
};

struct ape_part_row {
    const ape_part_entry* entries;
    u32 count;
};

extern const ape_part_row ape_part_rows[APE_KINDS][APE_LODS];
