// The preview-picture target: a ".gct" file in the disc's "preview" pack,
// its picture size, index and buffer kind taken from the first four input
// bytes; the picture is read as the rank screens read it, bound and
// uploaded when it came out ready, then asked for again at the next index
// and closed.
#include "afs/afs_writer.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "frontend/preview.h"
#include "fuzz/fuzz_support.h"
#include "render/gs_texture.h"
#include "scp/scp_writer.h"

#include <new>
#include <string>

namespace fuzz {

void preview_target(const u8* data, size_t size) {
    if (size < 4) return;
    console_boot();
    std::string list, why;
    if (!scp_build("preview", {"fuzz.gct"}, &list, &why)) __builtin_trap();
    disc_boot({{"KOVIR/data/preview/preview.scp", std::vector<u8>(list.begin(), list.end())},
               {"KOVIR/data/preview/preview.afs",
                afs_build({std::vector<u8>(data + 4, data + size)})}});
    video_boot();
    MainHeap = OSGetCurrentHeap();
    const u16 w = u16(4 * (1 + data[0] % 64)), h = u16(4 * (1 + data[1] % 64));
    const s32 index = s8(data[2]);
    // Console memory is laid out afresh for every input: so is the area.
    picture_work = static_cast<u8*>(OSAllocFromHeap(MainHeap, PICTURE_WORK_SIZE));
    if (!picture_work) return;
    // Fresh for every input: a refused input may have left it half open.
    alignas(preview_pic) static u8 place[sizeof(preview_pic)];
    preview_pic& pic = *new (place) preview_pic{};
    if (data[3] & 1)
        preview_open(&pic, "preview/fuzz.gct", index, w, h, TEX_FORMAT_C4);
    else
        preview_open_alloc(&pic, "preview/fuzz.gct", index, w, h, w, h, TEX_FORMAT_C4);
    for (s32 round = 0; round < 2; ++round) {
        preview_wait(&pic);
        if (pic.state == PREVIEW_READY) {
            GsTexBind(&pic.texture);
            video_kick();
        }
        preview_request(&pic, index + 1);
    }
    preview_close(&pic);
    picture_work = nullptr;
}

} // namespace fuzz
