// The memory card screen: the system data saved or loaded by hand through
// the card's own screens (its questions, errors and results), with whether
// a card is in the slot shown. A load puts what it read in force at once.
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "modules/option/option_menu.h"
#include "platform/memcard/mc_lib.h"
#include "save/mc_files.h"
#include "save/memcard.h"
#include "save/sysdata.h"
#include "screens/screen_menu_text.h"

#include <cstdio>

namespace {

enum card_step : s32 {
    CARD_IDLE,
    CARD_SAVING,
    CARD_LOADING,
};
s32 step;

// The card's own trace (--trace-card) carries the screen's results.
void trace(const char* what, bool done) {
    if (memcard_trace.end == nullptr) return;
    std::printf("kovir: tick %u options card %s %s result %d\n", run_tick, what,
                done ? "done" : "not done", memcard_result_code());
}

void save_data() {
    if (memcard_is_busy()) return;
    // Not quiet: an existing save is only written over after "save the data?".
    sysdata_save_start(0);
    step = CARD_SAVING;
}

void load_data() {
    if (memcard_is_busy()) return;
    mc_request r{};
    r.kind = MC_KIND_SYSTEM;
    r.flags = MC_OPT_CONFIRM_FIRST;
    r.data = sysdata;
    r.size = SYSDATA_SIZE;
    memcard_start(MEMCARD_LOAD, 0, &r);
    step = CARD_LOADING;
}

void state_draw(const sprite*, f32 top) {
    const bool in = mc_lib_card_in(0);
    screen_say_centred(top + 20.0f, in ? 0xc0c0c0 : 0xff6040,
                       option_text(in ? OPT_TEXT_CARD_IN : OPT_TEXT_CARD_NONE));
}

constexpr option_row card_rows[] = {
    {OPT_TEXT_SAVE_DATA, 0, 0, nullptr, nullptr, save_data},
    {OPT_TEXT_LOAD_DATA, 0, 0, nullptr, nullptr, load_data},
};
constexpr option_screen card_screen = {OPT_TEXT_MEMCARD, card_rows, 2, OPT_TEXT_MENU_HELP,
                                       state_draw};

void job_done() {
    // A job that ends with a result has done its work (its code is the last
    // screen's answer).
    const bool done = memcard_has_result();
    if (step == CARD_SAVING) {
        // The card now holds this image: a later save compares with it.
        if (done) sysdata_backup();
        trace("save", done);
        option_screen_note(done ? OPT_TEXT_SAVED : OPT_TEXT_NOT_DONE);
    } else {
        if (done) {
            sysdata_apply();
            sysdata_backup();
        }
        trace("load", done);
        option_screen_note(done ? OPT_TEXT_LOADED : OPT_TEXT_NOT_DONE);
    }
    step = CARD_IDLE;
}

} // namespace

void option_memcard_init() {
    step = CARD_IDLE;
    option_screen_open(&card_screen, 0);
    sub_mode_request = SMD_OPTION_MEMCARD_MAIN;
}

void option_memcard_main() {
    if (step != CARD_IDLE) {
        // The job's screens take the pad until it ends.
        if (!memcard_is_busy()) job_done();
        return;
    }
    if (option_screen_tick()) option_back_to_menu();
}
