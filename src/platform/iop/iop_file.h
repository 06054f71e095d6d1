// The I/O processor's file service for the disc device "cdrom0:": open, read,
// seek and close files, and list directories. Results follow the console's
// convention: a descriptor, a count or 0 on success, a negative error code on
// failure. A read the disc cannot deliver fails; it never passes as done.
#pragma once
#include "platform/types.h"

enum {
    IOP_O_RDONLY = 0x0001,
    IOP_O_WRONLY = 0x0002,
    IOP_O_RDWR = 0x0003,
};

enum {
    IOP_SEEK_SET = 0,
    IOP_SEEK_CUR = 1,
    IOP_SEEK_END = 2,
};

enum {
    IOP_ENOENT = -2,  // no such file or directory
    IOP_EIO = -5,     // the disc could not be read
    IOP_EBADF = -9,   // not an open descriptor of that kind
    IOP_EACCES = -13, // the disc is read-only
    IOP_ENODEV = -19, // no such device, or no disc
    IOP_ENOTDIR = -20,
    IOP_EISDIR = -21,
    IOP_EINVAL = -22,
    IOP_EMFILE = -24, // every descriptor is in use
};

// Attribute bits of a directory entry.
enum {
    IOP_ATTR_DIR = 0x1000,
    IOP_ATTR_FILE = 0x2000,
};

constexpr int IOP_MAX_DESCRIPTORS = 32;

struct iop_dirent {
    u32 attr; // IOP_ATTR_DIR or IOP_ATTR_FILE
    u32 size; // bytes; 0 for directories
    char name[256];
};

s32 iop_file_open(const char* path, s32 flags);
s32 iop_file_read(s32 fd, void* buffer, s32 size);
// Returns the new position; a seek before the start is refused.
s32 iop_file_lseek(s32 fd, s32 offset, s32 whence);
s32 iop_file_close(s32 fd);

// A directory lists "." and ".." first, then its entries in the disc's order.
s32 iop_dopen(const char* path);
// Fills entry and returns a positive value, or 0 after the last entry.
s32 iop_dread(s32 fd, iop_dirent* entry);
s32 iop_dclose(s32 fd);
