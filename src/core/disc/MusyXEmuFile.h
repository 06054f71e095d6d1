// Whole-file reads for the sound code and the DVD emulation, through the
// audio middleware's file access: a plain disc file by name, or an entry of a
// file pack. Loaded files keep a 64-byte head: at the buffer's first 64-byte
// boundary a u32 with the file's length in bytes, the file's whole sectors
// 64 bytes after it (the bytes past its end read as zeros). A failed open or read sets the DVD error code to -1,
// raises the DVD error callback and answers failure.
#pragma once
#include "platform/types.h"

constexpr u32 MXE_FILE_HEAD = 64;

typedef void* (*mxe_alloc_hook)(u32 size); // bit 31 of size: zero-filled
typedef void (*mxe_free_hook)(void* block);

// The allocator of mxeLoadFile without a buffer (and of the bank code). The
// block it returns must hold a 64-byte-aligned head and the size after it.
void mxeSetMemHooks(mxe_alloc_hook alloc, mxe_free_hook free);
mxe_alloc_hook mxeGetAllocHook();
mxe_free_hook mxeGetFreeHook();

// The file name (from_pack: a game path found in the packs, else a plain
// disc file by name, too) into buffer, or into a new block of the hook when
// buffer is null. Returns the buffer or block, or 0 on failure. A given
// buffer must hold 63 + 64 + the file's whole sectors.
void* mxeLoadFile(const char* name, void* buffer, s32 from_pack);
// Opens name through the middleware: from_pack, an entry of the packs when
// they list it, else a plain disc file by name. Null when neither opens.
struct adxf_file;
adxf_file* mxeOpenFile(const char* name, s32 from_pack);
// A plain disc file at the buffer's first 64-byte boundary, without a head;
// returns that boundary, or 0 on failure.
void* mxeReadFile(const char* name, void* buffer);
// The file's size in bytes, or -1 when it cannot be opened; buffer_size
// (may be null) receives what mxeLoadFile needs past the alignment: its
// whole sectors + 64.
s32 mxeGetFileSize(const char* name, s32* buffer_size);
// 1 when the file can be opened: from_pack, when a pack lists it; else a
// plain disc file. Neither warns nor sets the error code.
s32 mxeFileExists(const char* name, s32 from_pack);
// Registers the AFS archive name as middleware partition with file_count
// entries (wide: the table format for more entries) and waits for its table.
// Returns 1, or 0 after the disc error when the table cannot be read. A bad
// partition number or count, or an archive missing from the disc, stops the
// program.
s32 mxeLoadAfsPartition(s32 partition, const char* name, s32 file_count, s32 wide);
