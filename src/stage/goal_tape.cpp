// Until the goal tapes and bags are built, a goal crossing leaves them whole.
#include "stage/goal_tape.h"

void goal_tape_break(s32, ball_contact*) {}
