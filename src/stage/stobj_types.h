// The operations of the simple stage-object types.
#pragma once
#include "stage/stobj.h"

void stobj_bumper_init(stobj* obj);
void stobj_bumper_main(stobj* obj);
void stobj_bumper_draw(stobj* obj);
void stobj_bumper_hit(stobj* obj, ball_contact* rec);
void stobj_bumper2_init(stobj* obj);
void stobj_bumper2_main(stobj* obj);
void stobj_bumper2_draw(stobj* obj);
void stobj_bumper2_collide(stobj* obj, ball_contact* rec);

void stobj_jamabar_init(stobj* obj);
// Derives velocity from prev_position, so that field must hold the last tick's position when this
// runs.
void stobj_jamabar_main(stobj* obj);
void stobj_jamabar_draw(stobj* obj);
void stobj_jamabar_collide(stobj* obj, ball_contact* rec);
// Reads only offset and offset_speed, so it is not tied to jamabars.
void stobj_debug_offsets(stobj* obj);

void stobj_switch_init(stobj* obj);
void stobj_switch_main(stobj* obj);
void stobj_switch_draw(stobj* obj);
// Leaves a speed and a pressed flag in the object, which stobj_switch_main acts on when it next
// runs.
void stobj_switch_collide(stobj* obj, ball_contact* rec);

void stobj_block_init(stobj* obj);
void stobj_block_main(stobj* obj);
void stobj_block_draw(stobj* obj);
void stobj_block_collide(stobj* obj, ball_contact* rec);

void stobj_wormhole_init(stobj* obj);
// Changes only the ball's velocity, by less than 0.006 a call.
void stobj_wormhole_collide(stobj* obj, ball_contact* rec);

// The operation table as the resident program sets it up.
void stobj_type_table_reset();
