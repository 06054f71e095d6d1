// Shared between the INFO event's files.
#pragma once

struct ball;
struct ball_contact;

// The ball's contact record in the stage frame.
void info_contact_of(ball* b, ball_contact* rec);
