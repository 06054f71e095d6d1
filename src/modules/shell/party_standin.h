// The least a party game does around its ranking board, for the modules
// whose own game is not written yet: its name for two seconds (with the
// players' clocks running to their finishes and standing there a moment,
// for a game played on time; held while the pause menu is open over it),
// one result per plugged-in pad, the batch entered and its board shown, the
// stage of the name entry drawn until the board asks for A and a player
// presses it; then,
// when the batch beat a row of the game's best-record table, that table's
// page with its three-letter name entry; then back to the launcher's menu.
// When the batch took a place on the board, the system data is saved
// first, as the main game saves at its end.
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
    // The best-record table the results also enter, -1 none. Its records
    // carry the board record's character and, from byte 4, the four bytes
    // the board record holds from byte 8 (a time and its mark byte, or
    // golf's two values).
    s32 best_kind;
    // A looping effect under the play (the racers' roll), 0 none: taken as
    // the play starts, given back as it ends or the game is left.
    u16 play_loop;
};

// The prolog and epilog of such a module.
s32 party_standin_prolog(const party_standin_desc* desc);
void party_standin_epilog();

// Where the stand-in is (for tests): 0 the name, 1 the board, 2 the save,
// 3 done, 4 the best-record page.
s32 party_standin_state();
// The players of the game: one per plugged-in pad, at least one.
s32 party_standin_players();
// The share of the play the player held forward, scaled to `whole` (held
// throughout gives `whole`, never held 0); counted afresh on a Retry.
s32 party_standin_forward_share(s32 player, s32 whole);
