// The ending's talk: two to four lines picked by the current player's
// character, the player count and the course, with numbers written in red
// through the sprite-font mark-up, shown two lines a page in message
// window 0 and turned by the player.
#pragma once
#include "platform/types.h"

struct ending_text_list;

// The values the codes %p %t %n %c %b %m stand for.
struct ending_text_facts {
    s32 p, t, n, c, b, m;
};
// m's table by course: nothing in the ending writes it.
extern s32 ending_text_course_words[3];
// The talk's points, which the module that runs the story owns: p the points
// this story earned, t the play points in all once they are added, n the
// points still needed for the next unlock, or -1 when nothing is left to
// unlock (the page that names n is then left out). Without it (the ending
// seen from the test mode's viewer) p and t are 0 and n 2500.
extern void (*ending_text_points_hook)(s32* p, s32* t, s32* n);

void ending_text_facts_get(ending_text_facts* out);
// The template (a null-ended list of lines) of the current player's
// character: slot [course] (2 for courses past 1) with two or more
// players, slot 4 with one; stored in *out too when out is not null.
const char* const* ending_text_pick(const ending_text_facts* facts, const char* const** out);
// Expands the template into the buffer (size bytes) and fills the list;
// at most six lines, each cut to the room left.
void ending_text_color(const ending_text_facts* facts, ending_text_list* list, char* buffer,
                       u32 size, const char* const* tmpl);
// Builds the talk from the facts; with n below 0 the page that names n
// (two lines) is left out.
void ending_text_build(ending_text_list* list, char* buffer, u32 size);

// The first step of a talk: page timer 30, the lines built and the first
// page opened in window 0 with the style at (x, y).
void ending_text_open(s32 style, s32 x, s32 y);
// The second step, each tick: true once the last page has been turned.
bool ending_text_pages(s32 style, s32 y);
