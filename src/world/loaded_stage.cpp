/*
 * Both ids start at -1, so neither names a stage or background before one is written.
 */
#include "world/loaded_stage.h"

s32 stage_loaded_id = -1;
s16 bg_type = -1;
