// The bitmap-group target: a group file in the disc's "bmp" pack, loaded as
// the 2-D layer loads it (plain, or packed when the first input byte is
// odd), then every texture object it made bound and uploaded, and the set
// freed.
#include "afs/afs_writer.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "render/bitmap.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "scp/scp_writer.h"

#include <string>

namespace fuzz {

void bitmap_target(const u8* data, size_t size) {
    if (size < 1) return;
    console_boot();
    const std::string name = (data[0] & 1) ? "fuzz.lz" : "fuzz.tpl";
    std::string list, why;
    if (!scp_build("bmp", {name}, &list, &why)) __builtin_trap();
    disc_boot({{"KOVIR/data/bmp/bmp.scp", std::vector<u8>(list.begin(), list.end())},
               {"KOVIR/data/bmp/bmp.afs", afs_build({std::vector<u8>(data + 1, data + size)})}});
    video_boot();
    MainHeap = OSGetCurrentHeap();
    tpl_set* set = bitmap_load_group(("bmp/" + name).c_str());
    if (!set) return;
    const auto* objs = reinterpret_cast<const texture_object*>(uintptr_t(set->last));
    for (u32 i = 0; i < set->count && i < 64; ++i) {
        if (objs[i].cache_id == TEX_CACHE_NONE) continue;
        GsTexBind(&objs[i]);
        video_kick();
    }
    bitmap_free_group(set);
}

} // namespace fuzz
