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

// A file the run writes at a name it was given, made new beside the name and
// renamed over it: a file already at the name is replaced, never written
// into, so that its other names (a hard link in a save or on the disc) keep
// their bytes. The new file is made exclusively under a temporary name of
// its own in the same folder (".NAME.kovir-XXXXXX"), so that nothing there
// (a link, a file the run did not make) is written through either. A device
// the user named (/dev/null, a terminal) is written as it stands: it holds
// nothing to replace.
struct host_output {
    int fd = -1;      // written with write(2) or pwrite(2)
    int dir = -1;     // the folder it is made in; -1 for a device
    std::string name; // its name there
    std::string temp; // the temporary name until it is placed, else ""
};

// Starts the file for path. follow_link: a link at path is followed to where
// it leads and the file made there (a name the user gave, whose place the
// command line has checked); else the link itself is replaced (a name in an
// output folder, as anything else standing at such a name is). Never waits
// for anything: a pipe no program reads fails at once (ENXIO). A folder at
// the name is EISDIR. false with errno set.
bool host_output_open(const std::string& path, bool follow_link, host_output* out);
// Every byte of data at the file's end (a write cut short by a full disk or
// a file size limit goes on, or fails). 0 or the errno.
int host_output_write(const host_output& out, const void* data, size_t size);
// The file renamed over its name (a device: nothing to do). Written on after
// that, it is the file at the name. 0 or the errno.
int host_output_place(host_output* out);
// Closes the file; one never placed is removed, leaving the name as it was.
// 0 or the errno of the close.
int host_output_close(host_output* out);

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
