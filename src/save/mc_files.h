// What the game writes to and expects on the memory card: the four kinds of
// save and their folders, the 100-byte header in front of every data file,
// the size a data file takes on the card, "icon.sys", the key file "REP" of a
// saved replay and the names of replay folders.
#pragma once
#include "platform/types.h"

enum : u8 {
    MC_KIND_SYSTEM = 0,
    MC_KIND_DEBUG = 1,
    MC_KIND_REPLAY = 2,
    MC_KIND_ULTIMATE = 3,
};
constexpr s32 MC_KIND_COUNT = 4;

// Every save folder begins with this; a replay folder is the prefix and 8
// hexadecimal digits.
constexpr char MC_DIR_PREFIX[] = "KOVIR-000000";
constexpr u32 MC_DIR_PREFIX_LENGTH = sizeof MC_DIR_PREFIX - 1;

// A row of the file table, indexed by the kind.
struct mc_file_entry {
    char dir[31]; // folder name, also the data file's name; a replay's: the prefix
    u8 kind;
    char icon[30]; // icon file name
    u8 version;
    u8 name_message; // message id of the kind's name
    u32 data_size;   // 0: chosen per save
};
extern const mc_file_entry mc_file_table[MC_KIND_COUNT];

// The header in front of every data file (little-endian).
struct mc_file_header {
    u16 crc; // CRC-16 of bytes 2 to the end of the file, padding included
    u8 kind;
    u8 version;
    char title[32];   // always MC_FILE_TITLE
    char comment[64]; // the caller's text
};
static_assert(sizeof(mc_file_header) == 100);
constexpr u32 MC_HEADER_SIZE = 100;
constexpr char MC_FILE_TITLE[] = "kovir";

// The bytes a data file of this many data bytes takes: header and data
// rounded up to 8 KB.
u32 mc_card_size(u32 data_size);
// Fills a data file's header (kind, version, title) and its CRC; the comment
// and the data are already in place and the rest up to card_size is zero.
void mc_file_header_fill(u8* file, u32 card_size, u8 kind, u8 version);
// Writes a comment into the header, cut to end within its field.
void mc_file_header_set_comment(u8* file, const char* comment);
// The load check: 0 when the stored CRC matches and the version is the row's,
// MC_DAMAGED otherwise. A size below the header is damaged too.
constexpr s32 MC_DAMAGED = -6;
s32 mc_file_check(const u8* file, u32 card_size, u8 version);

// "icon.sys": the title and icon names the card's browser shows. The
// functions below take its bytes (an icon_sys or any buffer of its size).
constexpr u32 ICON_SYS_SIZE = 964;
constexpr char ICON_SYS_MAGIC[] = "KVIC";
struct icon_sys {
    u8 bytes[ICON_SYS_SIZE];
};
void icon_sys_init(u8* buffer);
// Each copies a text and forces a zero at the start of the next field, so
// that a text may fill its field and still end; a longer text is cut.
void icon_sys_set_title(u8* buffer, const char* text);
void icon_sys_set_list_icon(u8* buffer, const char* name);
void icon_sys_set_copy_icon(u8* buffer, const char* name);
void icon_sys_set_delete_icon(u8* buffer, const char* name);
// The title's line break after n full-width characters (n outside 1-16: 16).
void icon_sys_set_line_break(u8* buffer, s32 n);
// The title text of a kind in a language (Shift-JIS): in English and Japanese
// a 16-character first line and the kind's second line; in the other four
// the kind's three letters; "" for the debug kind.
const char* mc_icon_title(s32 kind, s32 language);

// "REP": the 28-character replay key and its CRC.
constexpr u32 MC_REP_SIZE = 30;
void mc_rep_build(u8 out[MC_REP_SIZE], const char key[28]);
// True when the stored CRC matches the key.
bool mc_rep_check(const u8 rep[MC_REP_SIZE]);

// A replay folder's name from the 14-byte replay stamp (bytes 6-13: status,
// second, minute, hour, byte 4, day, month, year). A stamp whose clock status
// is not 0 is named from the system timer instead, and its clock bytes are
// cleared with the status set to 5.
void mc_replay_dir_name(u8 stamp[14], char out[32]);

// The comment of a fixed-kind save: the kind's name and the word for data in
// the current language ("Game Data").
void memcard_file_title(s32 kind, char out[32]);
// The kind's name in a language (message ids 67 to 70).
const char* memcard_kind_name(s32 kind, s32 language);

// The disc path of a kind's icon file.
void memcard_icon_path(s32 kind, char out[64]);
// Queues a read-ahead of the kind's icon file (kinds with a fixed data size).
void memcard_icon_preload(s32 kind);
