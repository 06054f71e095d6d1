#include "memcard/memcard_writer.h"
#include "mkdisc/mkdisc.h"
#include "save/mc_files.h"

void mkdisc_add_memcard_icons(mkdisc_desc* desc) {
    // gamedata.ico serves the system and the debug saves.
    for (s32 kind : {MC_KIND_SYSTEM, MC_KIND_REPLAY, MC_KIND_ULTIMATE})
        desc->loose.push_back({std::string("KOVIR/data/memcard/") + mc_file_table[kind].icon,
                               memcard_icon_bytes(kind)});
}
