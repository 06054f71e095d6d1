// The replay menu's list, pick, load and delete. Every card access is a job
// of the card machine; while one runs the job's own screens take the pad
// and the menu waits for its result.
#include "modules/option/option_replay.h"
#include "modules/option/option_input.h"

#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "frontend/fe_sound.h"
#include "render/screen_fade.h"
#include "save/creplay.h"
#include "save/mc_files.h"
#include "save/replay_title.h"
#include "save/rle_pack.h"
#include "stage/stage_load.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstring>

// Runs the replay menu as a state machine on option_replay.step. option_replay_init sets it up,
// and option_replay_main runs the handler of the current step. Each start_ function hands the card
// machine a request and sets a waiting step, which ends once memcard_is_busy() turns false. A
// delete leads to a new listing, a good load goes on to the showing, and a refused load returns to
// picking. The records are shared by the list job, the handlers and the picture.
option_replay_work option_replay;

namespace {

constexpr u32 REPLAY_HEAD_SIZE = sizeof(replay_save_head);
constexpr u32 PACKED_MIN = sizeof(rle_header);
constexpr u32 FILE_MAX = 1u << 22; // more than any compact replay packs to
constexpr s32 REFUSED_TICKS = 150;
constexpr s32 LIST_FADE_TICKS = 30;
constexpr s32 SOUND_MOVE = 111;
constexpr s32 SOUND_PICK = 110;
constexpr s32 SOUND_BACK = 112;

option_replay_work& w() {
    return option_replay;
}

// The menu's own lines go with the card's trace (--trace-card).
bool tracing() {
    return memcard_trace.end != nullptr;
}

void start_listing() {
    // The job writes its records straight into this array, so it is emptied first and no entry of
    // the last list can remain behind a shorter one.
    std::memset(w().records, 0, sizeof w().records);
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.data = w().records;
    r.size = sizeof w().records;
    memcard_start(MEMCARD_REPLAY_LIST, 0, &r);
    w().step = OPTION_REPLAY_LISTING;
}

// A record's folder name as a message shows it.
std::string shown_dir(const mc_replay_list_record& rec) {
    // The name may fill the whole field without an ending zero, so its length is bounded by the
    // field's size.
    return ee_printable(std::string(rec.dir, strnlen(rec.dir, sizeof rec.dir)));
}

// The list job's end: the records it wrote (none after an error screen).
void listing_done() {
    s32 count = 0;
    // The count stands only when the job left a result. It is then held to
    // 0..OPTION_REPLAY_RECORDS, because the picture and the handlers index the records by it.
    if (memcard_has_result()) count = s32(mc_card_state.count2);
    if (count < 0) count = 0;
    if (count > OPTION_REPLAY_RECORDS) count = OPTION_REPLAY_RECORDS;
    w().count = count;
    // Keeps the cursor on a record after a delete: with the last of 5 gone, cursor 4 becomes 3. An
    // empty list puts it at 0.
    if (w().cursor >= count) w().cursor = count > 0 ? count - 1 : 0;
    w().listed = 1;
    w().step = OPTION_REPLAY_PICKING;
    if (!tracing()) return;
    std::printf("kovir: tick %u replay menu lists %d\n", run_tick, count);
    for (s32 i = 0; i < count; ++i) {
        const mc_replay_list_record& rec = w().records[i];
        // The key and the folder's name are the card's bytes, checked by no
        // more than a CRC: shown escaped, they cannot steer the terminal.
        const std::string key(rec.key, strnlen(rec.key, sizeof rec.key));
        std::printf("kovir: tick %u replay menu record %d key %s size %u dir %s damaged %u\n",
                    run_tick, i, ee_printable(key).c_str(), rec.size,
                    shown_dir(rec).c_str(), unsigned(rec.damaged));
    }
}

void free_load_buffer() {
    // Does nothing without a buffer, and the cleared pointer keeps a second call from freeing it
    // twice. The current heap must be the one start_loading allocated from.
    if (w().load_buffer) OSFreeToHeap(OSGetCurrentHeap(), w().load_buffer);
    w().load_buffer = nullptr;
    w().load_size = 0;
}

// Returns to the list with the note up for REFUSED_TICKS. It releases nothing, so a caller gives
// back what it holds first.
void refuse(const char* why) {
    std::fprintf(stderr, "kovir: the replay %s cannot be shown: %s\n",
                 shown_dir(w().records[w().cursor]).c_str(), why);
    w().refused = REFUSED_TICKS;
    w().step = OPTION_REPLAY_PICKING;
}

void start_loading() {
    const mc_replay_list_record& rec = w().records[w().cursor];
    if (rec.damaged) {
        refuse("its folder is damaged");
        return;
    }
    // Has to come before the subtraction below: the sizes are unsigned, and a file smaller than
    // the header would wrap to a huge size.
    if (!option_replay_size_ok(rec.size)) {
        refuse("its data file has a size no replay has");
        return;
    }
    const u32 size = rec.size - MC_HEADER_SIZE;
    w().load_size = mc_card_size(size);
    w().load_buffer = static_cast<u8*>(OSAllocFromHeap(OSGetCurrentHeap(), w().load_size));
    if (!w().load_buffer) {
        refuse("there is no memory for it");
        return;
    }
    std::memset(w().load_buffer, 0, w().load_size);
    // One byte longer than the field and zeroed, so the name ends in a zero even when it fills the
    // field.
    char dir[sizeof rec.dir + 1] = {};
    std::memcpy(dir, rec.dir, sizeof rec.dir);
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.data = w().load_buffer;
    r.size = size;
    r.dir = dir;
    memcard_start(MEMCARD_LOAD, 0, &r);
    w().step = OPTION_REPLAY_LOADING;
}

void loading_done() {
    const mc_replay_list_record& rec = w().records[w().cursor];
    // Both tests are needed: the job must have left a result at all, and that result must be OK.
    const bool read = memcard_has_result() && memcard_result_code() == MC_RESULT_OK;
    s32 loaded = 0;
    if (read) {
        const u32 size = rec.size - MC_HEADER_SIZE;
        // The packed data comes after the card header and the replay's head, so both are skipped,
        // and the head is taken off the size. The size check made before loading leaves at least
        // PACKED_MIN bytes here.
        loaded = creplay_load(w().load_buffer + MC_HEADER_SIZE + REPLAY_HEAD_SIZE,
                              size - REPLAY_HEAD_SIZE);
    }
    // Freed before the outcome is judged, so that none of the ways out below leaves the buffer
    // held.
    free_load_buffer();
    if (tracing())
        std::printf("kovir: tick %u replay menu load %s read %d loaded %d\n", run_tick,
                    shown_dir(rec).c_str(), read ? 1 : 0, loaded);
    if (!read) {
        // The job's own screens have told what went wrong; the list may be stale.
        start_listing();
        return;
    }
    if (!loaded) {
        refuse("its data does not hold a replay");
        return;
    }
    const s32 stage = creplay_current->stage_id;
    if (!stage_on_disc(stage)) {
        // The replay is already loaded at this point, so it is given back before the refusal;
        // otherwise it would stay in memory while the list shows.
        replay_free_compact(0);
        char why[64];
        std::snprintf(why, sizeof why, "its stage %d is not on the disc", stage);
        refuse(why);
        return;
    }
    // listed stays 1, so coming back from the showing finds the same list and cursor without
    // reading the card again.
    sub_mode_request = SMD_OPTION_REPLAY_PLAY_INIT;
}

void start_deleting() {
    const mc_replay_list_record& rec = w().records[w().cursor];
    char dir[sizeof rec.dir + 1] = {};
    std::memcpy(dir, rec.dir, sizeof rec.dir);
    mc_request r{};
    r.kind = MC_KIND_REPLAY;
    r.dir = dir;
    memcard_start(MEMCARD_DELETE, 0, &r);
    w().step = OPTION_REPLAY_DELETING;
}

// Back to the options' menu.
void leave_replays() {
    fe_sound_request(SOUND_BACK);
    option_replay_sprite_kill();
    // The next visit reads the card anew, since its contents may have changed by then.
    w().listed = 0;
    w().step = OPTION_REPLAY_LEAVING;
    sub_mode_request = SMD_OPTION_SELECT_INIT;
}

void picking() {
    if (w().refused > 0) --w().refused;
    if (option_pressed(PAD_BTN_B)) {
        leave_replays();
        return;
    }
    // An empty list can only be left, which is why B is handled first. Everything below needs a
    // record, and the cursor's modulo would divide by zero.
    if (w().count == 0) return;
    if (const s32 d = option_moved()) {
        // Adding count keeps the sum from going negative when moving up: from 0 of 5, (0 - 1 + 5)
        // % 5 = 4, where a plain -1 % 5 would stay -1.
        w().cursor = (w().cursor + d + w().count) % w().count;
        w().refused = 0;
        fe_sound_request(SOUND_MOVE);
    }
    // Acts on the cursor as just moved. When A and X come in the same tick, loading wins over
    // deleting.
    if (option_pressed(PAD_BTN_A | PAD_BTN_START)) {
        fe_sound_request(SOUND_PICK);
        w().refused = 0;
        start_loading();
    } else if (option_pressed(PAD_BTN_X)) {
        fe_sound_request(SOUND_PICK);
        w().refused = 0;
        w().answer = 1; // NO first: a slip of the thumb keeps the replay
        w().step = OPTION_REPLAY_ASKING;
    }
}

void asking() {
    if (const s32 d = option_sideways()) {
        // Left is YES and right is NO, as the two words stand on the screen; pressing towards the
        // chosen side again changes nothing.
        w().answer = d < 0 ? 0 : 1;
        fe_sound_request(SOUND_MOVE);
    }
    // B is tested before A, so pressing both in one tick cancels and the replay is kept.
    if (option_pressed(PAD_BTN_B)) {
        fe_sound_request(SOUND_BACK);
        w().step = OPTION_REPLAY_PICKING;
    } else if (option_pressed(PAD_BTN_A)) {
        fe_sound_request(w().answer == 0 ? SOUND_PICK : SOUND_BACK);
        if (w().answer == 0)
            start_deleting();
        else
            w().step = OPTION_REPLAY_PICKING;
    }
}

} // namespace

bool option_replay_size_ok(u32 file_size) {
    // The lower bound is what lets start_loading and loading_done subtract the header and the head
    // without wrapping. The upper bound, 4,194,304 bytes, limits what a size read from the card
    // can make the menu allocate.
    return file_size >= MC_HEADER_SIZE + REPLAY_HEAD_SIZE + PACKED_MIN && file_size <= FILE_MAX;
}

void option_replay_init() {
    // Set before the listing starts, because start_listing replaces it with the waiting step.
    w().step = OPTION_REPLAY_PICKING;
    w().refused = 0;
    option_replay_sprite_create();
    // Back from a showing the list is still good and the picture fades in.
    if (w().listed)
        fade_screen(FADE_IN, 0x000000, LIST_FADE_TICKS);
    else
        start_listing();
    sub_mode_request = SMD_OPTION_REPLAY_MAIN;
}

void option_replay_main() {
    switch (w().step) {
    case OPTION_REPLAY_LISTING:
        if (!memcard_is_busy()) listing_done();
        break;
    case OPTION_REPLAY_PICKING:
        picking();
        break;
    case OPTION_REPLAY_ASKING:
        asking();
        break;
    case OPTION_REPLAY_DELETING:
        if (!memcard_is_busy()) {
            // The trace line names the record, so it has to come before start_listing clears the
            // records.
            if (tracing())
                std::printf("kovir: tick %u replay menu delete %s result %d\n", run_tick,
                            shown_dir(w().records[w().cursor]).c_str(), memcard_result_code());
            // The card is listed again whatever the delete's result was, and listing_done then
            // brings the cursor back into range.
            start_listing();
        }
        break;
    case OPTION_REPLAY_LOADING:
        if (!memcard_is_busy()) loading_done();
        break;
    // Leaving has no work of its own: the change of sub-mode is already requested.
    default:
        break;
    }
}
