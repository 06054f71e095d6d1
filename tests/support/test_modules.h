// Module files for test discs: the file a registered module loads from.
#pragma once
#include "core/module/overlay.h"
#include "core/module/overlay_image.h"
#include "support/test_disc.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace test_support {

// Writes KOVIR/<NAME>.BIN under disc_dir for the module registered as name.
inline void write_module_file(const std::filesystem::path& disc_dir, const char* name) {
    const module_desc* module = module_find(name);
    ASSERT_NE(module, nullptr) << name;
    char file[OVERLAY_FILE_SIZE];
    overlay_module_file(file, name);
    write_file(disc_dir / "KOVIR" / file, overlay_image_make(module));
}

} // namespace test_support
