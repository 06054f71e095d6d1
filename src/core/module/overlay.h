// Loading of module images. A module file on the disc is named after its
// module ("cdrom0:\KOVIR\" + the name in upper case + ".BIN;1"); its code is
// the module registered under that name. Loading checks the file is on the
// disc, clears the module's zero-initialised data and runs its constructors.
#pragma once
#include "core/module/module_registry.h"
#include "platform/types.h"

constexpr s32 OVERLAY_PATH_SIZE = 64;
constexpr s32 OVERLAY_FILE_SIZE = MODULE_NAME_MAX + 5;

// Non-zero once the module area is set up; until then loading is refused.
extern s32 overlay_area_ready;

// Makes the module area usable and registers the game's modules; the first
// thing main does.
void InitOverlayBase();
// Loads the named module: 1 once it is loaded. A module area not yet set up,
// a name without a module, or a module file missing from the disc stops the
// program, so a failed load never goes on to link.
s32 LoadOverlayBin(const char* name);
// 1 when the image was there and the module was loaded, 0 when the disc has
// no such file or it is empty; a file the disc cannot give stops the program,
// saying why.
s32 OverlayLoadImage(const char* path, const module_desc* module);
// Calls each constructor of [begin, end) in order.
void OverlayRunCtors(const module_ctor_fn* begin, const module_ctor_fn* end);
// The module file's name in the disc's KOVIR folder ("SEL_NGC.BIN" for
// "sel_ngc"), and its full path; names have at most 15 characters.
void overlay_module_file(char file[OVERLAY_FILE_SIZE], const char* name);
void overlay_module_path(char path[OVERLAY_PATH_SIZE], const char* name);
