// The least a party game does around its ranking board, for the modules
// whose own game is not written yet: its name for two seconds (with the
// players' clocks running to their finishes, for a game played on time;
// held while the pause menu is open over it), one result
// per plugged-in pad, the batch entered and its board shown, the stage of
// the name entry drawn until the board lets the module go, then back to
// the launcher's menu. When the batch took a place, the system data is
// saved first, as the main game saves at its end.
#pragma once
#include "platform/types.h"

struct party_standin_desc {
    const char* title;
    s32 category;
    u32 record_size;
    bool extra_records; // race and boat pass one extra-row record per player after the results
    void (*result)(s32 player, u8* record);
    void (*extra_result)(s32 player, u8* record);
    const char* const* names;  // the game's name in the six languages
    s32 (*finish)(s32 player); // the player's finishing time in hundredths, or null
};

// The prolog and epilog of such a module.
s32 party_standin_prolog(const party_standin_desc* desc);
void party_standin_epilog();

// Where the stand-in is (for tests): 0 the name, 1 the board, 2 the save,
// 3 done.
s32 party_standin_state();
