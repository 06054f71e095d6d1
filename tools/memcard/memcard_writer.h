// Writes memory-card folders for tests and the demo disc's icon files: a card
// folder, save folders of each kind as the game writes them, damaged saves,
// files that are none of the game's, and a folder as a game killed in the
// middle of a save leaves it.
#pragma once
#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

// The icon file of a save kind: our own bytes at the size the game expects
// (gamedata.ico 67672, replay.ico 50176, ultimate.ico 74440).
std::vector<u8> memcard_icon_bytes(s32 kind);

// A system data file of card size: header with the comment "Game Data", the
// image and zero padding, with its CRC.
std::vector<u8> memcard_system_file(const std::vector<u8>& image);

// The data file of a save of a fixed kind (0 system, 1 debug, 3 ultimate):
// header, data and zero padding to the card size, with its CRC.
std::vector<u8> memcard_data_file(s32 kind, const std::vector<u8>& data);

// How a written save is spoiled.
enum memcard_damage {
    MEMCARD_INTACT,
    MEMCARD_BAD_CRC,     // one data byte changed after the CRC
    MEMCARD_VERSION_3,   // version 3 with a right CRC
    MEMCARD_SHORT_DATA,  // the data file cut to half
    MEMCARD_ICON_SIZE,   // the icon one byte short
    MEMCARD_NO_ICON_SYS, // no icon.sys
    MEMCARD_NO_REP,      // a replay without its key file
    MEMCARD_BAD_REP,     // a replay key whose CRC does not match
    MEMCARD_NO_DATA,     // a save folder without its data file
};

struct memcard_save {
    s32 kind = 0;
    std::vector<u8> data; // the data behind the header (kind 0: the 11468-byte image)
    std::string comment;  // "" gives the kind's comment ("Game Data")
    std::string dir;      // "" gives the kind's folder (a replay: prefix + "00000001")
    std::string rep_key;  // a replay's 28-character key
    memcard_damage damage = MEMCARD_INTACT;
    s32 replay_number = 1; // a replay's number in its icon.sys title (0: no digits)
    s32 language = 0;      // the language of its icon.sys title
};

// A replay's icon.sys title: the kind text of the language, then the number
// in full-width digits (none for 0).
std::string memcard_replay_title(s32 number, s32 language);
// The icon.sys bytes of a save.
std::vector<u8> memcard_icon_sys(const memcard_save& save);
// A save's folder name and its files, in the order the game writes them.
std::string memcard_save_folder(const memcard_save& save);
std::vector<std::pair<std::string, std::vector<u8>>> memcard_save_files(const memcard_save& save);

// card_dir/.kovir-card: a card of this many 1-KB clusters.
bool memcard_write_card(const std::string& card_dir, u32 clusters, bool formatted,
                        std::string* why);
// A save folder in card_dir; the folder's name is returned in *dir_out.
bool memcard_write_save(const std::string& card_dir, const memcard_save& save, std::string* dir_out,
                        std::string* why);
// Files that are none of the game's: a text file in the card's root, a
// hidden file and a symbolic link in the named save folder.
bool memcard_write_foreign(const std::string& card_dir, const std::string& save_dir,
                           std::string* why);
// The named folder as a killed game leaves it mid-save: a new version of the
// save staged beside the card (journal: the game was past the point of no
// return on a file system without an atomic swap).
bool memcard_write_killed_commit(const std::string& card_dir, const memcard_save& save,
                                 bool journal, std::string* why);

// A save folder of the named files as they are given (any bytes, any of the
// game's names or none), for fuzzing what the jobs read.
bool memcard_write_folder_files(const std::string& card_dir, const std::string& dir,
                                const std::vector<std::pair<std::string, std::vector<u8>>>& files,
                                std::string* why);
