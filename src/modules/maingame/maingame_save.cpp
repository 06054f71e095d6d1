// The save at a game's end: what the player earned (records, unlocks, played
// floors) goes to the card as soon as the game is over, so that it outlives
// the run even when the player never opens the pause menu's save. An intact
// save is overwritten without a question; the card's own screens still show
// when there is no card or no room, and wait for the player there.
#include "modules/maingame/maingame.h"
#include "save/mc_files.h"
#include "save/memcard.h"
#include "save/sysdata.h"

bool maingame_end_save() {
    static char comment[32];
    if (!maingame.end_saving) {
        // Another job (a save from the pause menu) finishes first.
        if (memcard_is_busy()) return false;
        sysdata_gather();
        memcard_file_title(MC_KIND_SYSTEM, comment);
        mc_request r{};
        r.kind = MC_KIND_SYSTEM;
        r.flags = MC_OPT_QUIET;
        r.comment = comment;
        r.data = sysdata;
        r.size = SYSDATA_SIZE;
        memcard_start(MEMCARD_SAVE, 0, &r);
        maingame.end_saving = 1;
        return false;
    }
    if (memcard_is_busy()) return false;
    maingame.end_saving = 0;
    // The card now holds this image: it is the one a later save compares with.
    if (memcard_has_result()) sysdata_backup();
    return true;
}
