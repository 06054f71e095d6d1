#include "modules/shell/end_save.h"

#include "save/mc_files.h"
#include "save/memcard.h"
#include "save/sysdata.h"

bool module_end_save(u8* job_running) {
    static char comment[32];
    if (!*job_running) {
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
        *job_running = 1;
        return false;
    }
    if (memcard_is_busy()) return false;
    *job_running = 0;
    // The card now holds this image: it is the one a later save compares with.
    if (memcard_has_result()) sysdata_backup();
    return true;
}
