// Host file work of the memory-card folders: writes that reach the disk
// before they are reported, renames that replace a folder in one step, a lock
// per card folder and where the cards live by default. Every call answers 0 or
// an errno value, never a half-done success.
//
// Tests stop the store in the middle of a change: each write, flush and
// rename is a fault point; host_card_fault_hook runs before each one with its
// number, and when it answers true the operation is cut there (a write writes
// half its bytes), and every later one fails with EIO until the hook is
// cleared, as if the game had been killed at that point.
#pragma once
#include "platform/types.h"

#include <cerrno>
#include <string>
#include <vector>

// $XDG_DATA_HOME/kovir, or $HOME/.local/share/kovir when that variable is
// unset or not absolute ("" when neither is usable).
std::string host_card_default_root();

// Fault injection (see above): set by tests only, left empty in the running
// game, whose card work is never cut on purpose. The count goes on across
// calls until reset.
extern bool (*host_card_fault_hook)(u32 point);
void host_card_fault_reset();
u32 host_card_fault_points();
bool host_card_fault_stopped();
// A path the host refuses to change, as a read-only folder or an immutable
// file does. Set by tests only and left empty in the running game, as the
// fault hook is: there the host's own answers are the refusals. Every call
// that would change the path (make, write, link, rename, swap, remove) asks
// the hook first and fails with the errno it answers (0: go on). It runs
// after the store's last look at what it changes, so tests also use it to
// play another program acting in that moment (a file put into a folder
// about to be moved).
extern int (*host_card_refuse_hook)(const std::string& path);

// What host_card_read and host_card_write_new answer for a path that is there
// as anything but a plain file (a FIFO, a folder, a device, a socket, a
// symbolic link). Such a path is never opened for its bytes (a FIFO would
// hold the game in open() until a writer came), and what is opened is checked
// again once open, so that nothing swapped in meanwhile is read or written.
constexpr int HOST_CARD_NOT_PLAIN = ENXIO;
// What host_card_read answers for a file larger than the caller can take:
// nothing of it is read, and no buffer is sized from it.
constexpr int HOST_CARD_TOO_LARGE = EFBIG;

// Makes a folder (0 also when it is there already as a folder; ENOTDIR when
// it is there as anything else, a symbolic link to a folder included).
int host_card_mkdir(const std::string& path);
// 0 when the path is a plain folder (no symbolic link followed), ENOTDIR
// when it is something else, else the host's errno (ENOENT: absent).
int host_card_check_dir(const std::string& path);
// Writes a whole file and flushes it to the disk (made or emptied first). A
// file there that has another name too (a hard link) is left as it is:
// EEXIST.
int host_card_write_new(const std::string& path, const u8* data, size_t size);
// Reads a whole plain file (no symbolic link followed) of at most max bytes;
// a larger one is HOST_CARD_TOO_LARGE, its size then in *found (when given).
int host_card_read(const std::string& path, std::vector<u8>& out, u64 max, u64* found = nullptr);
// Flushes a folder's entries to the disk.
int host_card_sync_dir(const std::string& path);
// A hard link of a plain file or a symbolic link (never following it).
int host_card_link(const std::string& from, const std::string& to);
// Swaps two folders in one step; ENOSYS or EINVAL when the file system
// cannot (the caller then keeps a journal). Tests set host_card_no_exchange
// to play such a file system.
int host_card_exchange(const std::string& a, const std::string& b);
extern bool host_card_no_exchange;
// Renames; with no_replace an existing target is EEXIST.
int host_card_rename(const std::string& from, const std::string& to, bool no_replace);
// Removes an empty folder (ENOTEMPTY or EEXIST when something is in it; 0
// when it was absent). The store removes what it made by name and then the
// folder with this, so that what another program put in meanwhile stays.
int host_card_remove_dir(const std::string& path);
// Removes a tree (never following symbolic links); 0 when it was absent.
// What can go goes; where (when given) gets the first path the host would
// not remove.
int host_card_remove_tree(const std::string& path, std::string* where = nullptr);

// One entry of a folder as the host has it.
struct host_card_entry {
    std::string name;
    bool is_dir;
    bool is_file; // a plain file (symbolic links are neither)
    u64 size;
    s64 mtime;    // seconds since 1970
    u64 dev, ino; // which file it is: the same pair is the same file
};
int host_card_list(const std::string& path, std::vector<host_card_entry>& out);
// The identity of a plain folder (no symbolic link followed): 0, or ENOTDIR
// when the path is something else, else the host's errno. A folder another
// program put in place of one the store looked at has another identity.
int host_card_dir_id(const std::string& path, u64* dev, u64* ino);
// Whether the path exists (as anything, links not followed).
bool host_card_exists(const std::string& path);
// What the path is, for messages: "a plain file", "a folder", "a FIFO", "a
// symbolic link to a missing file", ...; "nothing" when it is absent.
std::string host_card_what(const std::string& path);
// The same for what was moved from stood to path: a symbolic link is told by
// what it pointed at where it stood (a relative one points elsewhere from
// its new folder).
std::string host_card_what_as_at(const std::string& path, const std::string& stood);

// An exclusive lock held while the descriptor is open; -1 with errno set
// (EWOULDBLOCK: another game holds it).
int host_card_lock(const std::string& dir);
void host_card_unlock(int fd);
