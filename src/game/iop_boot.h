// The I/O-processor boot: the replacement image, then the game's own eleven
// modules, cut from one module file by a table of offsets that the disc
// writer shares.
#pragma once
#include "platform/types.h"

#include <string>

constexpr s32 IOP_GAME_MODULES = 11;
// Module i is bytes [offset i, offset i + 1) of the module file.
extern const u32 iop_module_offsets[IOP_GAME_MODULES + 1];

extern const char* const iop_replacement_image_path;
extern const char* const iop_game_module_path;

// Whether the disc in the drive can boot at all, asked before the boot so a
// wrong folder gets a plain answer: the name of the first module file the
// boot needs that the disc lacks ("IOPRP300.IMG", "KOVIR.IRX"), or nullptr.
// why (when given) gets what the disc says of what it holds at that name
// when that is no file (a FIFO, a folder, a link), else "".
const char* iop_boot_missing_file(std::string* why = nullptr);
// The same asked of a folder before it is mounted as the disc: a folder
// without the replacement image is no game disc whatever else it holds, and
// is not read through. nullptr for a folder that has it, or for no folder.
const char* iop_boot_folder_missing_file(const std::string& host_path);

// Reboots the I/O processor with the replacement image, then loads the game
// modules. A missing image stops the program.
void IopBootModules();
// Reads the module file into the arena's bottom (borrowed, not allocated)
// and loads the eleven modules from it.
void IopLoadGameModule();
