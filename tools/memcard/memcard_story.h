// Cards holding the game's own system save with records set by hand: a story
// under way, for the roads (tests, the damage runner) that start a story
// past its first worlds rather than play them.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// card_dir formatted, holding the system save a booted game's first save
// writes, changed by `change` (settings, unlocks, progress) before it is
// gathered. The records of this process are left as a booted game's. False,
// with why, when a file cannot be written.
bool memcard_write_system_card(const std::string& card_dir, const std::function<void()>& change,
                               std::string* why);

// card_dir formatted, with the system save: worlds 0 to worlds_done - 1
// complete, the listed entries of world worlds_done cleared, and points play
// points held (what a player has earned towards the options' shop). False,
// with why, when a file cannot be written.
bool memcard_write_story_card(const std::string& card_dir, int worlds_done,
                              const std::vector<int>& entries, std::string* why, int points = 0);

// card_dir formatted, with the system save of a player who has cleared the
// three courses (the Ultimate course open) and an Ultimate run saved as the
// game saves it after the run's first section: three lives and `bananas`
// bananas (0-99) towards the next life. False, with why, when a file cannot
// be written.
bool memcard_write_ultimate_card(const std::string& card_dir, int bananas, std::string* why);
