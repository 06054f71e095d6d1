// Stage loading.
#pragma once
#include "platform/types.h"

// The stage the game is on.
extern s16 stage_id;

// Frees the background and everything the loaded stage holds.
void free_stage();
void common_archive_load();
void stage_boot_init();
