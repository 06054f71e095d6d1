// Backgrounds: the BACKGROUND event runs the current background type.
#pragma once
#include "platform/types.h"

void background_init();
void background_main();
void background_exit(s32 reason);

// The background type of each stage id.
constexpr s32 BG_STAGE_COUNT = 1000;
extern const u8 bg_stage_type_table[BG_STAGE_COUNT];
// The loaded background type: 0 none, -1 after bg_free.
extern s16 bg_type;
// The loaded background's flag word (0 without a background).
enum : u32 {
    BG_FLAG_LENS_FLARE = 0x1,
    BG_FLAG_SORTED_BANANAS = 0x100,   // opaque bananas are drawn depth-sorted
    BG_FLAG_HALO_MINIMAP_SIZE = 0x400, // bumper halos follow the minimap's scale
};
extern u32 bg_flags;
// Loads the background of that type (nothing when it is already loaded).
void bg_load(s32 type);
void bg_free();
// Queues a read-ahead of the type's files.
void bg_preload(s32 type);
// The sky level of a stage (0 to 4; 0: never a sky sphere).
u8 bg_sky_sphere_level(s32 stage);
