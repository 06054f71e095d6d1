/*
 * Picks an ambience function from the type of the loaded background and runs it each tick.
 * stage_ambience_select scans ambience_table for bg_type, calls the matching row's init and stores
 * its frame function in ambience_hook, which stage_ambience_frame calls when it is not null. Only
 * the river row has functions that do anything: its frame function eases the current volume
 * towards the target set through stage_ambience_set_target and sends the result to both streams.
 */
#include "sound/sound_ambience.h"

#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "sound/soft_stream.h"
#include "world/loaded_stage.h"

#include <cmath>

namespace {

void ambience_none_init(s32, s32) {}
void ambience_none_frame() {}

// The river's two streamed-effect rows; the right one never starts, and its
// calls are kept so that a pair would follow both sides.
constexpr s32 RIVER_LEFT = 0;
constexpr s32 RIVER_RIGHT = 1;
constexpr f32 RIVER_FOLLOW = 0.05f;

// Sub-modes in which a new background leaves the running ambience alone: the
// logo and the party games' introduction load backgrounds of their own.
bool ambience_keeps_hook() {
    return sub_mode == SMD_ADV_LOGO_INIT || sub_mode == SMD_ADV_LOGO_MAIN ||
           sub_mode == SMD_GAME_INTR_SEL_INIT || sub_mode == SMD_GAME_INTR_SEL_MAIN ||
           stage_loaded_id < 0;
}

bool ambience_river_hushed() {
    return sub_mode == SMD_SEL_NGC_INIT || sub_mode == SMD_SEL_NGC_MAIN ||
           sub_mode == SMD_GAME_SCENARIO_INIT || sub_mode == SMD_GAME_SCENARIO_MAIN;
}

} // namespace

const ambience_entry ambience_table[AMBIENCE_ROWS] = {
    {31, ambience_river_init, ambience_river_frame},
    {24, ambience_none_init, ambience_none_frame},
    {17, ambience_none_init, ambience_none_frame},
    {25, ambience_none_init, ambience_none_frame},
};

void (*ambience_hook)() = nullptr;
ambience_river_state ambience_river = {1.0f, 1.0f};

void stage_ambience_select() {
    se_stream_stop_all();
    if (ambience_keeps_hook()) return;
    // Cleared before the scan, so a background type with no row leaves no function running.
    ambience_hook = nullptr;
    for (s32 row = 0; row < AMBIENCE_ROWS; ++row) {
        if (ambience_table[row].type != bg_type) continue;
        ambience_table[row].init(bg_type, row);
        ambience_hook = ambience_table[row].frame;
        return;
    }
}

void stage_ambience_frame() {
    if (ambience_hook) ambience_hook();
}

void stage_ambience_stop() {
    se_stream_stop_all();
}

void stage_ambience_set_target(s32 volume) {
    ambience_river.target = f32(volume);
}

void ambience_river_init(s32, s32) {
    ambience_river.current = 1.0f;
    ambience_river.target = 1.0f;
    soft_stream_se_start(RIVER_LEFT, 100, -64, 63);
    soft_stream_se_start(RIVER_RIGHT, 100, 63, 63);
    soft_stream_se_volume(RIVER_LEFT, 1);
    soft_stream_se_volume(RIVER_RIGHT, 1);
}

void ambience_river_frame() {
    if (mode.game_kind != GAME_KIND_BOAT) return;
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    const f32 factor = ambience_river_hushed() ? 0.01f : 1.0f;
    f32& current = ambience_river.current;
    // Closes 5% of the remaining gap per call: from 1 with a target of 100 the first call gives 1
    // + 0.05 * 99 = 5.95, sent as 5. When hushed, a target of 100 counts as 1.
    current += RIVER_FOLLOW * (ambience_river.target * factor - current);
    // Holds the volume at 1 or more even for a target of 0, which also keeps negative values out
    // of the s8 conversion below.
    if (current < 1.0f) current = 1.0f;
    // Port volumes run 0-100.
    const s8 volume = s8(std::fmin(std::trunc(current), 100.0f));
    soft_stream_se_volume(RIVER_LEFT, volume);
    soft_stream_se_volume(RIVER_RIGHT, volume);
}
