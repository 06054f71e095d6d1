// The module-file target: the bytes checked against every module of the
// game, as loading checks a module's file. A file taken has its header and
// its constructor list inside the bytes, one word for each of the module's
// constructors, in order.
#include "core/module/module_registry.h"
#include "core/module/overlay_image.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <string>

namespace fuzz {

void module_target(const u8* data, size_t size) {
    console_boot();
    const u8* image = place_file(data, size);
    if (!image) return;
    for (s32 i = 0; i < game_module_count; ++i) {
        const module_desc* module = game_modules[i];
        std::string why;
        if (!overlay_image_check(image, size, module, &why)) {
            if (why.empty()) __builtin_trap(); // a refusal says why
            continue;
        }
        overlay_bin_header h;
        std::memcpy(&h, image, sizeof h);
        if (h.data_size != module->data_size || h.ctors_end > size ||
            h.ctors_end - h.ctors_begin != 4 * u32(module->ctor_count))
            __builtin_trap();
    }
}

} // namespace fuzz
