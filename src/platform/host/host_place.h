// Where a path leads on the PC, so that two spellings of one file or folder
// (a link, "a/../b", a second hard link, a bind mount) are seen as one: the
// command line refuses an output that would write over an input.
#pragma once
#include "platform/types.h"

#include <cstdio>
#include <string>

// The file or folder the path names when it exists; else the nearest folder
// above it that exists and the names below that folder. Links are followed,
// a last link that points nowhere yet too (writing the path would make its
// target).
struct host_place {
    u64 device = 0, inode = 0; // of the path, or of that nearest folder
    std::string base;          // that folder's own path, links resolved
    std::string below;         // "" when the path exists
    bool stream = false;       // a device, pipe or socket: writing it replaces nothing
    const char* odd = nullptr; // "a pipe", "a socket", "a block device": no file to write
};

host_place host_place_of(const std::string& path);
// The same file or folder, or one not made yet at the same place.
bool host_place_same(const host_place& a, const host_place& b);
// inner is folder itself or lies somewhere below it.
bool host_place_within(const host_place& inner, const host_place& folder);

// The file at path opened to be written from its start ("w"), never waiting
// for anything: a pipe no program reads fails at once (ENXIO) rather than
// holding the run until one does. nullptr with errno set when it cannot be.
FILE* host_place_open_output(const std::string& path);

// Writes size bytes into a new file `name` in the folder `sub` of `folder`
// (both made when absent). sub must be a folder of its own in folder: a
// link there is not followed (ENOTDIR). The file is made new or not at all:
// a name that is there already as anything (a file, even one nobody may
// read, a FIFO, a link, one pointing nowhere included) is EEXIST and left as
// it is, so that nothing is written through a link, over a file the run did
// not make or into a pipe that would hold it. A file not written whole is
// removed. 0, or the errno.
int host_place_write_new(const std::string& folder, const std::string& sub,
                         const std::string& name, const void* data, size_t size);
