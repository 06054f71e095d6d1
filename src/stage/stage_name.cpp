// Stage names: "/stgname/<language>.str", line n the name of stage id n.
// The file is indexed once; a name is read from the disc when asked for.
#include "core/disc/file.h"
#include "core/disc/file_request.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "platform/stop/ee_fatal.h"
#include "stage/stage_fog.h"
#include "platform/stop/ee_printable.h"

#include <cstdio>
#include <cstring>

s32 stage_name_entry = -1;

namespace {

constexpr s32 LANGUAGES = 6;
const char* const language_codes[LANGUAGES] = {"usa", "ger", "fra", "spa", "ita", "jpn"};

s32 language_entries[LANGUAGES] = {-1, -1, -1, -1, -1, -1};
u32 file_bytes;                       // the open file's length rounded up to 32
u32 text_bytes;                       // the open file's own length
bool missing_line_told;               // a name asked past the file's end was told of
u32 line_start[STAGE_NAME_LINES + 1]; // line n starts here; lines past the end start at the end
u32 line_length[STAGE_NAME_LINES];    // without its line feed

u8 name_work[64 * 1024];

bool line_end(u8 c) {
    return c == 0 || c == '\n';
}

// The file of the open entry, read whole into buffer (file_bytes bytes).
void read_file(void* buffer) {
    file_handle fh;
    if (!file_open_entry(stage_name_entry, &fh)) {
        OSPanicReason("stage_name.cpp", __LINE__, "%s: the stage-name file cannot be opened",
                      DVDEmuEntryName(stage_name_entry));
    }
    file_read(&fh, buffer, s32(file_bytes), 0);
    file_close(&fh);
}

} // namespace

void stage_name_init(s32 language) {
    for (s32 i = 0; i < LANGUAGES; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "/stgname/%s.str", language_codes[i]);
        language_entries[i] = DVDEmuConvertPathToEntry(path);
    }
    if (language < 0 || language >= LANGUAGES) language = 0;
    stage_name_open(language_entries[language]);
}

namespace {

// A file cut after a whole line reads well up to its end: the stages past
// it would go nameless without a word until one of them is played. Said at
// once when the disc holds a stage the file has no line for.
void tell_lines_short_of_the_disc(u32 length) {
    for (s32 stage = STAGE_NAME_LINES - 1; stage >= 0 && line_start[stage] >= length; --stage) {
        char path[32];
        std::snprintf(path, sizeof path, "/stage/STAGE%03d.lz", stage);
        if (DVDEmuConvertPathToEntry(path) < 0) continue;
        ee_warning("%s: no line for stage %d, which the disc holds: the file ends before it (%u "
                   "bytes); the names past its end are left empty",
                   DVDEmuEntryName(stage_name_entry), stage, length);
        missing_line_told = true;
        return;
    }
}

} // namespace

s32 stage_name_open(s32 entry) {
    if (entry < 0) return 0;
    file_handle fh;
    if (!file_open_entry(entry, &fh)) return 0;
    u32 length = u32(file_length(&fh));
    file_close(&fh);
    stage_name_entry = entry;
    file_bytes = (length + 31) & ~31u;
    auto* text =
        static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, file_bytes, "stage_name.cpp", __LINE__));
    read_file(text);
    u32 at = 0;
    for (s32 n = 0; n <= STAGE_NAME_LINES; ++n) {
        line_start[n] = at;
        u32 end = at;
        while (end < length && !line_end(text[end]))
            ++end;
        if (n < STAGE_NAME_LINES) line_length[n] = end - at;
        at = end < length ? end + 1 : end;
    }
    // Every line ends in a line feed: a file whose last byte is none was cut
    // short inside its last line. The names it holds are still used.
    if (length > 0 && !line_end(text[length - 1])) {
        std::fprintf(stderr, "kovir: %s: the last line has no line feed: the file is cut short\n",
                     ee_printable(DVDEmuEntryName(entry)).c_str());
    }
    // A zero ends a line too (as a padded file's end does); one with text
    // after it was written over a line, and every name after it is read a
    // line late. Read as it stands, and said.
    u32 text_end = length;
    while (text_end > 0 && text[text_end - 1] == 0)
        --text_end;
    if (const void* zero = std::memchr(text, 0, text_end)) {
        ee_warning("%s: a zero byte at %u inside its text ends a line there: the names after it "
                   "are read a line late",
                   DVDEmuEntryName(entry), u32(static_cast<const u8*>(zero) - text));
    }
    OSFreeToHeap(OSGetCurrentHeap(), text);
    text_bytes = length;
    missing_line_told = false;
    tell_lines_short_of_the_disc(length);
    return 1;
}

namespace {

// A stage asked for whose line lies past the end of the file: the file was
// cut short, or lacks lines its stages need. The name reads empty; that is
// said once for the file.
void tell_missing_line(s32 stage) {
    if (missing_line_told) return;
    missing_line_told = true;
    std::fprintf(stderr,
                 "kovir: %s: no line for stage %d: the file ends before it (%u bytes); its name "
                 "is left empty\n",
                 ee_printable(DVDEmuEntryName(stage_name_entry)).c_str(), stage, text_bytes);
}

} // namespace

char* stage_name_read(s32 stage, char* buffer, s32 size) {
    if (size <= 0) return buffer;
    u32 n = 0;
    if (stage_name_entry >= 0 && stage >= 0 && stage < STAGE_NAME_LINES) {
        if (line_start[stage] >= text_bytes) tell_missing_line(stage);
        n = line_length[stage];
        if (n > u32(size - 1)) n = u32(size - 1);
        // The span read covers the line with up to 31 bytes either side.
        if (n > sizeof name_work - 64) n = sizeof name_work - 64;
    }
    if (n > 0) {
        u32 from = line_start[stage] & ~31u;
        u32 to = (line_start[stage] + n + 31) & ~31u;
        file_handle fh;
        if (file_open_entry(stage_name_entry, &fh)) {
            file_read(&fh, name_work, s32(to - from), s32(from));
            file_close(&fh);
            std::memcpy(buffer, name_work + (line_start[stage] & 31), n);
        } else {
            n = 0;
        }
    }
    buffer[n] = '\0';
    return buffer;
}

u32 stage_name_load_size() {
    // One byte more than the file, so that a last line without a line feed
    // still ends in a NUL.
    return STAGE_NAME_INDEX_BYTES + ((file_bytes + 1 + 31) & ~31u);
}

s32 stage_name_load_all(u8* buffer) {
    u8* text = buffer + STAGE_NAME_INDEX_BYTES;
    std::memset(text, 0, stage_name_load_size() - STAGE_NAME_INDEX_BYTES);
    if (stage_name_entry >= 0) read_file(text);
    for (s32 n = 0; n < STAGE_NAME_LINES; ++n) {
        u32 offset = STAGE_NAME_INDEX_BYTES;
        if (stage_name_entry >= 0) {
            offset += line_start[n];
            text[line_start[n] + line_length[n]] = '\0';
        } else {
            offset += file_bytes; // no file: every name empty
        }
        std::memcpy(buffer + 4 * n, &offset, 4);
    }
    return 1;
}

const char* stage_name_line(const u8* buffer, s32 stage) {
    u32 offset;
    std::memcpy(&offset, buffer + 4 * stage, 4);
    return reinterpret_cast<const char*>(buffer + offset);
}

void stage_name_preload() {
    if (stage_name_entry >= 0) file_request_by_entry(stage_name_entry);
}
