// The sound service's own reporter: prints nothing (the game goes on or the
// request fails as its caller decides); the last report is kept for the
// debug pages and tests.
#pragma once
#include "platform/types.h"

enum : s32 { SOUND_REPORT_ERROR = 0, SOUND_REPORT_WARNING = 1 };

struct sound_report_record {
    s32 kind;
    char where[32];
    char message[128];
    u32 count; // reports since start-up
};
extern sound_report_record sound_report_last;

void sound_report(s32 kind, const char* where, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
