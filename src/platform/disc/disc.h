// The disc in the drive: one tree of files that the I/O processor's file
// service, the disc search and the audio middleware's archive access all read.
// It is a folder or an ISO 9660 image on the PC; the executable mounts it at
// start, tests mount their own.
#pragma once
#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

constexpr u32 DISC_SECTOR_SIZE = 2048;

struct disc_entry {
    std::string name; // as the disc stores it
    std::string path; // stored names from the top, joined by "/"; "" for the top
    bool is_dir = false;
    u32 size = 0; // bytes; files only
    u32 lsn = 0;  // first sector; files only
};

// A folder is served as a tree, any other file as an ISO 9660 image. False,
// with the reason, when the path is neither; the disc mounted before stays.
bool disc_mount(const std::string& host_path, std::string* why);
void disc_unmount();
bool disc_mounted();

// Whether a host folder holds an entry at a game path (each element matched
// ignoring case, as the disc matches it), asked before the folder is
// mounted: only the folders on the way are listed. What the entry is (a
// file, or something a disc cannot hold) the mounted disc tells. False for a
// malformed path.
bool disc_folder_holds(const std::string& folder, std::string_view path);

// The demo disc the build writes beside the executable ("disc"), or "" when
// there is none.
std::string disc_demo_path();

// Looks a game path up (disc_path_split, names matched ignoring case). False
// when there is no disc, the path is malformed or nothing has that name.
bool disc_find(std::string_view path, disc_entry* out);
// Whether the disc holds anything at a game path, a file or not: an entry
// that is no file or folder of a disc (a FIFO, a link) on the way or at
// its end counts, so that a file there that cannot be used is told apart
// from one that is missing. disc_last_error is left as it was.
bool disc_holds(std::string_view path);
// The same for a file: false too (saying so in disc_last_error) when the
// path names a directory.
bool disc_find_file(std::string_view path, disc_entry* out);

// The entries of a directory, in the disc's order. False unless path names a
// directory.
bool disc_list(std::string_view path, std::vector<disc_entry>* out);

// Reads up to size bytes of a file from offset, stopping at its end. Returns
// the byte count, or -1 when the disc cannot deliver them: never a short
// count standing for a failure.
s64 disc_read(const disc_entry& file, u64 offset, void* out, u64 size);
// The same for a caller that says a failure in its own message: the disc's
// fault goes to disc_last_error only, not to the log, so it is said once.
s64 disc_read_unsaid(const disc_entry& file, u64 offset, void* out, u64 size);

// Whole sectors by number, as the drive reads them. False on failure.
bool disc_read_sectors(u32 lsn, u32 count, void* out);

// Why the last failing call failed (also written to the log when the disc
// itself is at fault rather than the caller's path).
const std::string& disc_last_error();

// For the layers that read the disc's files (the archive access): a fault of
// the disc's contents, logged and kept as the last error.
void disc_report_fault(std::string why);
