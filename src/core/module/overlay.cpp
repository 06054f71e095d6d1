#include "core/module/overlay.h"

#include "core/module/overlay_image.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "platform/disc/disc.h"
#include "platform/disc/disc_path.h"
#include "platform/iop/iop_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const source_name = "PS2Layout.cpp";


// The file at path, whole (empty when the disc has no such file or it holds
// nothing); false, with the disc's reason in disc_last_error, when the disc
// cannot give its bytes. A file larger than any module file is read only that
// far, which the header check then refuses.
bool image_read(const char* path, std::vector<u8>* image) {
    image->clear();
    disc_entry file;
    if (!disc_find_file(path, &file)) return true;
    image->resize(static_cast<size_t>(std::min<u64>(file.size, OVERLAY_IMAGE_MAX + 1)));
    // (Said once, in the loader's own line.)
    const s64 got = disc_read_unsaid(file, 0, image->data(), image->size());
    if (got < 0) return false;
    image->resize(static_cast<size_t>(got));
    return true;
}

} // namespace

s32 overlay_area_ready;

void InitOverlayBase() {
    overlay_area_ready = 1;
    modules_register_all();
}

void overlay_module_file(char file[OVERLAY_FILE_SIZE], const char* name) {
    if (std::strlen(name) > MODULE_NAME_MAX)
        OSPanic(source_name, __LINE__, "module name \"%s\" is longer than %d characters\n", name,
                MODULE_NAME_MAX);
    size_t i = 0;
    for (; name[i]; ++i)
        file[i] =
            name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    std::strcpy(file + i, ".BIN");
}

void overlay_module_path(char path[OVERLAY_PATH_SIZE], const char* name) {
    char file[OVERLAY_FILE_SIZE];
    overlay_module_file(file, name);
    std::snprintf(path, OVERLAY_PATH_SIZE, "cdrom0:\\KOVIR\\%s;1", file);
}

s32 LoadOverlayBin(const char* name) {
    if (!overlay_area_ready) UtilFatal(source_name, 68);
    char path[OVERLAY_PATH_SIZE];
    overlay_module_path(path, name);
    const module_desc* module = module_find(name);
    if (!module)
        OSPanicReason(source_name, __LINE__, "%s: there is no module \"%s\"",
                      disc_path_shown(path).c_str(), name);
    // A module file the disc lacks (or holds as no file) is the disc's
    // fault: said in one line, naming the file as the disc holds it, as the
    // other files of the disc are named.
    const s32 fd = iop_file_open(path, IOP_O_RDONLY);
    if (fd < 0) {
        disc_entry folder;
        if (fd == IOP_EISDIR) disc_find_file(path, &folder); // the disc says what it is
        UtilDiscFileFatal("the module %s cannot be loaded: %s", name, disc_last_error().c_str());
    }
    iop_file_close(fd);
    if (!OverlayLoadImage(path, module))
        OSPanicReason(source_name, __LINE__, "%s: the module file is empty",
                      disc_path_shown(path).c_str());
    return 1;
}

s32 OverlayLoadImage(const char* path, const module_desc* module) {
    std::vector<u8> image;
    if (!image_read(path, &image))
        UtilDiscFileFatal("the module %s cannot be loaded: %s", module->name,
                          disc_last_error().c_str());
    if (image.empty()) return 0;
    std::string why = "it is larger than any module file";
    if (image.size() > OVERLAY_IMAGE_MAX ||
        !overlay_image_check(image.data(), image.size(), module, &why))
        OSPanicReason(source_name, __LINE__, "%s: not this program's module: %s",
                      disc_path_shown(path).c_str(), why.c_str());
    if (module->data_size) std::memset(module->data, 0, module->data_size);
    OverlayRunCtors(module->ctors, module->ctors + module->ctor_count);
    return 1;
}

void OverlayRunCtors(const module_ctor_fn* begin, const module_ctor_fn* end) {
    for (const module_ctor_fn* ctor = begin; ctor != end; ++ctor)
        (*ctor)();
}
