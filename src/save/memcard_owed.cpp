// The save a run owes the card when it ends: whatever the system data holds
// that the card does not (a record a board has shown, the story's progress
// and points, play points and unlocks, movies seen, settings, the screen
// layout) goes to the card before the program exits, even when the run ends
// (the window closed, a signal, the last of --frames) before the game's own
// save after it. It is the game's ordinary quiet save of the system data,
// run through its checks and writes at once: one staged save that lands
// whole with its icon.sys, or not at all. A save the game had under way is
// finished first; once it has written, what it did not gather follows.
#include "platform/memcard/mc_lib.h"
#include "save/memcard.h"
#include "save/sysdata.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Enough for every step of a save many times over; the steps that wait on
// the card's durable commit off the game thread sleep between tries, for at
// most a few seconds in all.
constexpr s32 MAX_TICKS = 20000;
constexpr auto COMMIT_WAIT = std::chrono::milliseconds(1);
constexpr s32 MAX_COMMIT_WAITS = 5000;
// The save's "saved" screen, which waits for A.
constexpr u8 STEP_SAVED = 8;

bool save_goes_on(const mc_state& s) {
    return s.phase == MEMCARD_SAVE && (s.step == MC_STEP_NONE || memcard_save_step_goes_on(s.step));
}

// Runs the save under way through every step that needs nobody, as far as
// the first that would wait for the player.
void run_save(mc_state& s) {
    s32 waits = 0;
    for (s32 tick = 0; tick < MAX_TICKS && save_goes_on(s); ++tick) {
        memcard_update_with(0);
        if (mc_status() == 1 && s.phase == MEMCARD_SAVE && ++waits < MAX_COMMIT_WAITS)
            std::this_thread::sleep_for(COMMIT_WAIT);
    }
}

// A save standing on "saved" has written the card: the run is ending, so
// the screen is passed as A passes it and the job ends. False when the job
// stands anywhere else (a question, a failure) or goes on past it.
bool pass_saved(mc_state& s) {
    if (s.phase != MEMCARD_SAVE || s.step != STEP_SAVED) return false;
    memcard_update_with(MC_IN_A);
    // The title's save goes on past it; a module's ends.
    run_save(s);
    if (s.phase == MC_PHASE_DONE) memcard_update_with(0);
    return !memcard_is_busy();
}

// It stands on its error step, the card error or "Save failed!": the card
// refused it, or the player pulled the card.
bool save_stopped(const mc_state& s) {
    return s.phase == MEMCARD_SAVE &&
           (s.step == MC_SAVE_STEP_ERROR || s.step == MC_SAVE_STEP_CARD_ERROR ||
            s.step == MC_SAVE_STEP_FAILED);
}

// A save stopped by the card pulled out (or another put in) was refused by
// nothing, as with a card that stays out: what became of it is said. One
// that had shown "saved" (its has-result set there) had landed; any other
// was dropped whole by the pull. false: the card refused it.
bool stopped_by_a_pull() {
    if (!mc_lib_failed_on_a_pull()) return false;
    std::fputs(memcard_has_result()
                   ? "kovir: the memory card was pulled out after the run's save had landed on "
                     "it; the card keeps that save\n"
                   : "kovir: the memory card was pulled out while the run's save was under way; "
                     "the save was dropped, and the card keeps what it held before it\n",
               stderr);
    return true;
}

} // namespace

bool memcard_save_owed_now() {
    // Autosave off: the player saves by hand, and a quiet write now would
    // save what they chose not to.
    if (!sysdata_autosave) return true;
    mc_state& s = mc_card_state;
    if (!mc_lib_card_in(0)) return true;
    if (memcard_is_busy()) {
        // A save under way is finished first; what changed after it gathered
        // its image (a story's points joined as the run ends) is written by
        // another once it has.
        run_save(s);
        if (!pass_saved(s)) return !save_stopped(s) || stopped_by_a_pull();
    }
    if (!sysdata_card_behind()) return true;
    sysdata_save_start(MC_OPT_QUIET);
    run_save(s);
    return !save_stopped(s);
}
