// The save of the system data, as every caller that keeps the game's records
// on the card starts it: the image gathered from its records, the card title
// made, the job handed the image. The comment lives on after the call: the
// job reads it while it runs.
#include "save/mc_files.h"
#include "save/memcard.h"
#include "save/sysdata.h"

u8 sysdata_autosave = 1;

u32 sysdata_end_save_flags() {
    return sysdata_autosave ? u32(MC_OPT_QUIET) : 0u;
}

void sysdata_save_start(u32 flags) {
    static char comment[32];
    sysdata_gather();
    memcard_file_title(MC_KIND_SYSTEM, comment);
    mc_request r{};
    r.kind = MC_KIND_SYSTEM;
    r.flags = flags;
    r.comment = comment;
    r.data = sysdata;
    r.size = SYSDATA_SIZE;
    memcard_start(MEMCARD_SAVE, 0, &r);
}
