// The DVD file access the game is written against, emulated over file packs.
// Game code names files with the paths of the disc it was first written for
// ('/init/common.gma', 'stage/STAGE001.lz'); on the disc nearly every file is an entry of a pack: a
// folder under "KOVIR\data\" holding an AFS archive and a ".scp" list that
// names the archive's entries by index. A file is addressed by its entry
// number, pack index << 16 | file index, and read in whole 2048-byte sectors
// through the audio middleware's archive access.
//
// Boot: DVDEmuInit, then DVDEmuLoadPacks and DVDEmuLoadStreamScripts with one
// shared work buffer (DVD_PACK_BUFFER_SIZE, then DVD_STREAM_SCRIPT_SIZE).
#pragma once
#include "platform/types.h"

struct adxf_file;

constexpr s32 DVD_SECTOR_SIZE = 2048;
constexpr s32 DVD_PACK_MAX = 50;
// Pack names (the folder and its "\") and file names, with the terminator.
constexpr u32 DVD_NAME_SIZE = 32;
// Entry numbers keep the file index in 16 bits.
constexpr s32 DVD_PACK_FILES_MAX = 65535;
constexpr s32 DVD_REQUEST_MAX = 30;
// The boot's work buffer, and the part of it the stream scripts may use.
constexpr s32 DVD_PACK_BUFFER_SIZE = 112640;
constexpr s32 DVD_STREAM_SCRIPT_SIZE = 102400;

// A file pack: its folder name with "\" ("stage\") and the names of its
// archive's entries by index, in ascending byte order.
struct FilePack {
    char name[DVD_NAME_SIZE];
    s32 count;
    char (*names)[DVD_NAME_SIZE];
};

// Packs by index in the order the boot found them; the first null slot ends
// the table.
extern FilePack* DVDEmuPackTable[DVD_PACK_MAX];
// The stream packs "sndstm" (0) and "sndstmse" (1), and their loop flags: one
// byte per file, filled from the stream scripts (null until then).
extern FilePack* DVDEmuStreamPack[2];
extern u8* DVDEmuStreamTable[2];
// Files opened and not closed; reads between their request and their end.
extern s32 DVDEmuOpenFiles;
extern s32 DVDEmuReadsInFlight;

struct DVDEmuFileInfo;
// result: bytes read, 0 for a completed cancel, -1 for an error, -3 cancelled.
typedef void (*DVDEmuCallback)(s32 result, DVDEmuFileInfo* info);
typedef void (*DVDEmuErrorCallback)(s32 code);

constexpr s32 DVD_RESULT_ERROR = -1;
constexpr s32 DVD_RESULT_CANCELED = -3;

enum : s32 {
    DVD_STATE_IDLE = 0, // or done
    DVD_STATE_READING = 1,
    DVD_STATE_CANCELED = 10,
};

void DVDEmuFileInfoInit(DVDEmuFileInfo* info);

// One per open file, embedded in the file's handle; the queued read requests
// have the same layout. The middleware handle is held only while a read
// runs, so a record is busy exactly while it is set.
struct DVDEmuFileInfo {
    DVDEmuFileInfo() { DVDEmuFileInfoInit(this); }
    DVDEmuFileInfo(const DVDEmuFileInfo&) = delete;
    DVDEmuFileInfo& operator=(const DVDEmuFileInfo&) = delete;

    DVDEmuCallback command_callback; // told when a cancel completes
    u8 cancel_request;
    DVDEmuFileInfo* owner; // the record itself unless set
    s32 entry;             // -1 when closed
    s32 length;            // the file's bytes; -1 when closed
    adxf_file* handle;
    DVDEmuCallback file_callback; // told when a queued read ends
    u8 first_chunk;
    u8* bounce;
    u8* dest;
    s32 start_sector;
    s32 head_offset; // bytes to skip in the first sector
    s32 bytes_left;
    s32 sectors_in_flight;
    s32 sectors_left;
    s32 state;
};

// The reset values: no callbacks, owner itself, closed, idle.
void DVDEmuFileInfoReset(DVDEmuFileInfo* info);

// Creates the pack-list reader, the path state (root "KOVIR\data\", current
// directory "/") and the request queue; forgets every pack.
void DVDEmuInit();
// Registers every pack on the disc: its list read into buffer (size bytes),
// its archive as the middleware partition of its index. A list that is too
// long, malformed or unsorted, or that disagrees with its archive, stops the
// program naming the file.
void DVDEmuLoadPacks(void* buffer, s32 size);
// The loop flags of the stream packs from their stream scripts, read by the
// sound subsystem's stream-script manager with buffer (size bytes).
void DVDEmuLoadStreamScripts(void* buffer, s32 size);
// The loop-flag byte of file index of stream pack pack_kind.
u8 DVDEmuGetStreamParam(s32 pack_kind, s32 index);

// Changes the current directory for later relative names; returns 1.
s32 DVDEmuChangeDir(const char* path);
// The entry number of path (relative: against the current directory, else a
// path from the disc's top through "KOVIR\data\"), or -1 when no pack holds
// it. out_pack and out_index (may be null) receive its place, -1 when not
// found. A path that does not fit 64 bytes, lies outside "KOVIR\data\" or
// names no pack folder stops the program.
s32 DVDConvPToE(const char* path, s32 relative, s32* out_pack, s32* out_index);
s32 DVDEmuConvertPathToEntry(const char* path);
// Why DVDEmuOpen(path) failed, for messages: the pack's list is missing (or
// no file), the list does not name it, or what the disc said.
const char* DVDEmuWhyNotOpened(const char* path);
// "stage/st001.tpl" for an entry number, for messages: the file's place
// under "KOVIR/data/" with the disc's own separators.
const char* DVDEmuEntryName(s32 entry);
// The bytes of the file of an entry as its archive records them, without
// opening it for reading (an empty file is 0, which DVDEmuFastOpen refuses);
// -1 when the entry names no file that can be opened.
s32 DVDEmuEntryLength(s32 entry);

// 1 on success; 0 (after the error callback) when the entry cannot be opened.
s32 DVDEmuFastOpen(s32 entry, DVDEmuFileInfo* info);
s32 DVDEmuOpen(const char* path, DVDEmuFileInfo* info);
s32 DVDEmuGetLength(const DVDEmuFileInfo* info);
s32 DVDEmuClose(DVDEmuFileInfo* info);
// Reads size bytes from offset (a multiple of 4) into buffer and returns
// size. The disc moves whole sectors: a read may run on into the file's last
// sector (loaders round their buffers up), where the bytes past the file's
// end read as zeros. A read past that sector, or one the disc cannot
// deliver, stops the program naming the file.
s32 DVDEmuRead(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset);
// DVDEmuRead, then callback(result, info); the read is done when it returns.
s32 DVDReadAsync(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset, DVDEmuCallback callback);
// Queues a read for DVDEmuServer, which moves it in steps of at most 100
// sectors and then calls callback(size, info). 0 when the queue is full.
// The resident program reads synchronously; loadable modules may queue.
s32 DVDEmuQueueRead(DVDEmuFileInfo* info, void* buffer, s32 size, s32 offset,
                    DVDEmuCallback callback);
// Cancels the queued read of info's file: the server drops it at its next
// step and tells callback and the read's own callback -3; with none queued,
// callback(0, info) at once. Returns 1.
s32 DVDEmuCancel(DVDEmuFileInfo* info, DVDEmuCallback callback);
// One step of the first queued read; nothing while the error code is -1.
void DVDEmuServer();

void DVDEmuSetError(s32 code);
s32 DVDEmuGetError();
// Calls the error callback with the stored code when one is set.
void DVDEmuRaiseError();
// Returns the previous callback.
DVDEmuErrorCallback DVDEmuSetErrorCallback(DVDEmuErrorCallback callback);

// Directory listing, of a disc folder (pack_mode 0) or of a pack's files
// (pack_mode 1).
struct DVDEmuDir {
    u8 end;
    s32 fd;   // the disc directory; negative when none is open
    u32 attr; // of the entry read ahead (disc mode)
    char name[256];
    s32 pack; // -1 when listing a disc folder
    s32 next; // the next file index (pack mode)
};

struct DVDEmuDirEntry {
    u8 is_dir;
    char* name; // points into storage
    char storage[256];
};

// Opens path (relative to the current directory). A disc folder that cannot
// be opened lists nothing; a pack that does not exist stops the program.
void DVDEmuOpenDir(const char* path, DVDEmuDir* dir, s32 pack_mode);
// 1 with entry filled, 0 after the last entry.
s32 DVDEmuReadDir(DVDEmuDir* dir, DVDEmuDirEntry* entry, s32 pack_mode);
void DVDEmuCloseDir(DVDEmuDir* dir, s32 pack_mode);

// For the DVD emulation's own files: the part of path inside "KOVIR\data\"
// (relative: resolved against the current directory first) in rest (64
// bytes); stops the program for a path outside it.
void DVDEmuPathInData(const char* path, s32 relative, char* rest);
// root + current directory + path resolved (64 bytes; too long stops).
const char* DVDEmuMakeFullPath(const char* path);
// The pack whose name equals name ignoring case ("stage\"), or -1.
s32 DVDEmuFindPack(const char* name);
// Sets up the request queue; part of DVDEmuInit.
void DVDEmuRequestsInit();
