// The module file's layout. A module's code is the program's own (it
// registers itself by name), so its file on the disc carries only the start
// of a module image: the header, the constructor list and a line naming the
// module. Loading checks the file against the registered module, so a disc
// made for another build of the game is refused before anything links.
#pragma once
#include "core/module/module_registry.h"
#include "platform/types.h"

#include <cstddef>
#include <string>
#include <vector>

// Little-endian words at fixed byte offsets; bytes 0x00-0x13 are the
// loader's to skip (ours hold "kovir module\n" and zeros, which loading
// checks).
struct overlay_bin_header {
    u8 unread[0x14];
    u32 data_size;   // the module's zero-initialised data, cleared at load
    u32 ctors_begin; // the constructor list, from the start of the image
    u32 ctors_end;   // just past its last entry
};
static_assert(offsetof(overlay_bin_header, data_size) == 0x14);
static_assert(offsetof(overlay_bin_header, ctors_begin) == 0x18);
static_assert(offsetof(overlay_bin_header, ctors_end) == 0x1c);
static_assert(sizeof(overlay_bin_header) == 0x20);

// A module file holds no more than this.
constexpr u32 OVERLAY_IMAGE_MAX = 4096;

// The file for a module: the header, one word per constructor (its place in
// the module's list) and the line "kovir module <name>\n".
std::vector<u8> overlay_image_make(const module_desc* module);
// True when image (size bytes) is the file of module; otherwise false with
// why saying what does not match.
bool overlay_image_check(const u8* image, size_t size, const module_desc* module, std::string* why);
