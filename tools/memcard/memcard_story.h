// Cards holding the game's own system save with records set by hand: a story
// under way, for the roads (tests, the damage runner) that start a story
// past its first worlds rather than play them.
#pragma once
#include "memcard/memcard_writer.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The system save a booted game's first save writes, changed by `change`
// (settings, unlocks, progress) before it is gathered. The records of this
// process are left as a booted game's.
memcard_save memcard_system_save(const std::function<void()>& change);

// What a player has won beside the story: the courses cleared (0 Beginner,
// 1 Advanced, 2 Expert), each with its extra run opened as its clear opens
// it, the three of them opening the Ultimate course; and every bonus (99
// extra apes, the twelve movies owned, both staff-roll games won).
struct memcard_unlocks {
    std::vector<int> courses_cleared;
    bool all_bonuses = false;
};

// The system save with worlds 0 to worlds_done - 1 complete, the listed
// entries of world worlds_done cleared, and points play points held (what a
// player has earned towards the options' shop), with the unlocks won.
memcard_save memcard_story_save(int worlds_done, const std::vector<int>& entries, int points = 0,
                                const memcard_unlocks& unlocks = {});

// The saves of a player who has cleared the three courses (the Ultimate
// course open) with an Ultimate run saved as the game saves it after the
// run's first section: three lives and `bananas` bananas (0-99) towards the
// next life. The system save first.
std::vector<memcard_save> memcard_ultimate_saves(int bananas);

// card_dir formatted, holding memcard_system_save(change). False, with why,
// when a file cannot be written.
bool memcard_write_system_card(const std::string& card_dir, const std::function<void()>& change,
                               std::string* why);

// card_dir formatted, holding memcard_story_save. False, with why, when a
// file cannot be written.
bool memcard_write_story_card(const std::string& card_dir, int worlds_done,
                              const std::vector<int>& entries, std::string* why, int points = 0);

// card_dir formatted, holding memcard_ultimate_saves. False, with why, when
// a file cannot be written.
bool memcard_write_ultimate_card(const std::string& card_dir, int bananas, std::string* why);
