// The stage-name target: a language's stage-name file in the disc's
// "stgname" pack, indexed as the main loop indexes it, then every name read
// as a stage load reads it and the whole file loaded as the name table.
#include "afs/afs_writer.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "scp/scp_writer.h"
#include "stage/stage_fog.h"

#include <cstring>
#include <string>

namespace fuzz {

namespace {

volatile u32 name_sink;

} // namespace

void stage_names_target(const u8* data, size_t size) {
    console_boot();
    OSSetCurrentHeap(OSCreateHeap(OSGetArenaLo(), OSGetArenaHi()));
    std::string list, why;
    if (!scp_build("stgname", {"usa.str"}, &list, &why)) __builtin_trap();
    disc_boot(
        {{"KOVIR/data/stgname/stgname.scp", std::vector<u8>(list.begin(), list.end())},
         {"KOVIR/data/stgname/stgname.afs", afs_build({std::vector<u8>(data, data + size)})}});
    stage_name_entry = -1;
    stage_name_init(0);
    if (stage_name_entry < 0) return;
    char name[128];
    for (s32 stage = 0; stage < STAGE_NAME_LINES; stage += 37)
        name_sink = name_sink + u32(std::strlen(stage_name_read(stage, name, sizeof name)));
    const u32 bytes = stage_name_load_size();
    u8* table = take(bytes);
    if (!table) return;
    stage_name_load_all(table);
    for (s32 stage = 0; stage < STAGE_NAME_LINES; ++stage)
        name_sink = name_sink + u32(std::strlen(stage_name_line(table, stage)));
}

} // namespace fuzz
