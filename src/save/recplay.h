// Replays.
#pragma once
#include "platform/types.h"

// The RECPLAY event: replay recording.
void recplay_init();
void recplay_main();
void recplay_dest(s32 reason);

// Frees every replay slot and the compact replay.
void replay_free_all();
void replay_module_init();
// Frees the compact replay unless keep_loaded asks to keep it loaded.
void replay_free(s32 keep_loaded);
