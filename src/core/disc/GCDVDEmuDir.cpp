// Listing a disc folder or the files of a pack.
#include "core/disc/GCDVDEmu.h"

#include "core/util/UtilPath.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "platform/iop/iop_file.h"

#include <cstdio>
#include <cstring>

namespace {

// Lists a folder of the disc or the files of a pack through one DVDEmuDir, one entry per read
// call. Opening resets the DVDEmuDir and picks the source by pack_mode, and reading and closing
// must be given the same pack_mode. A disc listing stays one entry ahead in attr and name, while a
// pack listing steps next through the pack's name table. Both mark the end in dir->end, so a disc
// folder that cannot be opened lists as empty, whereas a missing or empty pack is fatal.
const char FILE_NAME[] = "GCDVDEmu.cpp";

bool is_dot_entry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Reads the disc entry that the next DVDEmuReadDir hands out, passing over
// "." and "..".
void read_ahead(DVDEmuDir* dir) {
    iop_dirent entry;
    do {
        // A read error ends the listing in the same way as running out of entries.
        if (iop_dread(dir->fd, &entry) <= 0) {
            dir->end = 1;
            return;
        }
    } while (is_dot_entry(entry.name));
    dir->attr = entry.attr;
    std::snprintf(dir->name, sizeof dir->name, "%s", entry.name);
}

void open_disc_folder(const char* path, DVDEmuDir* dir) {
    char device_path[16 + UTIL_PATH_SIZE];
    int n = std::snprintf(device_path, sizeof device_path, "cdrom0:\\%s", DVDEmuMakeFullPath(path));
    for (int i = 0; i < n; ++i) {
        char c = device_path[i];
        if (c >= 'a' && c <= 'z') device_path[i] = static_cast<char>(c - 32);
    }
    if (n > 0 && device_path[n - 1] == '\\') device_path[n - 1] = 0;
    dir->fd = iop_dopen(device_path);
    if (dir->fd < 0) {
        dir->end = 1;
        return;
    }
    read_ahead(dir);
}

void open_pack(const char* path, DVDEmuDir* dir) {
    char folder[UTIL_PATH_SIZE];
    DVDEmuPathInData(path, 1, folder);
    size_t n = std::strlen(folder);
    if (n == 0 || folder[n - 1] != '\\') {
        // Room is needed for two more bytes, the separator and the terminator, which the memcpy
        // below writes together.
        if (n + 1 >= sizeof folder)
            UtilFatalReason(FILE_NAME, __LINE__, "'%s': too long", disc_path_shown(path).c_str());
        std::memcpy(folder + n, "\\", 2);
    }
    dir->pack = DVDEmuFindPack(folder);
    if (dir->pack < 0 || DVDEmuPackTable[dir->pack]->count < 1) {
        UtilFatalReason(FILE_NAME, __LINE__, "'%s' names no pack (looked for '%s')",
                        disc_path_shown(path).c_str(), disc_path_shown(folder).c_str());
    }
}

} // namespace

void DVDEmuOpenDir(const char* path, DVDEmuDir* dir, s32 pack_mode) {
    UTIL_REQUIRE(path != nullptr && dir != nullptr, FILE_NAME, __LINE__);
    dir->end = 0;
    dir->fd = -1;
    dir->attr = 0;
    dir->name[0] = 0;
    dir->pack = -1;
    dir->next = 0;
    if (pack_mode)
        open_pack(path, dir);
    else
        open_disc_folder(path, dir);
}

s32 DVDEmuReadDir(DVDEmuDir* dir, DVDEmuDirEntry* entry, s32 pack_mode) {
    UTIL_REQUIRE(dir != nullptr && entry != nullptr, FILE_NAME, __LINE__);
    // The mode must match the one given at opening, which shows in dir->pack; a listing that has
    // ended passes in either mode.
    UTIL_REQUIRE((pack_mode != 0) == (dir->pack >= 0) || dir->end, FILE_NAME, __LINE__);
    if (dir->end) return 0;
    entry->name = entry->storage;
    if (pack_mode) {
        const FilePack* pack = DVDEmuPackTable[dir->pack];
        entry->is_dir = 0;
        std::snprintf(entry->storage, sizeof entry->storage, "%s", pack->names[dir->next]);
        // The end is marked along with the last name: with 3 files the third call still returns 1,
        // and the fourth returns 0.
        if (++dir->next >= pack->count) dir->end = 1;
    } else {
        entry->is_dir = (dir->attr & IOP_ATTR_DIR) != 0;
        std::snprintf(entry->storage, sizeof entry->storage, "%s", dir->name);
        // This must follow the copies above, because it overwrites attr and name with the
        // following entry.
        read_ahead(dir);
    }
    return 1;
}

// A folder that never opened has nothing to close.
void DVDEmuCloseDir(DVDEmuDir* dir, s32 pack_mode) {
    UTIL_REQUIRE(dir != nullptr, FILE_NAME, __LINE__);
    if (!pack_mode && dir->fd >= 0) {
        UTIL_REQUIRE(iop_dclose(dir->fd) == 0, FILE_NAME, __LINE__);
        dir->fd = -1;
    }
    dir->end = 1;
}
