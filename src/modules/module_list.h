// Every loadable module of the game; modules_register_all registers them.
#pragma once
#include "core/module/module_registry.h"

// Declares the descriptors that the modules' own sources define, as option.cpp does for
// option_module. A const object at namespace scope is private to its source file unless an extern
// declaration comes first, so the defining source needs this header for others to link to its
// descriptor.
extern const module_desc maingame_module;
extern const module_desc testmode_module;
extern const module_desc option_module;
extern const module_desc exoption_module;
extern const module_desc sel_stg_module;
extern const module_desc sel_ngc_module;
extern const module_desc bowling_module;
extern const module_desc bill_module;
extern const module_desc shooting_module;
extern const module_desc race2_module;
extern const module_desc golf2_module;
extern const module_desc fight2_module;
extern const module_desc pilot2_module;
extern const module_desc futsal_module;
extern const module_desc boat_module;
extern const module_desc dogfight_module;
extern const module_desc baseball_module;
extern const module_desc tennis_module;
