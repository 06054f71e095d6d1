/*
 * Storage for the practice course, starting at floor 1 with no level bits.
 */
#include "world/course_record.h"

screen_course_record screen_course = {1, 0};
