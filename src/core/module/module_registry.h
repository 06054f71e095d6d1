// The loadable modules. Each module is host code that registers itself here
// by name: its zero-initialised data (one record, cleared whenever the module
// is loaded), its constructor list (run after the clear) and its three entry
// points. Loading a module by name (LoadOverlayBin) and linking its entry
// points (rel_link) then work as for a module image read from the disc.
#pragma once
#include "core/module/module_reloc.h"
#include "platform/types.h"

typedef void (*module_ctor_fn)();

struct module_desc {
    const char* name; // the module file's name, lower case, at most 15 characters
    void* data;
    u32 data_size;
    const module_ctor_fn* ctors;
    s32 ctor_count;
    rel_module entry;
};

constexpr s32 MODULE_REGISTRY_SIZE = 32;
constexpr s32 MODULE_NAME_MAX = 15;

// Registering the same record again changes nothing; another record under a
// name already taken, or a full registry, stops the program.
void module_register(const module_desc* module);
// Null when no module has that name.
const module_desc* module_find(const char* name);
// The module's entry points; stops the program when no module has that name.
const rel_module* module_entry(const char* name);

// The unresolved entry of every module: host modules call the resident
// program directly, so reaching it means a module was entered unlinked.
[[noreturn]] void module_unresolved();

// Every module of the game, in one list; modules_register_all registers them.
extern const module_desc* const game_modules[];
extern const s32 game_module_count;
void modules_register_all();
