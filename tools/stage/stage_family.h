// The family of generated floors. Every stage id that the three courses,
// their extra runs, the master run (scripts 0-6, which the Ultimate course
// plays too), the story's worlds and the selection menu's stage list name,
// and that no hand-made floor serves, is built from a short run of segments (plates, ramps, bridges,
// ferries, sliding floors, bends, side goals) drawn by a generator seeded by
// the id. The level of the course naming it makes the run longer, the
// floor narrower and the moving parts quicker. Generated at disc build, so
// the disc maker stores no floor of them.
#pragma once
#include "stage/stage_course.h"

#include <string>
#include <vector>

// 0 the Beginner course, 1 Advanced (and Beginner's extra run), 2 Expert
// (and Advanced's extra run), 3 Expert's extra run, 4 the master run.
inline constexpr s32 STAGE_FAMILY_LEVELS = 5;

struct stage_family_ref {
    s32 id = 0;
    s32 level = 0;
    u8 goal_kinds = 1; // bit k: a rule of the floor's script asks for a goal of kind k
};

// The stage ids the course scripts 0-6, the story's worlds and the
// selection menu's stage list name, in id order, read from the game's own
// tables.
std::vector<s32> stage_family_named_ids();

// Every family floor (the named ids no hand-made floor serves), in id
// order. The level of an id is the hardest course naming it, so that a
// floor two courses share keeps the harder one's challenge (the master run
// plays twenty of Advanced's floors); the story's worlds count as Beginner
// up to the fourth, Advanced up to the seventh, then Expert.
std::vector<stage_family_ref> stage_family_floors();

// The family floor of that id; false when the id is none.
bool stage_family_find(s32 id, stage_family_ref* out);

// The floor built; its English name in name.
stage_course_floor stage_family_make(const stage_family_ref& ref);

// The floor's name in language 0-5 (usa, ger, fra, spa, ita, jpn), in the
// game's text encoding.
std::string stage_family_name(const stage_family_ref& ref, int language);
