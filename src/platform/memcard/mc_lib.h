// The console's memory-card library as the game calls it, for ports 0 and 1
// (slot 0 each): one folder store per port (mc_store.h). A call does its work
// at once and registers its result; McSync hands that result over the first
// time it is asked after the call, then answers -1 (nothing registered) until
// the next call. A call made while a result waits to be synced is refused
// with MC_LIB_BUSY and changes nothing.
//
// Without a card every call but McGetInfo answers MC_ERR_NO_CARD; on an
// unformatted card every file and folder call answers MC_ERR_UNFORMATTED.
// Host failures answer MC_ERR_FULL (disk full), MC_ERR_DENIED (permission,
// read-only) or MC_ERR_OTHER, never success.
#pragma once
#include "platform/types.h"

#include <string>

// Results registered by the calls.
enum : s32 {
    MC_ERR_CHANGED = -1, // another card came in since the last McGetInfo
    MC_ERR_UNFORMATTED = -2,
    MC_ERR_FULL = -3,      // not enough free clusters (or the host disk is full)
    MC_ERR_NOT_FOUND = -4, // no such file or folder, or it exists already (McMkdir)
    MC_ERR_DENIED = -5,
    MC_ERR_NOT_EMPTY = -6,
    MC_ERR_OTHER = -7,
    MC_ERR_NO_CARD = -10,
    MC_LIB_BUSY = -7, // a call's return while a result waits to be synced
};

// Function numbers McSync reports.
enum : s32 {
    MC_FUNC_GET_INFO = 1,
    MC_FUNC_OPEN = 2,
    MC_FUNC_CLOSE = 3,
    MC_FUNC_READ = 4,
    MC_FUNC_WRITE = 5,
    MC_FUNC_MKDIR = 6,
    MC_FUNC_CHDIR = 7,
    MC_FUNC_DELETE = 8,
    MC_FUNC_RENAME = 9,
    MC_FUNC_GET_ENT_SPACE = 10,
    MC_FUNC_FORMAT = 11,
    MC_FUNC_UNFORMAT = 12,
    MC_FUNC_GET_DIR = 13,
};

// Open modes.
enum : s32 {
    MC_OPEN_READ = 1,
    MC_OPEN_CREATE = 0x200,
};

// McGetInfo's card type.
enum : s32 {
    MC_TYPE_NONE = 0,
    MC_TYPE_OTHER = 1, // a card of another kind (only by injection)
    MC_TYPE_CARD = 2,
};

// McSync: 1 a result handed over, 0 still running (MC_SYNC_POLL only; the
// waiting mode waits), -1 nothing registered.
enum : s32 {
    MC_SYNC_WAIT = 0,
    MC_SYNC_POLL = 1,
};

// A listing record, 64 bytes.
struct mc_dir_entry {
    u8 created[8]; // reserved, second, minute, hour, day, month, u16 year
    u8 modified[8];
    u32 size;       // bytes; a folder's entries
    u16 attributes; // MC_ATTR_*
    u8 pad[10];
    char name[32];
};
static_assert(sizeof(mc_dir_entry) == 64);

enum : u16 {
    MC_ATTR_READ = 0x0001,
    MC_ATTR_WRITE = 0x0002,
    MC_ATTR_FILE = 0x0010,
    MC_ATTR_FOLDER = 0x0020,
    MC_ATTR_EXISTS = 0x8000,
};

// Clears the registered result and closes every file; the cards stay as they are.
s32 McInit();
s32 McGetInfo(s32 port, s32 slot, s32* type, s32* free_clusters, s32* formatted);
// Lists what matches the pattern of the path's last part ('?' one character,
// '*' any run); "D/*" gives "." and ".." first. Registers the count.
s32 McGetDir(s32 port, s32 slot, const char* path, u32 flags, s32 max, mc_dir_entry* table);
s32 McChdir(s32 port, s32 slot, const char* path);
s32 McMkdir(s32 port, s32 slot, const char* path);
// Registers the file descriptor.
s32 McOpen(s32 port, s32 slot, const char* path, s32 mode);
s32 McRead(s32 fd, void* buffer, s32 size);
s32 McWrite(s32 fd, const void* buffer, s32 size);
s32 McClose(s32 fd);
s32 McDelete(s32 port, s32 slot, const char* path);
s32 McRename(s32 port, s32 slot, const char* path, const char* new_name);
// Registers a folder's free entry places.
s32 McGetEntSpace(s32 port, s32 slot, const char* path);
s32 McFormat(s32 port, s32 slot);
s32 McUnformat(s32 port, s32 slot);
s32 McSync(s32 mode, s32* function, s32* result);

// --- The PC's side: where the cards live, and the hand that pulls them. ---

// Mounts the cards: root/card0 for port 0 (made, formatted and empty, when it
// is absent or empty) and root/card1 for port 1 when it exists. Messages for
// the user (a folder that is not a card, a lock held by another game) go to
// standard error. An empty root leaves both slots empty.
void mc_lib_mount_root(const std::string& root);
// Real-time runs: the durable commit at the end of a save runs beside the
// game thread, the poll answering "running" (0) meanwhile. Off (the default,
// headless runs on the virtual clock), the close itself waits for it, so runs
// repeat bit for bit.
void mc_lib_set_background_commits(bool on);
// Slot empty, nothing mounted.
void mc_lib_unmount_all();
// The port's card folder ("" when the slot is empty).
std::string mc_lib_card_dir(s32 port);

// Why the card folder holds a file at path ("FOLDER/NAME") that the card
// does not show; "" when there is no such file (mc_store_hidden_why).
std::string mc_lib_hidden_why(s32 port, const std::string& path);

// Pulls the card out of the slot (its staged change dropped) or puts it back
// (read again from its folder; the next McGetInfo answers as after an insertion).
void mc_lib_pull(s32 port);
void mc_lib_insert(s32 port);
// Puts a blank card, never formatted, in the slot in place of the card there
// (pulled first), as a player swaps in a new card: it lives in a temporary
// folder of its own, gone once it is pulled or the run ends, and the slot's
// own card folder is not touched (mc_lib_insert, after a pull, puts that
// card back).
void mc_lib_insert_blank(s32 port);
bool mc_lib_card_in(s32 port);
// Whether the last call McSync handed over as failed on the card (no card,
// another card, a full or refused card, the host's refusal) failed for want
// of the card: it was pulled, or another put in. A job that stopped on the
// card's error then stopped by a player's hand, not the card's refusal.
bool mc_lib_failed_on_a_pull();

// Faults for tests: another card in the slot (the folder read again, calls
// answering MC_ERR_CHANGED until the next McGetInfo); a card type other than
// MC_TYPE_CARD; an error every file and folder call answers (0 clears).
void mc_lib_inject_swap(s32 port);
void mc_lib_inject_type(s32 port, s32 type);
void mc_lib_inject_error(s32 port, s32 error);
