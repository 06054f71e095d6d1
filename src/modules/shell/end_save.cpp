#include "modules/shell/end_save.h"

#include "save/memcard.h"
#include "save/sysdata.h"

bool module_end_save(u8* job_running) {
    return module_end_save(job_running, 0);
}

bool module_end_save(u8* job_running, u32 extra_flags) {
    if (!*job_running) {
        // Another job (a save from the pause menu) finishes first.
        if (memcard_is_busy()) return false;
        sysdata_save_start(sysdata_end_save_flags() | extra_flags);
        *job_running = 1;
        return false;
    }
    if (memcard_is_busy()) return false;
    *job_running = 0;
    // The card now holds this image: it is the one a later save compares with.
    if (memcard_has_result()) sysdata_backup();
    return true;
}
