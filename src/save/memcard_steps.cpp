// The step functions of the card jobs: small machines that each do one task
// on the card (scan a folder, delete a file, write one, read one back and
// check it, pick a replay number), one card request at a time.
#include "core/disc/MusyXEmuFile.h"
#include "core/os/os.h"
#include "core/util/crc16.h"
#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/stop/ee_printable.h"
#include "save/memcard.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Rounds up to whole KB: 1 and 1024 bytes both count as 1, 1025 as 2, and an empty file as 0.
s32 kb_of(u32 size) {
    return s32((size + 1023) / 1024);
}

void file_path(char out[64], const char* dir, const char* name) {
    std::snprintf(out, 64, "%s/%s", dir, name);
}

// Before a post: 1 while busy, -1 when failed, 0 when the layer is free.
s32 wait_free() {
    // Steps return a nonzero answer straight to their caller and leave sub_step alone, so the same
    // sub-step is tried again on the next call and no request is posted over a running one.
    const s32 st = mc_status();
    return st == 1 ? 1 : st == -1 ? -1 : 0;
}

// What a fixed-kind folder's listing holds, as file flags and KB.
void scan_fixed(mc_state* s, const mc_file_entry* row, s32 kind) {
    const mc_expected_sizes want = mc_expected(kind);
    // Starts from the worst case and clears a bit for each thing found, so a file that is not
    // listed keeps its missing and bad marks without further work.
    s->file_flags |= MC_FILE_FIXED_MASK;
    s->file_flags &= ~MC_FILE_NO_DIR;
    for (s32 i = 0; i < s->entry_count && i < MC_LIST_MAX; ++i) {
        const mc_dir_entry& e = s->entries[i];
        // The data file bears the same name as its folder. The compare is bounded by the field's
        // size, so a name that fills it without a terminator is not read past.
        if (std::strncmp(e.name, row->dir, sizeof e.name) == 0) {
            s->file_flags &= ~MC_FILE_NO_DATA;
            // Present but of another length: the missing bit is cleared while the bad bit stays.
            if (e.size == want.data) s->file_flags &= ~MC_FILE_BAD_DATA;
        } else if (std::strncmp(e.name, row->icon, sizeof e.name) == 0) {
            s->file_flags &= ~MC_FILE_NO_ICON;
            if (e.size == want.icon) s->file_flags &= ~MC_FILE_BAD_ICON;
        } else if (std::strncmp(e.name, "icon.sys", sizeof e.name) == 0) {
            s->file_flags &= ~(MC_FILE_NO_ICON_SYS | MC_FILE_NO_DIR);
            if (e.size == ICON_SYS_SIZE) s->file_flags &= ~MC_FILE_BAD_ICON_SYS;
        } else {
            continue;
        }
        // Only files the save itself consists of are counted, because mc_space_check takes this
        // sum off what the new save needs; a foreign file frees no room.
        s->existing_kb += kb_of(e.size);
    }
}

void scan_replay(mc_state* s) {
    const mc_file_entry* row = s->job->row;
    // Same method as scan_fixed, but only icon.sys has its size compared. The data file's length
    // varies with the replay, so finding it clears just its missing bit.
    s->file_flags |= MC_FILE_REPLAY_ALL;
    s->file_flags &= ~MC_FILE_NO_DIR;
    for (s32 i = 0; i < s->entry_count && i < MC_LIST_MAX; ++i) {
        const mc_dir_entry& e = s->entries[i];
        if (std::strncmp(e.name, s->job->dir, sizeof e.name) == 0)
            s->file_flags &= ~MC_FILE_NO_DATA;
        else if (std::strncmp(e.name, row->icon, sizeof e.name) == 0)
            s->file_flags &= ~MC_FILE_NO_ICON;
        else if (std::strncmp(e.name, "icon.sys", sizeof e.name) == 0) {
            s->file_flags &= ~(MC_FILE_NO_ICON_SYS | MC_FILE_NO_DIR);
            if (e.size == ICON_SYS_SIZE) s->file_flags &= ~MC_FILE_BAD_ICON_SYS;
        } else if (std::strncmp(e.name, "REP", sizeof e.name) == 0)
            s->file_flags &= ~MC_FILE_NO_REP;
        else
            continue;
        s->existing_kb += kb_of(e.size);
    }
}

// The listing of "dir/*" into the entries table (sub-steps 0 and 1).
s32 list_dir(mc_state* s, const char* dir) {
    if (s->sub_step == 0) {
        // While the layer is busy sub_step stays 0, so the listing is posted once, on the first
        // call that finds it free.
        if (const s32 w = wait_free()) return w;
        char path[64];
        file_path(path, dir, "*");
        s->entry_count = 0;
        mc_req_get_dir(mc_req(), path, MC_LIST_MAX, s->entries, &s->entry_count);
        s->sub_step = 1;
        return 1;
    }
    const s32 st = mc_status();
    if (st == 1) return 1;
    // Callers index the entries table by this count, so it must not exceed the table.
    if (st == 0 && s->entry_count > MC_LIST_MAX) s->entry_count = MC_LIST_MAX;
    return st == -1 ? -1 : 0;
}

// The delete family: nothing to do when the file is marked absent.
s32 delete_file(mc_state* s, const char* name, u32 absent_bit) {
    switch (s->sub_step) {
    case 0:
        // Nothing is posted for an absent file, and the step is finished within the same call.
        if (s->file_flags & absent_bit) return 0;
        s->sub_step = 1;
        [[fallthrough]];
    case 1: {
        if (const s32 w = wait_free()) return w;
        char path[64];
        file_path(path, s->job->dir, name);
        mc_req_delete(mc_req(), path);
        s->sub_step = 2;
        return 1;
    }
    default: {
        const s32 st = mc_status();
        // Passes on both busy (1) and failed (-1); only a finished delete reaches the flag below.
        if (st != 0) return st;
        // Records the deletion for later steps: mc_write_data, for one, skips its own delete when
        // the data file is marked absent.
        s->file_flags |= absent_bit;
        return 0;
    }
    }
}

// A delete before a write failed: the job goes to its failure screen itself.
s32 to_failure_screen(mc_state* s) {
    // The result is taken before the request is reset. The return value is 1, as from a step still
    // running, so the caller does not handle the failure a second time.
    s->job->result = mc_req_result(mc_req());
    mc_req_reset(mc_req());
    mc_goto(s, 0);
    s->step_id = 0;
    return 1;
}

// The icon a save of this kind is written with: as long as the disc's icon
// is when whole (what the scans of the fixed kinds want of a whole save); 0
// for the debug save, whose icon is copied as it stands.
u32 icon_bytes_checked(s32 kind) {
    return mc_expected(kind).icon;
}

// A blank icon of the size the scan wants, in place of a disc icon that is
// missing, unreadable or of another length: the save is then written whole
// and loads again, where a copy of the damaged icon would be taken for a
// damaged save by the next scan and offered to be written over. The picture
// is never looked at by the game, only its size.
bool blank_icon(mc_job* j, u32 bytes, s32* size_out) {
    j->icon_alloc = mc_alloc(bytes + 64);
    // icon_data is still null here, which icon_copy_from_disc later reads as a failure.
    if (!j->icon_alloc) return false;
    std::memset(j->icon_alloc, 0, bytes + 64);
    j->icon_data = static_cast<u8*>(j->icon_alloc);
    *size_out = s32(bytes);
    return true;
}

bool read_icon_from_disc(mc_state* s, s32* size_out) {
    mc_job* j = s->job;
    char path[64];
    memcard_icon_path(j->kind, path);
    const std::string shown = ee_printable(disc_path_shown(path));
    s32 buffer_size = 0;
    // An icon the disc lacks, or holds as no file, is named here in the
    // disc's own words, not in the stream reader's warning.
    const bool opens = mxeFileExists(path, 0);
    const std::string why = opens ? std::string() : ee_printable(disc_last_error());
    const s32 size = opens ? mxeGetFileSize(path, &buffer_size) : -1;
    *size_out = size;
    // Cleared first, because icon_copy_from_disc judges the read by this pointer and not by the
    // return value.
    j->icon_data = nullptr;
    const u32 icon_bytes = icon_bytes_checked(j->kind);
    if (!opens)
        std::fprintf(
            stderr, "kovir: the icon %s cannot be read: %s; %s\n", shown.c_str(), why.c_str(),
            icon_bytes != 0 ? "the save is written with a blank icon" : "the save is not made");
    // A kind with a known icon size falls back to a blank icon when the file is missing,
    // unreadable or of another length. For the system save, an icon of 50000 bytes is replaced by
    // 67672 zero bytes.
    if (icon_bytes != 0 && (size < 0 || buffer_size <= 0 || u32(size) != icon_bytes)) {
        if (opens && (size < 0 || buffer_size <= 0))
            std::fprintf(stderr,
                         "kovir: %s cannot be read; the save is written with a blank icon\n",
                         shown.c_str());
        else if (opens)
            std::fprintf(stderr,
                         "kovir: %s holds %d bytes where the save's icon has %u; the save is "
                         "written with a blank icon of that size\n",
                         shown.c_str(), size, icon_bytes);
        return blank_icon(j, icon_bytes, size_out);
    }
    // Only a kind without a fixed icon size gets here with an unreadable file, and for it there is
    // no size to make a blank from.
    if (size < 0 || buffer_size <= 0) return false;
    // The debug save's icon is copied as it stands. An empty one leaves the
    // save without a picture on a card screen, and says so.
    if (size == 0)
        std::fprintf(stderr, "kovir: %s is empty; the save's icon is left empty\n", shown.c_str());
    j->icon_alloc = mc_alloc(u32(buffer_size) + 64);
    // Two pointers are kept: icon_data is what gets written to the card, icon_alloc is what must
    // be released.
    j->icon_data = static_cast<u8*>(mxeReadFile(path, j->icon_alloc));
    if (!j->icon_data && icon_bytes != 0) {
        // blank_icon stores its own buffer in icon_alloc, so this one has to be released first or
        // it would be lost.
        mc_release(j->icon_alloc);
        j->icon_alloc = nullptr;
        std::fprintf(stderr, "kovir: %s cannot be read; the save is written with a blank icon\n",
                     shown.c_str());
        return blank_icon(j, icon_bytes, size_out);
    }
    return j->icon_data != nullptr;
}

// Kept outside the function because the size is found in one call and needed in a later one, when
// the write is posted.
s32 icon_size;

// The icon from the disc onto the card, from sub-step `first` of the caller
// on: read it, give up (-1) when it could not be read, post the write, wait.
s32 icon_copy_from_disc(mc_state* s, u64 first) {
    mc_job* j = s->job;
    // Uses four sub-steps counted from first: read, check, post, wait. mc_write_icon starts them
    // at 0 and mc_copy_icon at 3, behind its own delete steps.
    if (s->sub_step == first) {
        read_icon_from_disc(s, &icon_size);
        s->sub_step = first + 1;
        return 1;
    }
    if (s->sub_step == first + 1) {
        if (!j->icon_data) {
            mc_release(j->icon_alloc);
            j->icon_alloc = nullptr;
            return -1;
        }
        // No return here: the write is posted in the same call if the layer is free.
        s->sub_step = first + 2;
    }
    const u64 post_step = first + 2;
    if (s->sub_step == post_step) {
        if (const s32 w = wait_free()) return w;
        char path[64];
        file_path(path, j->dir, j->row->icon);
        mc_req_write_file(mc_req(), path, j->icon_data, 0, u32(icon_size));
        s->sub_step = post_step + 1;
        return 1;
    }
    const s32 st = mc_status();
    if (st == 1) return 1;
    // The card write reads from this buffer until it ends, so the release waits until the status
    // is no longer busy, and then happens on success and failure alike.
    mc_release(j->icon_alloc);
    j->icon_alloc = nullptr;
    j->icon_data = nullptr;
    if (st == -1) return -1;
    s->file_flags &= ~(MC_FILE_NO_ICON | MC_FILE_BAD_ICON);
    return 0;
}

s32 language() {
    const s32 l = OSGetLanguage();
    return l >= 0 && l < 6 ? l : 0;
}

// Where a replay title's number stands: right after the kind text it begins
// with, in whichever language it was saved; byte 44 otherwise.
u32 number_offset(const u8* title) {
    for (s32 l = 0; l < 6; ++l) {
        const char* kind_text = mc_icon_title(MC_KIND_REPLAY, l);
        const size_t n = std::strlen(kind_text);
        // An empty kind text would match any title and is passed over. The limit of 62 bounds what
        // title_number reads next: six bytes from offset 62 end at byte 67 of the title.
        if (n > 0 && n <= 62 && std::memcmp(title, kind_text, n) == 0) return u32(n);
    }
    return 44;
}

// The number a title carries (its used-map index), 0 when it has none.
s32 title_number(const u8* icon_sys_bytes) {
    const u8* title = icon_sys_bytes + 192;
    const u8* at = title + number_offset(title);
    s32 digits[6], count = 0;
    // Looks at six bytes at most, enough for three two-byte digits, and stops at the first byte
    // that is no digit.
    for (s32 i = 0; i < 6 && count < 6;) {
        // 0x82 0x4F to 0x82 0x58 are the full-width digits 0 to 9 in Shift-JIS. The bytes 82 50 82
        // 51 give the digits 1 and 2, so the number 12 and the index 11.
        if (i + 1 < 6 && at[i] == 0x82 && at[i + 1] >= 0x4f && at[i + 1] <= 0x58) {
            digits[count++] = at[i + 1] - 0x4f;
            i += 2;
        } else if (at[i] >= '0' && at[i] <= '9') {
            digits[count++] = at[i] - '0';
            i += 1;
        } else {
            break;
        }
    }
    s32 n = 0;
    if (count == 1)
        n = digits[0] - 1;
    else if (count == 2)
        n = 10 * digits[0] + digits[1] - 1;
    else if (count == 3)
        n = 100 * digits[0] + 10 * digits[1] + digits[2] - 1;
    // The index is one below the number shown. Anything outside the used map becomes 0, so the
    // result can index mc_replay_used directly.
    return n >= 0 && n < MC_REPLAY_NUMBERS ? n : 0;
}

void number_text(u16 number, char out[8]) {
    char ascii[4];
    // The remainder keeps the text to three digits, which take six bytes as full-width codes and
    // so fit out with the terminator. 12 becomes 82 50 82 51 00, the form title_number reads back.
    std::snprintf(ascii, sizeof ascii, "%u", unsigned(number % 1000));
    s32 o = 0;
    for (s32 i = 0; ascii[i] && o < 6; ++i) {
        out[o++] = char(0x82);
        out[o++] = char(0x4f + (ascii[i] - '0'));
    }
    out[o] = 0;
}

bool is_fixed_dir(const char* name) {
    return std::strncmp(name, mc_file_table[MC_KIND_SYSTEM].dir, 32) == 0 ||
           std::strncmp(name, mc_file_table[MC_KIND_ULTIMATE].dir, 32) == 0;
}

} // namespace

// The data and icon sizes scan_fixed compares a listing with. An icon size of 0 tells the icon
// code that the kind has no fixed length.
mc_expected_sizes mc_expected(s32 kind) {
    switch (kind) {
    case MC_KIND_SYSTEM:
        return {mc_card_size(mc_file_table[MC_KIND_SYSTEM].data_size), 67672};
    case MC_KIND_ULTIMATE:
        return {mc_card_size(mc_file_table[MC_KIND_ULTIMATE].data_size), 74440};
    case MC_KIND_REPLAY:
        // A replay's data file is as long as its replay; its icon is the
        // disc's replay.ico, checked only as it is copied.
        return {0, 50176};
    default:
        return {0, 0};
    }
}

s32 mc_dir_scan(mc_state* s) {
    // The scan adds to existing_kb, so the sum is cleared on the call that posts the listing.
    // Later calls are past sub-step 0 and leave it alone.
    if (s->sub_step == 0 && wait_free() == 0) s->existing_kb = 0;
    const s32 r = list_dir(s, s->job->dir);
    const s32 kind = s->job->kind;
    // A folder that cannot be listed is marked as if nothing of the save were there, and the
    // failure is still returned.
    if (r == -1) s->file_flags |= kind == MC_KIND_REPLAY ? MC_FILE_REPLAY_ALL : MC_FILE_FIXED_MASK;
    if (r != 0) return r;
    if (kind == MC_KIND_REPLAY)
        scan_replay(s);
    else if (kind != MC_KIND_DEBUG)
        scan_fixed(s, s->job->row, kind);
    return 0;
}

s32 mc_ultimate_dir_scan(mc_state* s) {
    const mc_file_entry* row = &mc_file_table[MC_KIND_ULTIMATE];
    const s32 r = list_dir(s, row->dir);
    // The ultimate save's folder is scanned whatever the job's own kind is, so the row comes from
    // the table and not from the job. existing_kb is not cleared here; the sizes found are added
    // to it.
    if (r == -1) s->file_flags |= MC_FILE_FIXED_MASK;
    if (r != 0) return r;
    scan_fixed(s, row, MC_KIND_ULTIMATE);
    return 0;
}

s32 mc_dir_probe(mc_state* s) {
    mc_job* j = s->job;
    if (s->sub_step == 0) {
        // Does not wait for the layer as the other steps do: a busy card ends the probe with -1
        // just as a failed one does.
        if (mc_status() != 0) return -1;
        s->index = 0;
        char path[64];
        file_path(path, j->dir, "*");
        s->probe_count = 0;
        // Lists into the separate probe table, so a folder listing held in entries is kept.
        mc_req_get_dir(mc_req(), path, MC_PROBE_MAX, s->probe, &s->probe_count);
        s->sub_step = 1;
        return 1;
    }
    const s32 st = mc_status();
    if (st != 0) return st;
    s->file_flags |= MC_FILE_REPLAY_ALL;
    s->file_flags &= ~MC_FILE_NO_DIR;
    for (s32 i = 0; i < s->probe_count && i < MC_PROBE_MAX; ++i) {
        const char* name = s->probe[i].name;
        if (std::strncmp(name, j->dir, 32) == 0) s->file_flags &= ~MC_FILE_NO_DATA;
        // The length 4 takes in the terminator, so only the exact name "REP" matches and not a
        // longer one beginning with it; the 9 for "icon.sys" works the same way.
        if (std::strncmp(name, "REP", 4) == 0) s->file_flags &= ~MC_FILE_NO_REP;
        if (std::strncmp(name, j->row->icon, 30) == 0) s->file_flags &= ~MC_FILE_NO_ICON;
        if (std::strncmp(name, "icon.sys", 9) == 0) s->file_flags &= ~MC_FILE_NO_ICON_SYS;
    }
    return 0;
}

s32 mc_dir_size(mc_state* s) {
    if (s->sub_step == 0 && wait_free() == 0) mc_dir_kb = 0;
    const s32 r = list_dir(s, s->job->dir);
    if (r != 0) return r;
    for (s32 i = 0; i < s->entry_count; ++i)
        mc_dir_kb += kb_of(s->entries[i].size);
    // Adds half a KB for each entry, rounded up: 5 entries add 3 KB. mc_space_check charges for
    // missing directory entries at the same rate.
    mc_dir_kb += (s->entry_count + 1) / 2;
    return 0;
}

s32 mc_delete_icon_sys(mc_state* s) {
    return delete_file(s, "icon.sys", MC_FILE_NO_ICON_SYS);
}

s32 mc_delete_data(mc_state* s) {
    return delete_file(s, s->job->dir, MC_FILE_NO_DATA);
}

s32 mc_delete_icon(mc_state* s) {
    return delete_file(s, s->job->row->icon, MC_FILE_NO_ICON);
}

s32 mc_delete_rep(mc_state* s) {
    return delete_file(s, "REP", MC_FILE_NO_REP);
}

s32 mc_clear_icon_sys(mc_state* s) {
    mc_job* j = s->job;
    char path[64];
    file_path(path, j->dir, "icon.sys");
    switch (s->sub_step) {
    case 0:
        if (const s32 w = wait_free()) return w;
        j->icon_sys = static_cast<u8*>(mc_alloc(ICON_SYS_SIZE));
        mc_req_read_file(mc_req(), path, j->icon_sys, 0, ICON_SYS_SIZE);
        s->sub_step = 1;
        return 1;
    case 1: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        // The contents are not looked at: the read only shows whether the file is there, so the
        // buffer goes as soon as the read has ended either way.
        mc_release(j->icon_sys);
        j->icon_sys = nullptr;
        // A file that cannot be read is taken as absent and the step succeeds. The request is
        // reset so that this expected failure is not left for the next step.
        if (st == -1) {
            s->file_flags |= MC_FILE_NO_ICON_SYS;
            mc_req_reset(mc_req());
            return 0;
        }
        // Marked bad before the delete is posted, so the mark stands if the delete does not
        // succeed.
        s->file_flags |= MC_FILE_BAD_ICON_SYS;
        s->sub_step = 2;
        return 1;
    }
    case 2:
        if (const s32 w = wait_free()) return w;
        mc_req_delete(mc_req(), path);
        s->sub_step = 3;
        return 1;
    default: {
        const s32 st = mc_status();
        if (st != 0) return st;
        s->file_flags |= MC_FILE_NO_ICON_SYS;
        return 0;
    }
    }
}

namespace {

// The names the job writes into its folder: only these are the game's to
// delete. Anything else a player keeps in a save folder (notes, say) stays.
bool job_writes(const mc_job* j, const char* name) {
    for (const char* own : {j->dir, j->row->icon, "icon.sys"})
        if (std::strncmp(name, own, sizeof(mc_dir_entry::name)) == 0) return true;
    // REP belongs to replay saves alone; in the folder of another kind, a file of that name is
    // left in place.
    return j->kind == MC_KIND_REPLAY && std::strncmp(name, "REP", sizeof(mc_dir_entry::name)) == 0;
}

// Deletes a folder's files the job writes, from the last listed to the
// first, then (when folder_too) the folder itself.
s32 remove_entries(mc_state* s, bool folder_too) {
    mc_job* j = s->job;
    switch (s->sub_step) {
    case 0:
    // list_dir uses sub-steps 0 and 1 itself, so both lead into it, and the deleting starts at 2.
    case 1: {
        const s32 r = list_dir(s, j->dir);
        if (r != 0) return r;
        // An empty listing gives -1, which the next sub-step treats as having no files left.
        mc_remove_index = s->entry_count - 1;
        s->sub_step = 2;
        [[fallthrough]];
    }
    case 2: {
        if (const s32 w = wait_free()) return w;
        char path[64];
        const auto dot = [](const char* n) {
            return std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0;
        };
        // Walks down past files that are not the job's and stops at one of its own, at a dot
        // entry, or below 0. With ".", "..", "icon.sys" and "notes" listed, index 3 is skipped, 2
        // is deleted, and ".." at 1 ends the files.
        while (mc_remove_index >= 0 && !dot(s->entries[mc_remove_index].name) &&
               !job_writes(j, s->entries[mc_remove_index].name))
            --mc_remove_index;
        // Running off the front of the list is treated like meeting a dot entry, so both take the
        // same way out.
        const char* name = mc_remove_index >= 0 ? s->entries[mc_remove_index].name : ".";
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            file_path(path, j->dir, name);
            s->sub_step = 3;
        } else if (folder_too) {
            // The folder itself goes last, and sub-step 4 waits for it separately because there is
            // no next entry to return to.
            std::snprintf(path, sizeof path, "%s", j->dir);
            s->sub_step = 4;
        } else {
            // Every file is gone; the folder is there.
            s->file_flags = (s->file_flags | MC_FILE_FIXED_MASK) & ~MC_FILE_NO_DIR;
            return 0;
        }
        mc_req_delete(mc_req(), path);
        return 1;
    }
    case 3: {
        const s32 st = mc_status();
        if (st != 0) return st;
        // Going on needs a lower entry to look at, so a file deleted at index 0 ends the step with
        // -1.
        if (mc_remove_index <= 0) return -1;
        --mc_remove_index;
        s->sub_step = 2;
        return 1;
    }
    default: {
        const s32 st = mc_status();
        if (st != 0) return st;
        s->file_flags |= MC_FILE_FIXED_MASK | MC_FILE_NO_DIR;
        return 0;
    }
    }
}

} // namespace

s32 mc_remove_dir(mc_state* s) {
    return remove_entries(s, true);
}

s32 mc_empty_dir(mc_state* s) {
    return remove_entries(s, false);
}

s32 mc_write_data(mc_state* s) {
    mc_job* j = s->job;
    char path[64];
    file_path(path, j->dir, j->dir);
    switch (s->sub_step) {
    case 0:
        // An existing data file is deleted before the new one is written; an absent one needs no
        // delete, so sub-steps 1 and 2 are passed over.
        s->sub_step = (s->file_flags & MC_FILE_NO_DATA) ? 3 : 1;
        return 1;
    case 1:
        if (const s32 w = wait_free()) return w;
        mc_req_delete(mc_req(), path);
        s->sub_step = 2;
        return 1;
    case 2: {
        const s32 st = mc_status();
        if (st != 0) return st;
        s->sub_step = 3;
        return 1;
    }
    case 3:
        if (const s32 w = wait_free()) return w;
        // The header is filled right before the write and must follow the last change to the data,
        // since its CRC is what the read steps compare with the bytes behind it.
        mc_file_header_fill(j->data, j->card_size, j->kind, j->row->version);
        // The CRC stands in the first two bytes, low byte first, so it can be picked up only after
        // the header is filled.
        mc_last_crc = j->data[0] | j->data[1] << 8;
        mc_req_write_file(mc_req(), path, j->data, 0, j->card_size);
        s->sub_step = 4;
        return 1;
    default: {
        const s32 st = mc_status();
        if (st != 0) return st;
        s->file_flags &= ~(MC_FILE_NO_DATA | MC_FILE_BAD_DATA);
        return 0;
    }
    }
}

s32 mc_write_replay_key(mc_state* s) {
    mc_job* j = s->job;
    if (s->sub_step == 0) {
        if (const s32 w = wait_free()) return w;
        // The CRC covers the first 28 bytes and is stored right behind them, low byte first:
        // 0x1234 becomes 34 12. A change to those bytes after this point would no longer match it.
        const u16 crc = crc16(28, j->rep);
        j->rep[28] = u8(crc);
        j->rep[29] = u8(crc >> 8);
        char path[64];
        file_path(path, j->dir, "REP");
        mc_req_write_file(mc_req(), path, j->rep, 0, MC_REP_SIZE);
        s->sub_step = 1;
        return 1;
    }
    const s32 st = mc_status();
    if (st != 0) return st;
    s->file_flags &= ~(MC_FILE_NO_REP | MC_FILE_BAD_REP);
    return 0;
}

s32 mc_copy_icon(mc_state* s) {
    mc_job* j = s->job;
    switch (s->sub_step) {
    case 0:
        // Unlike mc_write_icon, this leaves a good icon alone. A missing one goes straight to the
        // copy at sub-step 3, and a bad one is deleted first.
        if (!(s->file_flags & (MC_FILE_NO_ICON | MC_FILE_BAD_ICON))) return 0;
        s->sub_step = (s->file_flags & MC_FILE_NO_ICON) ? 3 : 1;
        return 1;
    case 1: {
        if (const s32 w = wait_free()) return w;
        char path[64];
        file_path(path, j->dir, j->row->icon);
        mc_req_delete(mc_req(), path);
        s->sub_step = 2;
        return 1;
    }
    case 2: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1) return to_failure_screen(s);
        s->sub_step = 3;
        return 1;
    }
    default:
        return icon_copy_from_disc(s, 3);
    }
}

s32 mc_write_icon(mc_state* s) {
    return icon_copy_from_disc(s, 0);
}

s32 mc_write_icon_sys(mc_state* s) {
    mc_job* j = s->job;
    char path[64];
    file_path(path, j->dir, "icon.sys");
    switch (s->sub_step) {
    case 0:
        // Starts from a cleared request, so a failure left by an earlier one does not make
        // wait_free give up below.
        mc_req_reset(mc_req());
        s->sub_step = (s->file_flags & MC_FILE_NO_ICON_SYS) ? 3 : 1;
        return 1;
    case 1:
        if (const s32 w = wait_free()) return w;
        mc_req_delete(mc_req(), path);
        s->sub_step = 2;
        return 1;
    case 2: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        if (st == -1) return to_failure_screen(s);
        s->sub_step = 3;
        return 1;
    }
    case 3: {
        if (const s32 w = wait_free()) return w;
        j->icon_sys = static_cast<u8*>(mc_alloc(ICON_SYS_SIZE));
        icon_sys_init(j->icon_sys);
        icon_sys_set_line_break(j->icon_sys, 16);
        char title[128] = {};
        if (j->kind == MC_KIND_REPLAY) {
            char comment[15] = {};
            // Takes 14 bytes of comment from the replay data; the 15th byte of the buffer stays 0
            // and ends the text even if all 14 are used.
            std::memcpy(comment, j->data + 36, 14);
            // The number must directly follow the kind text, because number_offset looks for it
            // there when the titles are read back. mc_replay_number_pick has to run first, as it
            // sets the number text.
            std::snprintf(title, sizeof title, "%s%s%s", mc_icon_title(MC_KIND_REPLAY, language()),
                          mc_replay_number_text, comment);
        } else {
            std::snprintf(title, sizeof title, "%s", mc_icon_title(j->kind, language()));
        }
        icon_sys_set_title(j->icon_sys, title);
        icon_sys_set_list_icon(j->icon_sys, j->row->icon);
        icon_sys_set_copy_icon(j->icon_sys, j->row->icon);
        icon_sys_set_delete_icon(j->icon_sys, j->row->icon);
        mc_req_write_file(mc_req(), path, j->icon_sys, 0, ICON_SYS_SIZE);
        s->sub_step = 4;
        return 1;
    }
    default: {
        const s32 st = mc_status();
        if (st == 1) return 1;
        // The buffer is released before the status is judged, so a failed write gives it back too.
        mc_release(j->icon_sys);
        j->icon_sys = nullptr;
        if (st == -1) return -1;
        s->file_flags &= ~(MC_FILE_NO_ICON_SYS | MC_FILE_BAD_ICON_SYS);
        return 0;
    }
    }
}

namespace {

// The first sub-step of reading the job's data file whole into a buffer:
// 1 once the read is posted, else what waiting for the layer says.
s32 read_data_file_into(mc_state* s, u8* buffer) {
    mc_job* j = s->job;
    if (const s32 w = wait_free()) return w;
    char path[64];
    file_path(path, j->dir, j->dir);
    // The buffer must hold card_size bytes and stay allocated until the read has ended in a later
    // call.
    mc_req_read_file(mc_req(), path, buffer, 0, j->card_size);
    s->sub_step = 1;
    return 1;
}

void mark_damaged(mc_state* s) {
    s->job->result = MC_RESULT_DAMAGED;
    s->job->flags |= MC_JOB_DAMAGED;
    s->file_flags |= MC_FILE_BAD_DATA;
}

// Whether a data file read whole holds the CRC it stores (kept as the last
// CRC); a file that does not marks the job and the file damaged.
bool data_file_crc_holds(mc_state* s, const u8* file) {
    const u16 stored = u16(file[0] | file[1] << 8);
    mc_last_crc = stored;
    // The two CRC bytes are left out of their own sum: it runs over card_size - 2 bytes, starting
    // at byte 2.
    if (stored == crc16(s32(s->job->card_size) - 2, file + 2)) return true;
    mark_damaged(s);
    return false;
}

} // namespace

s32 mc_read_check(mc_state* s) {
    mc_job* j = s->job;
    if (s->sub_step == 0) return read_data_file_into(s, j->verify);
    const s32 st = mc_status();
    if (st != 0) return st;
    const u8* v = j->verify;
    // The answer can be ignored, as a mismatch has already marked the job. The step returns 0 even
    // for a damaged file, so callers must look at the job's result or flags.
    data_file_crc_holds(s, v);
    if (v[3] != j->row->version) mark_damaged(s);
    return 0;
}

s32 mc_read_data(mc_state* s) {
    mc_job* j = s->job;
    // Reads straight into the job's data, where mc_read_check uses the verify buffer and so leaves
    // the data to be saved untouched.
    if (s->sub_step == 0) return read_data_file_into(s, j->data);
    const s32 st = mc_status();
    if (st == 1) return 1;
    j->flags &= ~MC_JOB_REDRAW;
    if (st == -1) return -1;
    const u8* d = j->data;
    // Here damage ends the step with -1, so 0 means the data matches its CRC and has the expected
    // version.
    if (!data_file_crc_holds(s, d)) return -1;
    if (d[3] == j->row->version) return 0;
    s->file_flags |= MC_FILE_BAD_DATA;
    // Outside the start-up load, another version is returned as a plain failure: only the file is
    // marked bad, not the job.
    if (!(j->flags & MC_OPT_STARTUP)) return -1;
    // The start-up load ends here; nothing after this reads the job.
    j->flags |= MC_JOB_DAMAGED;
    j->result = MC_RESULT_DAMAGED;
    // The result is also stored outside the job, since the job ends just below.
    mc_result_word = MC_RESULT_DAMAGED;
    memcard_notice_set(0, 78, MC_MSG_NONE, MC_MSG_NONE);
    mc_end_now(s);
    return 1;
}

s32 mc_space_check(mc_state* s) {
    mc_job* j = s->job;
    char path[64];
    memcard_icon_path(j->kind, path);
    // The icon as it will be written: of its kind's size whatever the disc
    // holds.
    const u32 checked = icon_bytes_checked(j->kind);
    // Returns 1 when the save fits and 0 when it does not, unlike the steps, where 1 means still
    // running.
    const s32 icon_bytes = checked ? s32(checked) : mxeGetFileSize(path, nullptr);
    const s32 icon_kb = icon_bytes > 0 ? kb_of(u32(icon_bytes)) : 0;
    const bool replay = j->kind == MC_KIND_REPLAY;
    // A replay, which writes a REP file as well, gets 2 KB beyond its data and icon where the
    // other kinds get 1.
    s32 required = kb_of(j->card_size) + (replay ? 2 : 1) + icon_kb;
    if (s->file_flags & MC_FILE_NO_DIR) required += 1;
    s32 create = 0;
    for (u32 bit : {u32(MC_FILE_NO_DATA), u32(MC_FILE_NO_ICON), u32(MC_FILE_NO_ICON_SYS)})
        create += (s->file_flags & bit) != 0;
    if (replay && (s->file_flags & MC_FILE_NO_REP)) ++create;
    // New files take free directory entries first, and beyond those each pair costs 1 KB. With 3
    // files to create and 1 free entry, (3 - 1 + 1) / 2 adds 1.
    if (create > s->free_entries) required += (create - s->free_entries + 1) / 2;
    // Files already on the card are replaced, so their room counts towards the new save. The
    // result can fall to 0 or below when the old save is as large.
    required -= s->existing_kb;
    mc_required_kb = required;
    // The sum has been used up, so a later scan that only adds to it starts from 0.
    s->existing_kb = 0;
    const s32 room = mc_req_card_free(mc_req()) - 2;
    // A save made from the title must leave another 190 KB, but mc_required_kb, which the screens
    // show, does not include them. With 129 required, 131 KB free leaves room for 129 and fits,
    // while the title save would need 319.
    const s32 need = required + ((j->flags & MC_OPT_TITLE_SAVE) ? 190 : 0);
    return room > 0 && room >= need ? 1 : 0;
}

s32 mc_replay_number_pick(mc_state* s) {
    mc_card_request* r = mc_req();
    mc_job* j = s->job;
    // A continue moves to another sub-step within the same call; a return of 1 gives the frame
    // back, mostly to wait for the card.
    for (;;) {
        switch (s->sub_step) {
        case 0: {
            if (const s32 w = wait_free()) return w;
            std::memset(mc_replay_used, 0, sizeof mc_replay_used);
            s->index = 0;
            s->count2 = 0;
            s->ui_flags |= MC_UI_YES;
            char pattern[64];
            std::snprintf(pattern, sizeof pattern, "%s????????", mc_file_table[MC_KIND_REPLAY].dir);
            s->entry_count = 0;
            mc_req_get_dir(r, pattern, MC_LIST_MAX, s->entries, &s->entry_count);
            s->sub_step = 1;
            return 1;
        }
        case 1: {
            const s32 st = mc_status();
            if (st == 1) return 1;
            // With no folder found, or no listing, no number is marked as used, and the search
            // goes straight to the pick.
            if (st == -1 || s->entry_count <= 0) {
                s->sub_step = 5;
                continue;
            }
            if (s->entry_count > MC_LIST_MAX) s->entry_count = MC_LIST_MAX;
            const char* name = s->entries[s->index].name;
            // The system and ultimate saves are not replays and carry no number, so they are
            // passed over if the pattern matches them.
            if (is_fixed_dir(name)) {
                s->sub_step = 4;
                continue;
            }
            char path[64];
            // A name may fill its 32 bytes without a terminator; the 33rd byte, set to 0, ends the
            // copy.
            char dir[33] = {};
            std::memcpy(dir, name, 32);
            file_path(path, dir, "*");
            s->probe_count = 0;
            mc_req_get_dir(r, path, MC_PROBE_MAX, s->probe, &s->probe_count);
            s->sub_step = 2;
            return 1;
        }
        case 2: {
            const s32 st = mc_status();
            if (st == 1) return 1;
            if (st == -1) {
                // One folder that cannot be listed does not end the search: the request is reset
                // so the next folder can be tried.
                mc_req_reset(r);
                s->sub_step = 4;
                continue;
            }
            s->file_flags |= MC_FILE_REPLAY_ALL;
            s->file_flags &= ~MC_FILE_NO_DIR;
            bool icon_sys_whole = false;
            for (s32 i = 0; i < s->probe_count && i < MC_PROBE_MAX; ++i) {
                const mc_dir_entry& e = s->probe[i];
                if (std::strncmp(e.name, "icon.sys", 32) != 0) continue;
                s->file_flags &= ~(MC_FILE_NO_ICON_SYS | MC_FILE_NO_DIR);
                s->existing_kb += kb_of(e.size);
                if (e.size == ICON_SYS_SIZE) {
                    s->file_flags &= ~MC_FILE_BAD_ICON_SYS;
                    icon_sys_whole = true;
                }
            }
            s->file_flags |= MC_FILE_REPLAY_ALL;
            // The number is read from icon.sys alone, so a folder without one of the right size
            // cannot reserve a number.
            if (!icon_sys_whole) {
                s->sub_step = 4;
                continue;
            }
            j->icon_sys = static_cast<u8*>(mc_alloc(ICON_SYS_SIZE));
            char dir[33] = {};
            std::memcpy(dir, s->entries[s->index].name, 32);
            char path[64];
            file_path(path, dir, "icon.sys");
            mc_req_read_file(r, path, j->icon_sys, 0, ICON_SYS_SIZE);
            s->sub_step = 3;
            return 1;
        }
        case 3: {
            const s32 st = mc_status();
            if (st == 1) return 1;
            if (st == 0) mc_replay_used[title_number(j->icon_sys)] = 1;
            mc_release(j->icon_sys);
            j->icon_sys = nullptr;
            if (st == -1) {
                // A removed card ends the whole search at step 34, whereas any other read error
                // costs only this folder, whose number then stays unmarked.
                if (mc_req_result(r) == MC_RESULT_NO_CARD) {
                    mc_goto(s, 34);
                    return -1;
                }
                mc_req_reset(r);
            }
            s->sub_step = 4;
            return 1;
        }
        case 4:
            ++s->index;
            // Goes back to sub-step 1 for the next folder; the listing there has long finished, so
            // only its count and entries are used again.
            s->sub_step = s->index < u32(s->entry_count) ? 1 : 5;
            continue;
        default: {
            // A failed folder listing also arrives here, so its error has to be sorted out first:
            // a missing card ends the search, and anything else counts as no replays.
            if (mc_status() == -1) {
                if (mc_req_result(r) == MC_RESULT_NO_CARD) {
                    mc_goto(s, 34);
                    return -1;
                }
                mc_req_reset(r);
            }
            for (s32 i = 0; i < MC_REPLAY_NUMBERS; ++i)
                if (!mc_replay_used[i]) {
                    // The lowest free number wins, one above its index: with indices 0, 1 and 3
                    // used, index 2 gives the number 3. When all are taken the step fails with -1.
                    mc_replay_number = u16(i + 1);
                    number_text(mc_replay_number, mc_replay_number_text);
                    return 0;
                }
            return -1;
        }
        }
    }
}
