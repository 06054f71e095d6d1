// The disc library's direct access: find a file's first sector and size by
// its path, and read whole 2048-byte sectors by number. The boot uses it for
// the I/O-processor module file.
#pragma once
#include "platform/types.h"

struct iop_disc_file {
    u32 lsn;       // first sector
    u32 size;      // bytes
    char name[16]; // the last path element, cut to 15 characters
};

// "\KOVIR\MODULES\KOVIR.IRX;1": 1 when found (out filled), else 0.
s32 iop_disc_search_file(iop_disc_file* out, const char* path);

// Reads count sectors from lsn into buffer, complete when it returns: 1 when
// every sector was read, 0 when any could not be (the buffer is then not to
// be used).
s32 iop_disc_read_sectors(u32 lsn, u32 count, void* buffer);
