#include "game/iop_boot.h"

#include "core/os/os.h"
#include "game/call_trace.h"
#include "platform/disc/disc.h"
#include "platform/stop/ee_fatal.h"
#include "platform/stop/ee_stop.h"
#include "platform/iop/iop_disc.h"
#include "platform/iop/iop_modules.h"
#include "platform/sound/effect_server/effect_server.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

const u32 iop_module_offsets[IOP_GAME_MODULES + 1] = {
    0x0,     0x1a00,  0xc530,  0xefa0,  0x26630, 0x28330,
    0x2f2c0, 0x31690, 0x33b50, 0x42470, 0x44280, 0x52530,
};

const char* const iop_replacement_image_path = "cdrom0:\\KOVIR\\MODULES\\IOPRP300.IMG;1";
const char* const iop_game_module_path = "\\KOVIR\\MODULES\\KOVIR.IRX;1";

namespace {

[[noreturn]] void halt(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
    ee_stop_program();
}

} // namespace

const char* iop_boot_missing_file(std::string* why) {
    static const struct {
        const char* const* path;
        const char* name;
    } needed[] = {{&iop_replacement_image_path, "IOPRP300.IMG"},
                  {&iop_game_module_path, "KOVIR.IRX"}};
    if (why) why->clear();
    for (const auto& file : needed) {
        disc_entry entry;
        if (disc_find_file(*file.path, &entry)) continue;
        // Something of the name that is no file (a FIFO, a folder, a link
        // the disc does not follow) is a disc that is wrong, not one that is
        // no game's: the disc names it and says what it is.
        if (why && disc_holds(*file.path)) *why = disc_last_error();
        return file.name;
    }
    return nullptr;
}

const char* iop_boot_folder_missing_file(const std::string& host_path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(host_path, ec)) return nullptr;
    return disc_folder_holds(host_path, iop_replacement_image_path) ? nullptr : "IOPRP300.IMG";
}

void IopBootModules() {
    call_trace("IopBootModules");
    // The reboot is asked again until it is taken; an image that is not on
    // the disc can never be taken, so that stops here rather than spinning.
    s32 accepted;
    while ((accepted = iop_reboot(iop_replacement_image_path)) == 0) {
    }
    if (accepted < 0) halt("ERROR:Can't Find IOPRP300.IMG from DVD disk!\n");
    while (!iop_reboot_done()) {
    }
    IopLoadGameModule();
}

void IopLoadGameModule() {
    call_trace("IopLoadGameModule");
    iop_disc_file file;
    if (!iop_disc_search_file(&file, iop_game_module_path))
        halt("ERROR:Can't Find KOVIR.IRX from DVD disk!\n");
    const u32 end = iop_module_offsets[IOP_GAME_MODULES];
    // Every module must lie inside the file; a short file would load
    // whatever the arena held before.
    if (file.size < end) {
        ee_fatal_after("ERROR:Can't Read KOVIR.IRX from DVD disk!\n",
                       "KOVIR/MODULES/KOVIR.IRX: " + std::to_string(file.size) +
                           " bytes, too short for the game's modules (" + std::to_string(end) +
                           " bytes)");
    }
    const u32 sectors = file.size / 2048 + 1;
    auto lo = reinterpret_cast<uintptr_t>(OSGetArenaLo());
    u8* buffer = reinterpret_cast<u8*>((lo + 63) & ~uintptr_t{63});
    if (static_cast<u64>(sectors) * 2048 >
        reinterpret_cast<uintptr_t>(OSGetArenaHi()) - reinterpret_cast<uintptr_t>(buffer))
        halt("ERROR:Can't Read KOVIR.IRX from DVD disk!\n");
    if (!iop_disc_read_sectors(file.lsn, sectors, buffer))
        halt("ERROR:Can't Read KOVIR.IRX from DVD disk!\n");
    for (s32 i = 0; i < IOP_GAME_MODULES; ++i) {
        const u32 size = iop_module_offsets[i + 1] - iop_module_offsets[i];
        void* dest = iop_alloc(size);
        if (!dest) halt("ERROR:Can't Read KOVIR.IRX from DVD disk!\n");
        iop_dma_to(dest, buffer + iop_module_offsets[i], size);
        iop_load_module_buffer(dest, size);
    }
    // The game's module file holds the effect server; ours runs in the
    // process and starts when its module is loaded.
    effect_server_start();
}
