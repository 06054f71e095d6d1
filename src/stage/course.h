// Courses: the COURSE event runs the course script of the current floor.
#pragma once

void course_init();
void course_main();
void course_played_clear();
