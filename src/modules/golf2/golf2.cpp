// The golf party game: a loadable module. Its own golf is not written yet:
// each player finishes the mini golf round with two values a stroke above
// the one before, and the round's board and its best-record table take the
// names.
#include "core/util/game_text.h"
#include "frontend/rank_record.h"
#include "modules/module_list.h"
#include "modules/shell/party_standin.h"
#include "world/settings_record.h"

#include <cstring>

namespace {

constexpr s32 MINI_GOLF_CATEGORY = 39;
constexpr s32 GOLF_RECORD = 12;

// First half 20, second 25 for player 1; one stroke more each after.
void golf_result(s32 player, u8* rec) {
    rec[7] = u8(player);
    const u16 first = u16(20 + player), second = u16(25 + player);
    std::memcpy(rec + 8, &first, 2);
    std::memcpy(rec + 10, &second, 2);
}

const char* const golf_names[6] = {"GOLF", "GOLF", "GOLF", "GOLF", "GOLF", game_text<"ゴルフ">};

const party_standin_desc golf_desc = {"GOLF",
                                      MINI_GOLF_CATEGORY,
                                      GOLF_RECORD,
                                      false,
                                      golf_result,
                                      nullptr,
                                      golf_names,
                                      nullptr,
                                      RANK_KIND_GOLF_FIRST,
                                      0};

// The golf kind setting says which golf is played (0 mini golf): the pause
// menu's how-to pages read it to show the mini golf's pages.
constexpr u8 GOLF_KIND_MINI = 0;

s32 golf2_prolog() {
    settings_set_golf_kind(GOLF_KIND_MINI);
    return party_standin_prolog(&golf_desc);
}

} // namespace

const module_desc golf2_module = {
    "golf2", nullptr, 0, nullptr, 0, {golf2_prolog, party_standin_epilog, module_unresolved}};
