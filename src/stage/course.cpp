// The stage subsystem fills these in; until then no floor follows another.
#include "stage/course.h"

void course_init() {}
void course_main() {}

void course_played_clear() {}
