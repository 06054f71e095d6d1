// The saved-replay targets. rle_pack: the unpacker over bounded bytes, then
// a round trip of what it gave and of the input itself. card_replay: a
// replay data file through the card file check and creplay_load; when
// accepted, every slot-17 query over play positions from -1 to the recorded
// ticks + 1 and the showing on a ball, then packed and loaded again.
// card_replays: a card of replay folders whose icon.sys, REP and data file
// are the input's, through the replay list job and a replay save's number
// pick.
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "fuzz/fuzz_support.h"
#include "memcard/memcard_writer.h"
#include "platform/memcard/mc_lib.h"
#include "save/memcard.h"
#include "save/creplay.h"
#include "save/mc_files.h"
#include "save/recplay.h"
#include "save/replay_info.h"
#include "save/replay_title.h"
#include "save/rle_pack.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

volatile f32 card_replay_sink;

void card_replay_touch(f32 v) {
    card_replay_sink = card_replay_sink + v;
}

// Packs bytes and unpacks them again: the same bytes or a fault.
void rle_round_trip(const u8* bytes, u32 size) {
    std::vector<u8> packed(size + RLE_HEADER_SIZE);
    const u32 n = rle_pack(bytes, packed.data(), size);
    if (n > size + RLE_HEADER_SIZE || n != rle_pack(bytes, nullptr, size)) std::abort();
    std::vector<u8> back(size + 1);
    if (!rle_unpack(packed.data(), n, back.data(), size)) std::abort();
    if (size && std::memcmp(back.data(), bytes, size) != 0) std::abort();
}

void card_replay_queries() {
    const s32 S = REPLAY_COMPACT_SLOT;
    const creplay_block* b = creplay_current;
    std::vector<s32> groups = {0, 1, -1};
    for (u32 i = 0; i < b->track_a_count; ++i)
        groups.push_back(b->tracks_a[i].group);
    for (u32 i = 0; i < b->track_b_count; ++i)
        groups.push_back(b->tracks_b[i].group);
    replay_info head;
    replay_get_info(S, &head);
    card_replay_touch(f32(head.flags) + replay_frame_count(S) + replay_length_sec(S));
    const s32 last = b->recorded + 1 < 200 ? b->recorded + 1 : 200;
    for (s32 k = -1; k <= last; ++k) {
        for (f32 t : {f32(k), f32(k) + 0.5f, f32(b->recorded) - f32(k)}) {
            replay_ball_frame f{};
            replay_get_ball(S, &f, t);
            card_replay_touch(f.position[0] + f.position[1] + f.position[2] + f32(f.direction[0]) +
                              f.impact_speed);
            s16 tilt[2];
            replay_get_tilt(S, tilt, t);
            card_replay_touch(f32(tilt[0] + tilt[1]) + replay_stage_frame(S, t) +
                              replay_clock(S, t));
            for (s32 g : groups) {
                f32 c[2];
                replay_get_counter(S, g, c, t);
                card_replay_touch(c[0] + c[1]);
                u8 state[16] = {};
                replay_get_object(S, k, g, state);
                card_replay_touch(f32(state[0]));
            }
        }
    }
}

// Runs the current job to its end, A pressed now and then; a job that never
// ends is a fault.
void card_job_to_end() {
    for (s32 t = 0; t < 20000; ++t) {
        pad_records[0].pressed.button = t % 50 == 49 ? PAD_BTN_A : 0;
        memcard_update();
        if (!memcard_is_busy()) break;
    }
    pad_records[0].pressed.button = 0;
    if (memcard_is_busy()) std::abort();
}

} // namespace

namespace fuzz {

void rle_pack_target(const u8* data, size_t size) {
    if (size > (1u << 20)) return;
    rle_round_trip(data, u32(size));
    const u32 want = rle_unpacked_size(data, u32(size));
    if (want > (1u << 20)) return;
    std::vector<u8> out(want + 1);
    if (!rle_unpack(data, u32(size), out.data(), want)) return;
    rle_round_trip(out.data(), want);
}

void card_replay_target(const u8* data, size_t size) {
    console_boot();
    if (size < MC_HEADER_SIZE + REPLAY_SAVE_HEAD_SIZE + RLE_HEADER_SIZE) return;
    OSSetCurrentHeap(OSCreateHeap(OSGetArenaLo(), OSGetArenaHi()));
    u8* file = place_file(data, size);
    if (!file) return;
    // The card's own check reads the header; a file it refuses is still
    // offered to the loader, which must stand on its own.
    card_replay_touch(f32(mc_file_check(file, u32(size), mc_file_table[MC_KIND_REPLAY].version)));
    StageHeap = OSGetCurrentHeap();
    replay_free_all();
    creplay_forget();
    const u8* packed = file + MC_HEADER_SIZE + REPLAY_SAVE_HEAD_SIZE;
    const u32 packed_size = u32(size) - MC_HEADER_SIZE - REPLAY_SAVE_HEAD_SIZE;
    if (!creplay_load(packed, packed_size)) {
        if (creplay_current) std::abort(); // nothing was there before
        return;
    }
    card_replay_queries();
    show_on_ball(REPLAY_COMPACT_SLOT);
    // What came in goes out and in again unchanged.
    std::vector<u8> again(creplay_packed_size());
    creplay_pack(again.data());
    creplay_block* first = creplay_current;
    std::vector<u8> before(reinterpret_cast<u8*>(first),
                           reinterpret_cast<u8*>(first) + first->size);
    if (!creplay_load(again.data(), u32(again.size()))) std::abort();
    if (std::memcmp(creplay_current, before.data(), 52) != 0) std::abort();
    replay_free(0);
}

} // namespace fuzz

namespace fuzz {

void card_replays_target(const u8* data, size_t size) {
    console_boot();
    OSSetCurrentHeap(SystemHeap);
    mc_lib_unmount_all();
    const std::filesystem::path root =
        std::filesystem::path(scratch_file("card_replays.mark", data, 0)).parent_path() / "cards";
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    const std::string card = (root / "card0").string();
    std::string why;
    if (!memcard_write_card(card, 8192, true, &why)) return;
    const u8* p = data;
    const u8* end = data + size;
    const u32 folders = size ? 1 + data[0] % 4 : 0;
    if (size) ++p;
    for (u32 i = 0; i < folders && p < end; ++i) {
        char dir[40];
        std::snprintf(dir, sizeof dir, "%s%08u", MC_DIR_PREFIX, i + 1);
        std::vector<std::pair<std::string, std::vector<u8>>> files;
        files.push_back({"icon.sys", fuzz::next_chunk(p, end)});
        files.push_back({"REP", fuzz::next_chunk(p, end)});
        files.push_back({dir, fuzz::next_chunk(p, end)});
        if (!memcard_write_folder_files(card, dir, files, &why)) return;
    }
    mc_lib_mount_root(root.string());
    memcard_init();
    std::vector<u8> list(4 * MC_REPLAY_RECORD_SIZE + 1, 0xEE);
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.data = list.data();
    r.size = 4 * MC_REPLAY_RECORD_SIZE;
    memcard_start(MEMCARD_REPLAY_LIST, 0, &r);
    card_job_to_end();
    if (list[4 * MC_REPLAY_RECORD_SIZE] != 0xEE) std::abort(); // past the buffer
    // A replay save picks its number from the folders' titles.
    std::vector<u8> file(mc_card_size(64), 0);
    mc_request save{};
    save.kind = MC_KIND_REPLAY;
    save.data = file.data();
    save.size = 64;
    memcard_start(MEMCARD_SAVE, 0, &save);
    card_job_to_end();
    mc_lib_unmount_all();
    std::filesystem::remove_all(root, ec);
}

} // namespace fuzz
