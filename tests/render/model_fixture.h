// Models drawn through the whole path: the display system as boot leaves
// it, OS heap 1 for the packets of effective models, the model display set
// up as the main loop does it, and files served to the loader from memory.
// The camera sits at the origin looking down -z with a 45-degree field of
// view; light 0 shines from the camera.
#pragma once
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "game/main_loop.h"
#include "render/display_fixture.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload.h"
#include "support/golden_check.h"
#include "support/test_support.h"
#include "world/view_frustum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace model_fixture {

inline std::map<std::string, std::vector<u8>> files;

inline void* mem_record(const char* name) {
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}
inline s32 mem_open(const char*, void* record) {
    return record != nullptr;
}
inline s32 mem_length(void* record) {
    return s32(static_cast<std::vector<u8>*>(record)->size());
}
inline s32 mem_read(void* record, void* buffer, s32 length, s32 offset) {
    const auto* f = static_cast<std::vector<u8>*>(record);
    std::memcpy(buffer, f->data() + offset, size_t(length));
    return length;
}
inline s32 mem_close(void*) {
    return 1;
}
inline void mem_after_close(void*) {}

inline const qe_file_hooks memory_hooks = {mem_record, mem_open,  mem_length,
                                           mem_read,   mem_close, mem_after_close};

} // namespace model_fixture

class ModelTest : public DisplayTest {
  protected:
    static constexpr u32 PACKET_HEAP_SIZE = 0x100000;
    static constexpr u32 OT_POOL_SIZE = 0x10000;

    void SetUp() override {
        DisplayTest::SetUp();
        // Heap 1 for the packets, from the arena as the heap layouts do it.
        u8* lo = static_cast<u8*>(OSGetArenaLo());
        packet_heap = OSCreateHeap(lo, lo + PACKET_HEAP_SIZE);
        OSSetArenaLo(lo + PACKET_HEAP_SIZE);
        ASSERT_EQ(packet_heap, 1);
        OSSetCurrentHeap(0);
        ot_pool_init(OSAllocFromArenaHi(OT_POOL_SIZE, 32), OT_POOL_SIZE);
        ot_set_range(&ot_key_header, 16384, 0.0f, 0.0f, 400.0f);
        model_fixture::files.clear();
        model_disp_init();
        qeSetFileHooks(&model_fixture::memory_hooks);
        qedisp_set_ambient_scale(0.25f, 0.25f, 0.25f);
        frame_parity = 0;
    }

    // Opens a frame: cleared to black, the camera's projection, light 0
    // (192, 192, 192) from the camera, the view frustum.
    void begin_frame() {
        GXSetCopyClear(0xff000000, 0xffffff);
        GsDrawSyncBegin();
        GXUploadViewProjection(0, 0, 640, 448, 0.0f, 1.0f);
        mtx p;
        mtx_perspective(&p, 45.0f, 640.0f / 448.0f, 0.1f, 100.0f);
        GXSetProjection(&p, 0);
        GXSetCurrentMtx(0);
        gx_light_block& l = gx->lights;
        std::memset(&l, 0, sizeof l);
        l.rgba[0][0] = l.rgba[0][1] = l.rgba[0][2] = 192;
        l.dir[0][2] = 1.0f;
        l.dir_mtx[2][0] = 1.0f;
        gx->dirty |= GX_DIRTY_MATRICES;
        mtx_a_identity();
        const vec3 eye{0, 0, 0};
        view_frustum_set_simple(&eye, 45.0f);
    }
    // Matrix A as the model's matrix and position and normal matrix 0.
    static void load_matrix() {
        GXLoadPosMtxImm(&mtx_a, 0);
        GXLoadNrmMtxImm(&mtx_a, 0);
    }
    // Flushes the ordering table and sends the frame's packet to the GS.
    void end_frame() {
        ot_flush();
        GsPacketKick(gs_packet_current);
    }

    // The pixel of a view-space point seen by the camera at the origin, and
    // its colour in a frame.
    static std::array<u32, 2> view_pixel(f32 x, f32 y, f32 z) {
        constexpr f32 tan_half_fov = 0.41421356f, aspect = 640.0f / 448.0f;
        f32 sx = 320.0f + 320.0f * x / (-z * tan_half_fov * aspect);
        f32 sy = 224.0f - 224.0f * y / (-z * tan_half_fov);
        return {u32(std::lround(sx)), u32(std::lround(sy))};
    }
    static u32 view_rgb(const gs_image& img, f32 x, f32 y, f32 z) {
        auto p = view_pixel(x, y, z);
        return rgb(img, p[0], p[1]);
    }

    gma_model_set* load(const std::string& gma, const std::string& tpl) {
        tpl_set* t = nullptr;
        if (!tpl.empty()) t = qeLoadTexture(tpl.c_str());
        return qeLoadModel(gma.c_str(), t);
    }

    s32 packet_heap = -1;
};

// Compares the frame halved to 320 x 224 with tests/render/golden/<name>.png,
// or rewrites it (KOVIR_UPDATE_GOLDENS=1); a mismatch leaves <name>.actual.png.
inline void check_half_frame_golden(const gs_image& img, const std::string& name) {
    const u32 w = 320, h = 224;
    std::vector<u8> small(w * h * 4);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            std::memcpy(&small[(y * w + x) * 4], &img.rgba[((2 * y) * 640 + 2 * x) * 4], 4);
            small[(y * w + x) * 4 + 3] = 255;
        }
    }
    test_support::check_golden_png(small, w, h, "tests/render", name);
}
