// The goal's tape and bag: the INFO event breaks them when a ball crosses a
// goal; the stage objects own their state and drawing.
#pragma once
#include "platform/types.h"

struct ball_contact;

// Opens the goal's bag and cuts its tape where the ball went through. The
// contact record is in the goal's group frame.
void goal_tape_break(s32 goal_index, ball_contact* contact);
