// The pack table, paths and the boot's pack scan.
#include "core/disc/GCDVDEmu.h"

#include "core/disc/CFilePackScpMgr.h"
#include "core/disc/MusyXEmuFile.h"
#include "core/disc/disc_sound.h"
#include "core/os/os.h"
#include "core/util/ScpParser.h"
#include "core/util/UtilPath.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/sound/adxf/adxf.h"
#include "platform/stop/ee_fatal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

FilePack* DVDEmuPackTable[DVD_PACK_MAX];
FilePack* DVDEmuStreamPack[2];
u8* DVDEmuStreamTable[2];
s32 DVDEmuOpenFiles;
s32 DVDEmuReadsInFlight;

disc_sound_client disc_sound;

namespace {

const char FILE_NAME[] = "GCDVDEmu.cpp";
const char DATA_ROOT[] = "KOVIR\\data\\";

// DVDEmuInit creates both objects, and the path and pack-list functions below use them without a
// null check, so it has to run before them.
UtilPath* CPathState;
CFilePackScpMgr* pack_list_reader;
s32 error_code;
DVDEmuErrorCallback error_callback;

// Folds ASCII letters only. The last comparison sees both terminators or a terminator against a
// character, so a prefix is no match: "sndstm" against "sndstmse" ends as NUL against 's'.
bool same_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// Binary search in byte order; the pack-list reader has made sure the names
// are sorted.
s32 find_file(const FilePack* pack, const char* name) {
    // Both bounds are inclusive. With five names and the wanted one at index 3, the range 0 to 4
    // tries 2, then 3 to 4 tries 3. File names must match in case, unlike pack names.
    s32 low = 0, high = pack->count - 1;
    while (low <= high) {
        s32 middle = (low + high) / 2;
        int order = std::strcmp(name, pack->names[middle]);
        if (order == 0) return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// "KOVIR\data\<folder>\<folder><ext>" into out (64 bytes).
void pack_file_path(char* out, const char* folder, const char* ext) {
    // snprintf returns the length it needed, so 64 or more means the path was cut. The folder
    // appears twice: 11 + n + 1 + n + 4 characters must stay below 64, which limits a folder name
    // to 23 characters.
    int n = std::snprintf(out, UTIL_PATH_SIZE, "%s%s\\%s%s", DATA_ROOT, folder, folder, ext);
    if (n < 0 || n >= static_cast<int>(UTIL_PATH_SIZE)) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "pack folder '%s': the path of its %s file does not fit %u bytes", folder,
                        ext, UTIL_PATH_SIZE);
    }
}

// Reads the list of the pack into buffer and parses it.
FilePack* read_pack_list(const char* pack_name, const char* list, void* buffer, s32 size) {
    const std::string shown = disc_path_shown(list);
    s32 need = 0;
    mxeGetFileSize(list, &need);
    // need is the list's sectors + the 64-byte head; 64 more cover the
    // buffer's alignment.
    if (need + 64 > size) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "pack list %s: %d bytes of sectors do not fit the %d-byte buffer",
                        shown.c_str(), need - 64, size);
    }
    if (!mxeLoadFile(list, buffer, 0)) {
        UtilFatalReason(FILE_NAME, __LINE__, "pack list %s cannot be read: %s", shown.c_str(),
                        disc_last_error().c_str());
    }
    // The loaded data starts at the first 64-byte boundary in the buffer, so 0x1004 becomes 0x1040
    // and 0x1000 stays. Its first word is the list's length in bytes, and the text follows after
    // MXE_FILE_HEAD bytes.
    u8* head = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(buffer) + 63) & ~uintptr_t{63});
    u32 length = *reinterpret_cast<u32*>(head);
    if (length < 2) UtilFatalReason(FILE_NAME, __LINE__, "pack list %s is empty", shown.c_str());
    // Drops only the reader's pointer; the previous pack lives on in DVDEmuPackTable. Without
    // this, Load would return null for the second pack and the check below would stop the program.
    pack_list_reader->ClearRecord();
    FilePack* pack =
        pack_list_reader->Load(reinterpret_cast<const char*>(head + MXE_FILE_HEAD), length, list);
    UTIL_REQUIRE(pack != nullptr, FILE_NAME, __LINE__);
    std::snprintf(pack->name, sizeof pack->name, "%s", pack_name);
    return pack;
}

// A member whose entry gives it no bytes (the archive's table zeroed there)
// is refused by its reader naming the member alone: the archive, the
// damaged file, is named here first.
void warn_of_empty_members(s32 partition, const char* archive, const FilePack* pack) {
    // Opens each member just to ask its size and closes it before the next. A member that does not
    // open is passed over, and an empty one gives a warning while the boot goes on.
    for (s32 i = 0; i < pack->count; ++i) {
        ADXF f = ADXF_OpenAfs(partition, i);
        if (!f) continue;
        const s32 bytes = ADXF_GetFsizeByte(f);
        ADXF_Close(f);
        if (bytes == 0) {
            ee_warning("%s: its table gives file %d (%s) no bytes",
                       disc_path_shown(archive).c_str(), i, pack->names[i]);
        }
    }
}

} // namespace

void DVDEmuInit() {
    CScpParser* parser = UtilNewInSystemHeap<CScpParser>();
    // The parser has to be initialised before the reader's Init, which registers separators and
    // keywords on it.
    parser->Init(nullptr, 32, 5, 10);
    pack_list_reader = UtilNewInSystemHeap<CFilePackScpMgr>();
    pack_list_reader->Init(parser);
    CPathState = UtilNewInSystemHeap<UtilPath>();
    CPathState->PathInit(DATA_ROOT);
    DVDEmuRequestsInit();
    // A null first slot makes DVDEmuFindPack report no match, so DVDEmuLoadPacks can already call
    // it for the first folder.
    std::memset(DVDEmuPackTable, 0, sizeof DVDEmuPackTable);
    DVDEmuStreamPack[0] = DVDEmuStreamPack[1] = nullptr;
    DVDEmuStreamTable[0] = DVDEmuStreamTable[1] = nullptr;
    DVDEmuOpenFiles = 0;
    DVDEmuReadsInFlight = 0;
    error_code = 0;
    error_callback = nullptr;
}

void DVDEmuLoadPacks(void* buffer, s32 size) {
    UTIL_REQUIRE(buffer != nullptr && size > 0, FILE_NAME, __LINE__);
    // The root of the listing is the data folder: "./" is resolved against the current directory,
    // which this sets to "/" and which stays so after the scan.
    DVDEmuChangeDir("/");
    DVDEmuDir dir;
    DVDEmuOpenDir("./", &dir, 0);
    DVDEmuDirEntry entry;
    s32 index = 0;
    while (DVDEmuReadDir(&dir, &entry, 0)) {
        if (!entry.is_dir) continue;
        const char* folder = entry.name;
        char list[UTIL_PATH_SIZE];
        pack_file_path(list, folder, ".scp");
        // A folder without its list is skipped without using up an index, so the table has no gaps
        // and its first null slot marks the end.
        if (!mxeFileExists(list, 0)) continue;
        if (index >= DVD_PACK_MAX) {
            UtilFatalReason(FILE_NAME, __LINE__, "pack %s: the disc holds more than %d packs",
                            disc_path_shown(list).c_str(), DVD_PACK_MAX);
        }
        // The list's path has already bounded the folder's name well below
        // the 32 bytes of a pack name.
        char name[DVD_NAME_SIZE];
        // The name keeps a trailing separator because DVDConvPToE looks packs up by the part of a
        // path up to and including its last one.
        std::snprintf(name, sizeof name, "%s\\", folder);
        // Must run before the pack enters the table, or the pack would find itself. Lookup ignores
        // case and returns the first match, so a second such folder could never be reached.
        if (s32 twin = DVDEmuFindPack(name); twin >= 0) {
            UtilFatalReason(FILE_NAME, __LINE__, "pack folders '%s' and '%s' differ only in case",
                            disc_path_shown(DVDEmuPackTable[twin]->name).c_str(),
                            disc_path_shown(name).c_str());
        }
        FilePack* pack = read_pack_list(name, list, buffer, size);
        // The stream slots point to the same records as the pack table, not to copies.
        if (same_ignoring_case(folder, "sndstm")) DVDEmuStreamPack[0] = pack;
        if (same_ignoring_case(folder, "sndstmse")) DVDEmuStreamPack[1] = pack;
        DVDEmuPackTable[index] = pack;

        char archive[UTIL_PATH_SIZE];
        pack_file_path(archive, folder, ".afs");
        // The partition number equals the table index, so the upper half of an entry number
        // identifies both the name list and the archive.
        mxeLoadAfsPartition(index, archive, pack->count, 0);
        s32 held = ADXF_GetNumFiles(index);
        if (held < 0) {
            UtilFatalReason(FILE_NAME, __LINE__, "pack archive %s cannot be read: %s",
                            disc_path_shown(archive).c_str(), disc_last_error().c_str());
        }
        // List and archive are tied by position alone, so a differing count means that names may
        // stand for the wrong members.
        if (held != pack->count) {
            UtilFatalReason(FILE_NAME, __LINE__, "pack list %s names %d files, but %s holds %d",
                            disc_path_shown(list).c_str(), pack->count,
                            disc_path_shown(archive).c_str(), held);
        }
        warn_of_empty_members(index, archive, pack);
        ++index;
    }
    DVDEmuCloseDir(&dir, 0);
}

void DVDEmuLoadStreamScripts(void* buffer, s32 size) {
    UTIL_REQUIRE(buffer != nullptr && size > 0, FILE_NAME, __LINE__);
    // Without a registered loader nothing is read here, and DVDEmuGetStreamParam stops the program
    // for as long as the flag table is null.
    if (disc_sound.load_stream_scripts) disc_sound.load_stream_scripts(buffer, size);
}

u8 DVDEmuGetStreamParam(s32 pack_kind, s32 index) {
    UTIL_REQUIRE(pack_kind == 0 || pack_kind == 1, FILE_NAME, __LINE__);
    const FilePack* pack = DVDEmuStreamPack[pack_kind];
    UTIL_REQUIRE(pack != nullptr && DVDEmuStreamTable[pack_kind] != nullptr, FILE_NAME, __LINE__);
    UTIL_REQUIRE(index >= 0 && index < pack->count, FILE_NAME, __LINE__);
    return DVDEmuStreamTable[pack_kind][index];
}

s32 DVDEmuChangeDir(const char* path) {
    UTIL_REQUIRE(path != nullptr, FILE_NAME, __LINE__);
    CPathState->PathChangeDir(path);
    return 1;
}

const char* DVDEmuMakeFullPath(const char* path) {
    return CPathState->PathMakeFull(path);
}

void DVDEmuPathInData(const char* path, s32 relative, char* rest) {
    UTIL_REQUIRE(path != nullptr && rest != nullptr, FILE_NAME, __LINE__);
    char full[UTIL_PATH_SIZE];
    if (relative) {
        std::strcpy(full, DVDEmuMakeFullPath(path));
    } else {
        size_t n = std::strlen(path);
        if (n >= UTIL_PATH_SIZE) {
            UtilFatalReason(FILE_NAME, __LINE__, "path '%.200s' does not fit %u bytes",
                            disc_path_shown(path).c_str(), UTIL_PATH_SIZE);
        }
        // Runs to i == n so that the terminator is copied too. Separators become backslashes, as
        // in the root that the path is compared with.
        for (size_t i = 0; i <= n; ++i)
            full[i] = path[i] == '/' ? '\\' : path[i];
    }
    // Whole elements up to the root, so that "KOVIR\database\" is no match.
    // What is taken is never longer than the path it comes from.
    char taken[UTIL_PATH_SIZE] = {};
    char element[UTIL_PATH_SIZE];
    const char* next = full;
    // For "KOVIR\data\stage\a.tpl" taken grows to "KOVIR\" and then "KOVIR\data\", which equals
    // the root and leaves next at "stage\a.tpl". For "KOVIR\database\a.tpl" no step equals the
    // root, so next runs out and the program stops.
    while (!same_ignoring_case(taken, CPathState->root)) {
        if (!next) {
            UtilFatalReason(FILE_NAME, __LINE__, "'%s' is not a path inside %s",
                            disc_path_shown(path).c_str(),
                            disc_path_shown(CPathState->root).c_str());
        }
        next = PathSplitFirst(element, next);
        std::strcat(taken, element);
    }
    // A path that is the root itself gives an empty rest, which DVDConvPToE then refuses because
    // it holds no separator.
    std::snprintf(rest, UTIL_PATH_SIZE, "%s", next ? next : "");
}

s32 DVDEmuFindPack(const char* name) {
    for (s32 i = 0; i < DVD_PACK_MAX && DVDEmuPackTable[i]; ++i) {
        if (same_ignoring_case(DVDEmuPackTable[i]->name, name)) return i;
    }
    return -1;
}

s32 DVDConvPToE(const char* path, s32 relative, s32* out_pack, s32* out_index) {
    // Set before any lookup, so both early returns of -1 leave the outputs at -1 as well.
    if (out_pack) *out_pack = -1;
    if (out_index) *out_index = -1;
    char rest[UTIL_PATH_SIZE];
    DVDEmuPathInData(path, relative, rest);
    const char* slash = std::strrchr(rest, '\\');
    if (!slash) {
        UtilFatalReason(FILE_NAME, __LINE__, "'%s' names no pack folder inside %s",
                        disc_path_shown(path).c_str(), disc_path_shown(CPathState->root).c_str());
    }
    // Counts the separator, so "stage\a.tpl" gives 6 and the folder "stage\". As the split is at
    // the last backslash, "a\b\c" asks for the pack "a\b\", which no single folder's name equals.
    size_t folder_length = static_cast<size_t>(slash - rest) + 1;
    const char* file = slash + 1;
    if (folder_length >= DVD_NAME_SIZE || std::strlen(file) >= DVD_NAME_SIZE) {
        UtilFatalReason(FILE_NAME, __LINE__,
                        "'%s': a pack folder or file name longer than %u characters",
                        disc_path_shown(path).c_str(), DVD_NAME_SIZE - 1);
    }
    char folder[DVD_NAME_SIZE];
    std::memcpy(folder, rest, folder_length);
    folder[folder_length] = 0;
    s32 pack = DVDEmuFindPack(folder);
    // A missing pack returns without a message, whereas a file missing from a known pack is
    // reported below.
    if (pack < 0) return -1;
    s32 index = find_file(DVDEmuPackTable[pack], file);
    if (index < 0) {
        OSReport("DVDConvPToE warning: can't find file[%s] in afs pack.\n",
                 disc_path_shown(path).c_str());
        return -1;
    }
    if (out_pack) *out_pack = pack;
    if (out_index) *out_index = index;
    // Pack 2, file 5 gives 0x20005. Packs stay below 50 and file indices below 65535, so the two
    // parts cannot overlap and a valid entry is never negative.
    return pack << 16 | index;
}

const char* DVDEmuWhyNotOpened(const char* path) {
    // Shared by all calls: a returned text built here lasts until the next call overwrites it.
    static char reason[3 * UTIL_PATH_SIZE];
    char rest[UTIL_PATH_SIZE];
    DVDEmuPathInData(path, 1, rest);
    const char* slash = std::strrchr(rest, '\\');
    if (!slash) return "it names no pack folder";
    char folder[UTIL_PATH_SIZE];
    // Cut without the separator because pack_file_path adds its own; the pack lookup below needs
    // it back at the end of the name.
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - rest), rest);
    char list[UTIL_PATH_SIZE];
    pack_file_path(list, folder, ".scp");
    char name[UTIL_PATH_SIZE + 1];
    std::snprintf(name, sizeof name, "%s\\", folder);
    const s32 pack = DVDEmuFindPack(name);
    if (pack >= 0 && find_file(DVDEmuPackTable[pack], slash + 1) >= 0) {
        // Named, but its archive did not give it: the disc said why.
        std::snprintf(reason, sizeof reason, "%s", disc_last_error().c_str());
    } else if (pack >= 0) {
        std::snprintf(reason, sizeof reason, "the pack list %s does not name it",
                      disc_path_shown(list).c_str());
    } else {
        // The boot takes a folder without its list for no pack at all: say
        // what became of the list.
        disc_entry file;
        if (disc_find_file(list, &file)) {
            std::snprintf(reason, sizeof reason, "no pack holds it (%s was not read)",
                          disc_path_shown(list).c_str());
        } else {
            std::snprintf(reason, sizeof reason, "no pack holds it: %s", disc_last_error().c_str());
        }
    }
    return reason;
}

s32 DVDEmuConvertPathToEntry(const char* path) {
    return DVDConvPToE(path, 1, nullptr, nullptr);
}

const char* DVDEmuEntryName(s32 entry) {
    // One buffer for all calls, so a second call overwrites the first result; a message that shows
    // two entries has to copy one of them.
    static char name[2 * DVD_NAME_SIZE + 16];
    s32 pack = entry >> 16, index = entry & 0xffff;
    // The order of the tests matters: a negative entry gives a negative pack, which must not reach
    // the table. Entry -1 therefore yields "entry 0xffffffff".
    if (entry < 0 || pack >= DVD_PACK_MAX || !DVDEmuPackTable[pack] ||
        index >= DVDEmuPackTable[pack]->count) {
        std::snprintf(name, sizeof name, "entry 0x%08x", static_cast<u32>(entry));
    } else {
        // (The packs' names keep the separator the game writes.)
        std::snprintf(name, sizeof name, "%s",
                      disc_path_shown(std::string(DVDEmuPackTable[pack]->name) +
                                      DVDEmuPackTable[pack]->names[index])
                          .c_str());
    }
    return name;
}

// Only stores the code; the callback hears of it when DVDEmuRaiseError is called.
void DVDEmuSetError(s32 code) {
    error_code = code;
}

s32 DVDEmuGetError() {
    return error_code;
}

void DVDEmuRaiseError() {
    if (error_callback) error_callback(error_code);
}

// Null removes the callback, after which DVDEmuRaiseError does nothing. The returned value lets a
// caller put the earlier one back.
DVDEmuErrorCallback DVDEmuSetErrorCallback(DVDEmuErrorCallback callback) {
    DVDEmuErrorCallback previous = error_callback;
    error_callback = callback;
    return previous;
}
