// Sprites: the SPRITE event runs the sprite pool.
#pragma once
#include "platform/types.h"

void sprite_init();
void sprite_main();
void sprite_dest(s32 reason);
void nlSprReset();
