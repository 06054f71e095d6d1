// The system save image: the one block of bytes that the memory card keeps
// for the game. The records that survive a power-off (settings, unlocks,
// story progress, rankings, played floors, the stick gates) each own a region
// of it: sysdata_gather copies them in before a save, sysdata_apply copies
// them out after a load. Regions the resident program does not read (the
// modules' bytes, the counters, the tail) pass through load and save as they
// are. The backup is the image as last loaded; comparing the two tells
// whether a save is needed.
#pragma once
#include "platform/types.h"

constexpr u32 SYSDATA_SIZE = 11468;
// The u16 counters the modules fill, merged into the backup by sysdata_count_add.
constexpr u32 SYSDATA_COUNTERS_OFFSET = 5260;
constexpr u32 SYSDATA_COUNTERS_END = 11276;
constexpr u32 SYSDATA_SPLIT_LAYOUT_OFFSET = 914;
constexpr u32 SYSDATA_WIDESCREEN_OFFSET = 915;
constexpr u32 SYSDATA_VIBRATION_OFFSET = 916;
constexpr u32 SYSDATA_STICK_GATE_OFFSET = 918;

extern u8 sysdata[SYSDATA_SIZE];
// The backup: a snapshot taken after a successful load.
extern u8 sysdata_saved[SYSDATA_SIZE];
// Set to 1 by sysdata_backup: the system data was read from a card.
extern u8 sysdata_present[2];
// The memory-card port of the last backup, passed on by the pause menu's save.
extern s32 sysdata_port;

// The debug save's data: its first word is the debug-switch word.
constexpr u32 DEBUG_DATA_SIZE = 6128;
extern u8 debug_data[DEBUG_DATA_SIZE];
extern u8 debug_data_saved[DEBUG_DATA_SIZE];

// The records that keep a region of the image, in the image's order: each
// row copies its record into the image before a save and out of it after a
// load. The records live above the card (settings, treasures, story,
// played floors, seen stages, rankings), so the game's top fills the rows
// at boot; an empty row copies nothing.
struct sysdata_region_row {
    void (*to_image)() = nullptr;
    void (*from_image)() = nullptr;
};
constexpr s32 SYSDATA_REGION_ROWS = 6;
extern sysdata_region_row sysdata_regions[SYSDATA_REGION_ROWS];

void sysdata_gather();
// The player's autosave choice (1 on, the default). Off, the end-of-game
// save asks "save the data?" before it writes, and the save a run owes the
// card as it ends writes nothing.
extern u8 sysdata_autosave;
// The card options of the save at a game's end: quiet, or asking first.
u32 sysdata_end_save_flags();
// A record a board has shown is not on the card until the system data is
// saved after it: the game owes the card that save. A record committed marks
// the debt; a system file written from an image gathered after the mark pays
// it. memcard_save_owed_now pays it before a run ends.
void sysdata_owe_save();
bool sysdata_save_owed();
// The card now holds the image last gathered (the system file's save has
// written it whole, its SYSDATA_SIZE bytes at image): it becomes the image
// later saves compare with.
void sysdata_written(const u8* image);
// Whether the card is behind the game: a record owed, or, on a card whose
// system data the game has loaded or written, any byte of the image (as
// gathered now) unlike the image the card last took.
bool sysdata_card_behind();
// Gathers the image and starts the card job that saves it as the system
// file (flags: the request's MC_OPT_ options).
void sysdata_save_start(u32 flags);
void sysdata_apply();
void sysdata_backup();
// 0 when the image equals its backup, else the sign of the first difference.
s32 sysdata_changed();
// Adds every counter of the image into the backup, each held at 65535.
void sysdata_count_add();

void debug_data_backup();
void debug_flags_from_save();
void debug_flags_to_save();
