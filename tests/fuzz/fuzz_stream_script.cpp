// The stream-script target: the first byte gives the pack's size (1 to 50
// files named s00.adx, s01.adx, ...), the rest is the script. What the reader
// accepts is then used as the stream start uses it: every file's loop flag
// read back through the DVD emulation, each 0 or 1.
#include "core/disc/GCDVDEmu.h"
#include "core/util/ScpParser.h"
#include "core/util/Utility.h"
#include "fuzz/fuzz_support.h"
#include "sound/CStmScpMgrX.h"

#include <cstdio>

namespace fuzz {

void stream_script_target(const u8* data, size_t size) {
    if (size < 3) return;
    console_boot();
    DVDEmuInit();
    static char names[STREAM_SCRIPT_FUZZ_FILES_MAX][DVD_NAME_SIZE];
    FilePack pack{};
    std::snprintf(pack.name, sizeof pack.name, "sndstm\\");
    pack.count = s32(data[0] % STREAM_SCRIPT_FUZZ_FILES_MAX) + 1;
    pack.names = names;
    for (s32 i = 0; i < pack.count; ++i)
        std::snprintf(names[i], DVD_NAME_SIZE, "s%02d.adx", i);
    auto* parser = UtilNewInSystemHeap<CScpParser>();
    parser->Init(nullptr, 32, 5, 10);
    CStmScpMgrX reader;
    reader.Init(parser);
    reader.BindPack(&pack, "KOVIR\\data\\sndstm\\stmx.scp");
    const u8* text = place_file(data + 1, size - 1);
    u8* flags = reader.Load(reinterpret_cast<const char*>(text), u32(size - 1));
    if (!flags) return;
    DVDEmuStreamPack[0] = &pack;
    DVDEmuStreamTable[0] = flags;
    for (s32 i = 0; i < pack.count; ++i)
        if (DVDEmuGetStreamParam(0, i) > 1) __builtin_trap();
    DVDEmuStreamPack[0] = nullptr;
    DVDEmuStreamTable[0] = nullptr;
}

} // namespace fuzz
