// The game's files: a disc file through the DVD emulation, or a file already
// held in emulated ARAM (made by loadable modules). Loaders open a file,
// read it whole into a buffer of file_length bytes and close it. Reads are
// synchronous; while one waits, the sound server and the disc server run.
#pragma once
#include "core/disc/GCDVDEmu.h"
#include "platform/types.h"

enum : u32 {
    FILE_KIND_DISC = 0,
    FILE_KIND_ARAM = 1,
};

struct file_handle {
    u32 kind;
    DVDEmuFileInfo info; // disc files
    u32 aram_address;    // ARAM files
    u32 length;          // ARAM files: bytes
};

// The path file_open is working on, for diagnostics; null between calls.
extern const char* file_open_name;
// The end of the ARAM file area: the emulated ARAM's base + 0x40000.
extern u32 aram_file_area_end;
// Disc reads finished since boot: what the loading picture watches.
extern u32 file_disc_read_count;

// 1, or 0 for a path no pack holds or a file that cannot be opened; the
// caller reports its own failure. path is relative to the DVD current
// directory.
s32 file_open(const char* path, file_handle* handle);
s32 file_open_entry(s32 entry, file_handle* handle);
// Reads size bytes from offset into buffer. Disc files answer the file's
// length; callers test only for a negative result, which never comes: a
// read the disc cannot deliver stops the program naming the file.
s32 file_read(file_handle* handle, void* buffer, s32 size, s32 offset);
// The file's length in bytes (a disc file's as its pack records it).
s32 file_length(file_handle* handle);
s32 file_close(file_handle* handle);
void aram_file_area_init();

// Waits for the disc read (or the cancel) to finish, running the sound
// server and the disc server; the read answers the file's length.
s32 dvd_read_sync(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset);
s32 dvd_cancel_sync(DVDEmuFileInfo* info);
