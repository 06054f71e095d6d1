// The stage subsystem fills this in; until then no stage is ever loaded.
#include "stage/stage_load.h"

s16 stage_id;

void free_stage() {}

void common_archive_load() {}

void stage_boot_init() {}
