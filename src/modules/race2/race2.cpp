// The race party game: a loadable module. Its own race is not written yet:
// each player finishes course 0 two seconds behind the one before, and the
// board of the course and its best-record table take the names.
#include "core/util/game_text.h"
#include "frontend/rank_record.h"
#include "modules/module_list.h"
#include "modules/shell/party_standin.h"

namespace {

constexpr s32 RACE_CATEGORY = 0;
constexpr s32 RACE_RECORD = 12;

void time_put(u8* rec, s32 hundredths) {
    rec[8] = u8(hundredths / 6000);
    rec[9] = u8(hundredths / 100 % 60);
    rec[10] = u8(hundredths % 100);
}

const char* const race_names[6] = {"RACE",    "RENNEN", "COURSE",
                                   "CARRERA", "CORSA",  game_text<"レース">};

// 1:55.00, 1:57.00, ...
s32 race_finish(s32 player) {
    return 11500 + 200 * player;
}

// The character is the player's number.
void race_result(s32 player, u8* rec) {
    rec[7] = u8(player);
    time_put(rec, race_finish(player));
}

// Every best lap 0:26.00.
void race_lap(s32 player, u8* rec) {
    rec[7] = u8(player);
    time_put(rec, 2600);
}

// The racers' roll under the play: the common set's rolling loop.
constexpr u16 RACE_ROLL_LOOP = 1012;

const party_standin_desc race_desc = {
    "RACE",     RACE_CATEGORY, RACE_RECORD,          true,          race_result, race_lap,
    race_names, race_finish,   RANK_KIND_RACE_FIRST, RACE_ROLL_LOOP};

s32 race2_prolog() {
    return party_standin_prolog(&race_desc);
}

} // namespace

const module_desc race2_module = {
    "race2", nullptr, 0, nullptr, 0, {race2_prolog, party_standin_epilog, module_unresolved}};
