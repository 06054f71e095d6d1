// The course being played, as the practice menu writes it and the floor
// screens and the replay recorder read it.
#pragma once
#include "platform/types.h"

// The course as practice shows it (the practice menu writes it): its floor
// number and its level bits.
enum : u32 {
    SCREEN_COURSE_EXTRA = 0x1,
    SCREEN_COURSE_MASTER = 0x2,
    SCREEN_COURSE_MASTER_EXTRA = 0x4,
    SCREEN_COURSE_ULTIMATE = 0x8,
};
struct screen_course_record {
    s32 floor;
    u32 flags;
};
extern screen_course_record screen_course;
