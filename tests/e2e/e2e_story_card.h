// A memory card holding a story under way, for the roads that start a story
// past its first worlds: the system save the game writes on a fresh card,
// with the story's cleared-stage bitfield saying which worlds are complete
// and which entries of the next one are cleared.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/types.h"

namespace e2e {

// The system save's play points, last-game points, games played and cleared
// courses, as cards/card0 holds them; all -1 (games 0), with a failure
// added, when the card holds no system save.
struct card_numbers {
    s32 points = -1, last = -1;
    u32 games = 0;
    int courses = -1;
};
card_numbers card_numbers_on(const std::filesystem::path& cards);

// The system save's file as cards/card0 holds it, byte for byte (empty when
// there is none).
std::vector<u8> card_system_file(const std::filesystem::path& cards);

// The system save of cards/card0 checked as a load checks it (its size and
// its header) and its rankings loaded into this process's records (ranking_init
// first); false, with a failure added, when it would not load.
bool load_card_rankings(const std::filesystem::path& cards);

// cards/card0 (the folder --card reads) formatted, holding the system save a
// booted game's first save writes, changed by `change` (settings, unlocks,
// progress) before it is gathered. The records of this process are left as
// a booted game's. False, with why, when a file cannot be written.
bool write_system_card(const std::filesystem::path& cards, const std::function<void()>& change,
                       std::string* why);

// cards/card0 (the folder --card reads) formatted, with the system save:
// worlds 0 to worlds_done - 1 complete, the listed entries of world
// worlds_done cleared, and `points` play points held. False, with why, when
// a file cannot be written.
bool write_story_card(const std::filesystem::path& cards, int worlds_done,
                      std::initializer_list<int> entries, std::string* why, int points = 0);

// cards/card0 formatted, with the system save of a player who has cleared
// the three courses and an Ultimate run saved after its first section
// holding `bananas` bananas (0-99). False, with why, when a file cannot be written.
bool write_ultimate_card(const std::filesystem::path& cards, int bananas, std::string* why);

// The entries of the last world a seeded story has cleared: one more win
// completes it and the story goes on to its ending. The cursor of the world
// select stands on entry 0, which they leave open.
constexpr std::initializer_list<int> LAST_WORLD_FOUR_CLEARED = {1, 2, 3, 4};

} // namespace e2e
