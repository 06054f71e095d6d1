// The race party game: a loadable module. Its own race is not written yet:
// each player finishes course 0 two seconds behind the one before, with a
// best lap as fast as the player leaned forward through the play, and the
// board of the course and its best-record table take the names.
#include "core/util/game_text.h"
#include "frontend/rank_record.h"
#include "modules/module_list.h"
#include "modules/shell/party_standin.h"
#include "world/settings_record.h"

#include <algorithm>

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

// The race mode in the low bits of the race settings word: 0 one course,
// 1 grand prix, 2 time attack (the fresh card's 3 reads as the last).
constexpr u32 RACE_MODE_TIME_ATTACK = 2;
// The mark byte's bit 0 marks a time run in time attack: alone against the
// clock, with no items, which the boards set apart from times run among
// rivals.
constexpr u8 RACE_MARK_TIME_ATTACK = 1;

u8 race_mark() {
    const u32 mode = std::min(settings_race_word() & 3u, RACE_MODE_TIME_ATTACK);
    return mode == RACE_MODE_TIME_ATTACK && party_standin_players() == 1 ? RACE_MARK_TIME_ATTACK
                                                                         : 0;
}

// The character is the player's number.
void race_result(s32 player, u8* rec) {
    rec[7] = u8(player);
    time_put(rec, race_finish(player));
    rec[11] = race_mark();
}

// The best lap: 0:26.00 for a player who never leaned forward, up to two
// seconds less for one who held forward through the whole play (0:24.00,
// under the 0:25.00 the boards' best laps start from; half the play only
// ties it).
constexpr s32 LAP_UPRIGHT = 2600;
constexpr s32 LAP_FORWARD_GAIN = 200;

void race_lap(s32 player, u8* rec) {
    rec[7] = u8(player);
    time_put(rec, LAP_UPRIGHT - party_standin_forward_share(player, LAP_FORWARD_GAIN));
    rec[11] = race_mark();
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
