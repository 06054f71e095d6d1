// What a material-layer hook hands on, read from the packet and the
// graphics state, for the background tests.
#pragma once
#include "background/background.h"
#include "background/bg_worlds.h"
#include "core/math/math_mtx.h"
#include "render/tex_fixture.h"

#include <cstring>
#include <vector>

// Matrix ids 30 + 3n are texture slots n (VU1 0x46 + 4n); post-transform ids
// 64 + 3n are post slots n (VU1 0x8d + 4n).
constexpr u32 TEX_SLOT0 = 0x046, POST_SLOT0 = 0x08d;

// What a material-layer hook hands on, read from the packet and the
// graphics state: the texture matrices it loads (by address), the map it
// binds last and the slots its coordinate generation reads. Plain helpers,
// for any fixture that has an open packet.
struct bg_layer_packets {
    struct tex_load {
        u32 address;
        mtx m;
    };
    // The matrix uploads appended since a mark: a DMA tag of 4 quadwords,
    // STCYCL (1, 1) and an UNPACK V4-32 of 4 to the address, then the rows.
    static std::vector<tex_load> loads_since(const u8* from) {
        std::vector<tex_load> out;
        const u8* end = gs_pkt_ptr();
        for (const u8* q = from; q + 80 <= end; q += 16) {
            u64 tag, cmd;
            std::memcpy(&tag, q, 8);
            std::memcpy(&cmd, q + 8, 8);
            if (tag != 0x10000004u || (cmd & 0xffffffffu) != 0x01000101u ||
                (cmd >> 48) != 0x6c04u)
                continue;
            tex_load l;
            l.address = u32(cmd >> 32) & 0x3ff;
            std::memcpy(&l.m, q + 16, sizeof l.m);
            out.push_back(l);
            q += 64;
        }
        return out;
    }
    static mtx times(const mtx& a, const mtx& b) {
        mtx out;
        mtx_mul(&a, &b, &out);
        return out;
    }
    // Exact to a few units in the last place, or within tolerance when one
    // is given (for matrices built through the angle tables).
    static void expect_matrix(const tex_load& l, u32 address, const mtx& want, const char* what,
                              f32 tolerance = 0.0f) {
        EXPECT_EQ(l.address, address) << what;
        for (s32 r = 0; r < 4; ++r)
            for (s32 k = 0; k < 4; ++k) {
                if (tolerance > 0.0f)
                    EXPECT_NEAR(l.m[r][k], want[r][k], tolerance) << what << " " << r << "," << k;
                else
                    EXPECT_FLOAT_EQ(l.m[r][k], want[r][k]) << what << " " << r << "," << k;
            }
    }
    // Where a loaded texture matrix takes a point (x, y, z): its columns
    // are the images of the axes, the fourth the move.
    static vec3 coords_of(const tex_load& l, f32 x, f32 y, f32 z) {
        const mtx& m = l.m;
        return {m[3][0] + x * m[0][0] + y * m[1][0] + z * m[2][0],
                m[3][1] + x * m[0][1] + y * m[1][1] + z * m[2][1],
                m[3][2] + x * m[0][2] + y * m[1][2] + z * m[2][2]};
    }
    // Runs a hook on a record whose next stage, coordinate and map are 1 and
    // whose next matrix id is 33 (texture slot 1); the matrices it loaded.
    static std::vector<tex_load> run_from_slot1(void (*hook)(void*), bg_material_record& r) {
        r = {};
        r.stages = 1;
        r.coords = 1;
        r.maps = 1;
        r.matrix_ids = 33;
        const u8* from = gs_pkt_ptr();
        hook(&r);
        return loads_since(from);
    }
    // The map was bound last: made resident and current.
    static bool bound_last(const texture_object& t) {
        if (t.cache_id == TEX_CACHE_NONE) return false;
        const tex_cache_entry* e = GsTexCacheEntry(gs_tex_cache_ptr, t.cache_id);
        return e && e->resident && gs_tex_cache_ptr->current_id == t.cache_id;
    }
};

class BgLayers : public TexTest, public bg_layer_packets {
  protected:
    // Small distinct maps in console memory, where a work's words can point.
    void make_textures(s32 count) {
        textures = static_cast<texture_object*>(OSAllocFromHeap(heap, u32(count) * sizeof(texture_object)));
        ASSERT_NE(textures, nullptr);
        for (s32 i = 0; i < count; ++i) {
            textures[i] = no_texture();
            GsTexObjInit(&textures[i], plain_image(TEX_FORMAT_C4, 16, 16, 0x5700 + u32(i), u32(i)),
                         16, 16, TEX_FORMAT_C4);
            ASSERT_NE(textures[i].cache_id, TEX_CACHE_NONE);
        }
    }
    void TearDown() override {
        bg_type = -1;
        bg_state = {};
        TexTest::TearDown();
    }
    bool resident(s32 i) const { return entry(textures[i])->resident != 0; }

    texture_object* textures = nullptr;
};
