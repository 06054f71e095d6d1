// The replay-number target: a card of replay folders whose "icon.sys" bytes
// come from the input (964 bytes a folder, up to eight folders), run through
// the number pick on virtual ticks. The number must stay 1-300 or the pick
// must fail; anything else, or a read past what the card handed over, is a
// finding.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_lib.h"
#include "save/memcard.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path p =
        fs::temp_directory_path() / ("kovir-fuzz-card-" + std::to_string(getpid()));
    return p;
}

} // namespace

namespace fuzz {

void card_titles_target(const u8* data, size_t size) {
    console_boot();
    OSSetCurrentHeap(SystemHeap);
    mc_lib_unmount_all();
    std::error_code ec;
    fs::remove_all(scratch(), ec);
    const std::string card = (scratch() / "card0").string();
    if (!memcard_write_card(card, 8192, true, nullptr)) return;
    const size_t folders = size == 0 ? 0 : (size + ICON_SYS_SIZE - 1) / ICON_SYS_SIZE;
    for (size_t f = 0; f < folders && f < 8; ++f) {
        memcard_save s;
        s.kind = MC_KIND_REPLAY;
        s.data.assign(16, u8(f));
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, "%08X", unsigned(f + 1));
        s.dir = std::string(MC_DIR_PREFIX) + suffix;
        if (!memcard_write_save(card, s, nullptr, nullptr)) return;
        // The input's bytes in place of the writer's, at the size the pick
        // reads (a shorter last piece leaves the rest zero).
        std::vector<u8> bytes(ICON_SYS_SIZE, 0);
        const size_t at = f * ICON_SYS_SIZE;
        std::memcpy(bytes.data(), data + at, std::min<size_t>(ICON_SYS_SIZE, size - at));
        std::ofstream(fs::path(card) / s.dir / "icon.sys", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    mc_lib_mount_root(scratch().string());
    memcard_init();
    mc_req_reset(mc_req());
    std::vector<u8> image(mc_card_size(16), 0);
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.data = image.data();
    r.size = 16;
    memcard_start(MEMCARD_SAVE, 0, &r);
    mc_state& s = mc_card_state;
    s.sub_step = 0;
    s32 result = 1;
    for (s32 tick = 0; tick < 4000 && result == 1; ++tick) {
        result = mc_replay_number_pick(&s);
        mc_req_update(mc_req());
    }
    if (result == 1) std::abort(); // the pick never ended
    if (result == 0 && (mc_replay_number < 1 || mc_replay_number > MC_REPLAY_NUMBERS)) std::abort();
    if (result == 0 && mc_replay_used[mc_replay_number - 1]) std::abort();
    mc_free_buffers(&s);
    memcard_job_free(&s);
    mc_lib_unmount_all();
    fs::remove_all(scratch(), ec);
}

} // namespace fuzz
