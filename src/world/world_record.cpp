/*
 * Storage for the world records; global gravity starts straight down, as in a level world.
 */
#include "world/world_record.h"

world world_records[WORLD_COUNT];
vec3 global_gravity = {0.0f, -1.0f, 0.0f};
