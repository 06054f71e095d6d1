/*
 * Serves files and directory listings of the disc through one table of slots. An open resolves the
 * path, takes the lowest free slot and returns its descriptor; later calls turn that number back
 * into the slot, provided it holds the right kind, and a close resets it. A file slot keeps a byte
 * position, a directory slot a listing taken at open, so reading entries does not go back to the
 * disc.
 */
#include "platform/iop/iop_file.h"

#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : u8 { SLOT_FREE = 0, SLOT_FILE = 1, SLOT_DIR = 2 };

struct iop_slot {
    u8 status = SLOT_FREE;
    disc_entry file;
    u32 pos = 0;
    std::vector<disc_entry> listing; // with "." and ".." in front
    u32 next = 0;
};

iop_slot g_slots[IOP_MAX_DESCRIPTORS];

// Descriptors count from 1, so that a caller testing the result for zero
// cannot take a good descriptor for a failure.
s32 descriptor_of(int index) {
    return index + 1;
}

// Descriptor 1 is g_slots[0]. The kind must match too, so a directory's descriptor passed to
// iop_file_read ends as IOP_EBADF.
iop_slot* slot_of(s32 fd, u8 status) {
    if (fd < 1 || fd > IOP_MAX_DESCRIPTORS) return nullptr;
    iop_slot* s = &g_slots[fd - 1];
    return s->status == status ? s : nullptr;
}

int free_slot() {
    for (int i = 0; i < IOP_MAX_DESCRIPTORS; ++i) {
        if (g_slots[i].status == SLOT_FREE) return i;
    }
    return -1;
}

// Only the disc device is served; a path must name it.
s32 find_on_disc(const char* path, disc_entry* out) {
    if (!path) return IOP_EINVAL;
    const char* colon = std::strchr(path, ':');
    // The device is the text before the first colon; the look-up below still gets the whole path.
    if (!colon || !disc_name_equal(std::string_view(path, colon - path), "cdrom0")) {
        return IOP_ENODEV;
    }
    if (!disc_mounted()) return IOP_ENODEV;
    return disc_find(path, out) ? 0 : IOP_ENOENT;
}

} // namespace

s32 iop_file_open(const char* path, s32 flags) {
    disc_entry entry;
    s32 err = find_on_disc(path, &entry);
    if (err < 0) return err;
    // IOP_O_RDWR holds both access bits and serves as the mask: 1 passes, while 2, 3 and 0 are
    // refused. Other flag bits are ignored.
    if ((flags & IOP_O_RDWR) != IOP_O_RDONLY) return IOP_EACCES;
    if (entry.is_dir) return IOP_EISDIR;
    int i = free_slot();
    if (i < 0) return IOP_EMFILE;
    g_slots[i].status = SLOT_FILE;
    g_slots[i].file = std::move(entry);
    g_slots[i].pos = 0;
    return descriptor_of(i);
}

s32 iop_file_read(s32 fd, void* buffer, s32 size) {
    iop_slot* s = slot_of(fd, SLOT_FILE);
    if (!s) return IOP_EBADF;
    if (size < 0 || (!buffer && size > 0)) return IOP_EINVAL;
    s64 n = disc_read(s->file, s->pos, buffer, static_cast<u64>(size));
    if (n < 0) return IOP_EIO;
    // Moves by the bytes delivered, not those asked for, so after a short read the next one
    // continues where the data stopped.
    s->pos += static_cast<u32>(n);
    return static_cast<s32>(n);
}

s32 iop_file_lseek(s32 fd, s32 offset, s32 whence) {
    iop_slot* s = slot_of(fd, SLOT_FILE);
    if (!s) return IOP_EBADF;
    s64 base;
    switch (whence) {
    case IOP_SEEK_SET:
        base = 0;
        break;
    case IOP_SEEK_CUR:
        base = s->pos;
        break;
    case IOP_SEEK_END:
        base = s->file.size;
        break;
    default:
        return IOP_EINVAL;
    }
    // Added in 64 bits, so the sum cannot wrap before the range check. With a size of 100,
    // IOP_SEEK_END and -20 give 80. The upper limit keeps the result from turning into a negative
    // s32, which would read as an error.
    s64 pos = base + offset;
    if (pos < 0 || pos > 0x7fffffff) return IOP_EINVAL;
    s->pos = static_cast<u32>(pos);
    return static_cast<s32>(pos);
}

s32 iop_file_close(s32 fd) {
    iop_slot* s = slot_of(fd, SLOT_FILE);
    if (!s) return IOP_EBADF;
    *s = iop_slot();
    return 0;
}

s32 iop_dopen(const char* path) {
    disc_entry dir;
    s32 err = find_on_disc(path, &dir);
    if (err < 0) return err;
    if (!dir.is_dir) return IOP_ENOTDIR;
    int i = free_slot();
    if (i < 0) return IOP_EMFILE;
    iop_slot& s = g_slots[i];
    std::vector<disc_entry> entries;
    // The slot is marked taken only after the listing succeeds, so a failure here leaves it free.
    if (!disc_list(path, &entries)) return IOP_EIO;
    disc_entry dot;
    dot.is_dir = true;
    dot.name = ".";
    s.listing.assign({dot, dot});
    s.listing[1].name = "..";
    s.listing.insert(s.listing.end(), entries.begin(), entries.end());
    s.next = 0;
    s.status = SLOT_DIR;
    return descriptor_of(i);
}

s32 iop_dread(s32 fd, iop_dirent* entry) {
    iop_slot* s = slot_of(fd, SLOT_DIR);
    if (!s) return IOP_EBADF;
    if (!entry) return IOP_EINVAL;
    if (s->next >= s->listing.size()) return 0;
    const disc_entry& e = s->listing[s->next++];
    std::memset(entry, 0, sizeof *entry);
    entry->attr = e.is_dir ? IOP_ATTR_DIR : IOP_ATTR_FILE;
    entry->size = e.size;
    // A longer name is cut to 255 characters, and the length returned is that of the cut name.
    std::snprintf(entry->name, sizeof entry->name, "%s", e.name.c_str());
    return static_cast<s32>(std::strlen(entry->name));
}

s32 iop_dclose(s32 fd) {
    iop_slot* s = slot_of(fd, SLOT_DIR);
    if (!s) return IOP_EBADF;
    *s = iop_slot();
    return 0;
}
