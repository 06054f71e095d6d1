/*
 * Storage for the ball slots; the current-ball pointer starts on slot 0 rather than null.
 */
#include "world/ball_record.h"

ball ball_pool[BALL_SLOTS];
ball* nowball = &ball_pool[0];
