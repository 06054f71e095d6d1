// The texture cache through texture objects: binds and what they send,
// ageing, sharing by key and content, eviction and a full VRAM.
#include "platform/gs/gs_memory.h"
#include "render/gs_tex_cache.h"
#include "render/gs_texture.h"
#include "render/tex_fixture.h"
#include "support/gif_capture.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace {

using test_support::gif_capture;

class TexCacheTest : public TexTest {
  protected:
    // Kicks what was appended and counts the writes of one register.
    size_t sent(gif_capture& cap, u8 reg) { return cap.values_of(reg).size(); }
};

TEST_F(TexCacheTest, SecondBindOfTheCurrentTextureSendsTex0Only) {
    texture_object obj = no_texture();
    GsTexObjInit(&obj, plain_image(TEX_FORMAT_C4, 16, 16, 0x1234), 16, 16, TEX_FORMAT_C4);
    ASSERT_NE(obj.cache_id, TEX_CACHE_NONE);
    gif_capture cap;
    GsTexBind(&obj);
    GsTexBind(&obj);
    GsPacketKick(buf);
    EXPECT_EQ(sent(cap, GS_TEX0_1), 2u);
    EXPECT_EQ(sent(cap, GS_TEX1_1), 1u);
    EXPECT_EQ(sent(cap, GS_CLAMP_1), 1u);
    EXPECT_EQ(sent(cap, GS_TEXFLUSH), 1u);
    EXPECT_EQ(sent(cap, GS_BITBLTBUF), 2u); // palette and pixels, once

    // A frame start forgets the current texture: the full set goes again,
    // without a new upload.
    GsPacketBegin(buf);
    gif_capture again;
    GsTexBind(&obj);
    GsPacketKick(buf);
    EXPECT_EQ(sent(again, GS_TEX1_1), 1u);
    EXPECT_EQ(sent(again, GS_BITBLTBUF), 0u);
}

TEST_F(TexCacheTest, UnboundTexturesLeaveAtThe66thFrameStart) {
    texture_object idle = no_texture(), busy = no_texture();
    GsTexObjInit(&idle, plain_image(TEX_FORMAT_C4, 16, 16, 1), 16, 16, TEX_FORMAT_C4);
    GsTexObjInit(&busy, plain_image(TEX_FORMAT_C8, 16, 16, 2), 16, 16, TEX_FORMAT_C8);
    GsTexBind(&idle);
    for (int frame = 1; frame <= 300; ++frame) {
        GsTexCacheAge();
        EXPECT_EQ(entry(idle)->resident, frame < 66) << "frame " << frame;
        if (frame % 2 == 1) GsTexBind(&busy);
        ASSERT_TRUE(entry(busy)->resident) << "frame " << frame;
    }
}

struct sharing_case {
    const char* name;
    bool same_pixels;
    bool same_key;
    bool in_console_memory;
    bool shared;
};

const sharing_case sharing_cases[] = {
    {"EqualImagesWithOneKey", true, true, true, true},
    {"DifferentImagesWithOneKey", false, true, true, false},
    {"EqualImagesWithTwoKeys", true, false, true, false},
    // The word after the pixels of an image outside console memory is not
    // read: such images have no key.
    {"KeyBeyondConsoleMemory", true, true, false, false},
};

class Sharing : public TexCacheTest, public testing::WithParamInterface<sharing_case> {};

TEST_P(Sharing, OneEntryOnlyForEqualImagesWithEqualKeys) {
    const sharing_case& c = GetParam();
    u8* a = plain_image(TEX_FORMAT_C8, 32, 16, 77);
    u8* b = plain_image(TEX_FORMAT_C8, 32, 16, c.same_key ? 77 : 78, c.same_pixels ? 0 : 1);
    const u32 size = 1024 + 32 * 16 + 16;
    std::vector<u8> host_a(a, a + size), host_b(b, b + size);
    texture_object ta = no_texture(), tb = no_texture();
    GsTexObjInit(&ta, c.in_console_memory ? a : host_a.data(), 32, 16, TEX_FORMAT_C8);
    GsTexObjInit(&tb, c.in_console_memory ? b : host_b.data(), 32, 16, TEX_FORMAT_C8);
    EXPECT_EQ(ta.cache_id == tb.cache_id, c.shared);
    EXPECT_EQ(GsTexGetWidth(&tb), 32u);
    GsTexFree(&ta);
    GsTexFree(&tb);
}

INSTANTIATE_TEST_SUITE_P(Keys, Sharing, testing::ValuesIn(sharing_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(TexCacheTest, FreeingOneSharerKeepsTheEntryForTheOther) {
    u8* a = plain_image(TEX_FORMAT_C4, 16, 16, 5);
    u8* b = plain_image(TEX_FORMAT_C4, 16, 16, 5);
    texture_object ta = no_texture(), tb = no_texture();
    GsTexObjInit(&ta, a, 16, 16, TEX_FORMAT_C4);
    GsTexObjInit(&tb, b, 16, 16, TEX_FORMAT_C4);
    ASSERT_EQ(ta.cache_id, tb.cache_id);
    u32 id = tb.cache_id;
    ASSERT_EQ(GsTexGetData(&tb), a); // the first image is the entry's

    // A copy of an object is no user: freeing it leaves the entry alone.
    texture_object copy = ta;
    GsTexFree(&copy);
    EXPECT_EQ(copy.cache_id, TEX_CACHE_NONE);
    EXPECT_TRUE(GsTexCacheIsValid(&cache->entries, id));

    GsTexFree(&ta);
    EXPECT_EQ(ta.cache_id, TEX_CACHE_NONE);
    ASSERT_TRUE(GsTexCacheIsValid(&cache->entries, id));
    // a may go now: the entry reads b's copy of the image.
    EXPECT_EQ(GsTexGetData(&tb), b);
    gif_capture cap;
    GsTexBind(&tb);
    GsPacketKick(buf);
    EXPECT_EQ(cap.values_of(GS_TEX0_1).size(), 1u);

    GsTexFree(&tb);
    EXPECT_FALSE(GsTexCacheIsValid(&cache->entries, id));
}

// VRAM with only [0, 64) free: a 128 x 64 4-bit texture takes 32 blocks and
// its palette one, and is too large for the top byte of a depth tile.
class FullVramTest : public TexCacheTest {
  protected:
    void SetUp() override {
        TexCacheTest::SetUp();
        ASSERT_GE(GsTexCacheCreateVram(cache, 64, 2880, GS_PSMCT32, 1), 0);
        GsTexObjInit(&a, plain_image(TEX_FORMAT_C4, 128, 64, 1), 128, 64, TEX_FORMAT_C4);
        GsTexObjInit(&b, plain_image(TEX_FORMAT_C4, 128, 64, 2, 1), 128, 64, TEX_FORMAT_C4);
    }
    texture_object a = no_texture(), b = no_texture();
};

TEST_F(FullVramTest, ABindEvictsTheNewestTextureThatIsNotLocked) {
    GsTexBind(&a);
    GsTexBind(&b);
    EXPECT_FALSE(entry(a)->resident);
    EXPECT_TRUE(entry(b)->resident);
    EXPECT_EQ(gx->texture_missing, 0);
}

TEST_F(FullVramTest, NothingToEvictDrawsUntexturedWithAWarning) {
    GsTexBind(&a);
    GsTexCacheLock(cache, a.cache_id);
    gx->vtx_attr_mask = 0x2200; // position and texture coordinate 0
    GXSetTevOrder(0, 0, 0);
    GsFlushState();

    gif_capture cap;
    testing::internal::CaptureStderr();
    GsTexBind(&b);
    GsTexBind(&b);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("128 x 64 texture does not fit in video memory"), std::string::npos);
    EXPECT_EQ(log.find("does not fit", log.find("does not fit") + 1), std::string::npos)
        << "warned once";
    EXPECT_TRUE(entry(a)->resident);
    EXPECT_FALSE(entry(b)->resident);
    GsFlushState();
    GsPacketKick(buf);
    // No register points the GS at b's missing image (the one TEX0 is a's
    // bind); the primitive mode goes out without texturing.
    EXPECT_EQ(cap.values_of(GS_TEX0_1), std::vector<u64>{entry(a)->reg_tex0});
    ASSERT_FALSE(cap.values_of(GS_PRMODE).empty());
    EXPECT_EQ(cap.values_of(GS_PRMODE).back() & GX_PRIM_TEXTURE, 0u);

    // The next texture that binds turns texturing back on.
    GsPacketBegin(buf);
    gif_capture later;
    GsTexBind(&a);
    GsFlushState();
    GsPacketKick(buf);
    EXPECT_EQ(gx->texture_missing, 0);
    ASSERT_FALSE(later.values_of(GS_PRMODE).empty());
    EXPECT_NE(later.values_of(GS_PRMODE).back() & GX_PRIM_TEXTURE, 0u);
}

TEST_F(TexCacheTest, ResidentSmallTexturesStayForGood) {
    u8* image = plain_image(TEX_FORMAT_C4, 64, 64, 0x77);
    s32 id = GsTexObjCreate(cache, 0x77, image + 64, 64, 64, GS_PSMT4HL, image, 16);
    ASSERT_GE(id, 0);
    tex_cache_entry* e = GsTexCacheEntry(cache, u32(id));
    EXPECT_TRUE(e->resident && e->pinned);
    EXPECT_EQ(e->psm, GS_PSMT4HL);
    EXPECT_EQ(e->level_base[0], 2944); // the newest depth tile's top bits

    // An object made later from the same image uses it and cannot free it.
    texture_object obj = no_texture();
    GsTexObjInit(&obj, image, 64, 64, TEX_FORMAT_C4);
    EXPECT_EQ(obj.cache_id, u32(id));
    for (int frame = 0; frame < 100; ++frame)
        GsTexCacheAge();
    GsTexFree(&obj);
    EXPECT_EQ(obj.cache_id, u32(id));
    EXPECT_TRUE(e->resident);
}

TEST_F(TexCacheTest, ReplacingTheImageOfAResidentTextureUploadsItAtOnce) {
    u8* first = plain_image(TEX_FORMAT_C8, 16, 16, 3);
    u8* second = plain_image(TEX_FORMAT_C8, 16, 16, 4, 9);
    texture_object obj = no_texture();
    GsTexObjInit(&obj, first, 16, 16, TEX_FORMAT_C8);
    GsTexBind(&obj);
    u16 base = entry(obj)->level_base[0];
    entry(obj)->age = 5;

    gif_capture cap;
    GsTexObjReplaceImage(&obj, second);
    GsPacketKick(buf);
    EXPECT_EQ(cap.values_of(GS_BITBLTBUF).size(), 4u); // both uploads, then the new ones
    EXPECT_EQ(entry(obj)->level_base[0], base);
    EXPECT_EQ(entry(obj)->age, TEX_AGE_FRESH);
    EXPECT_EQ(GsTexGetData(&obj), second);

    // The entry no longer shows the image its key names: a new object made
    // from that image gets an entry of its own.
    texture_object again = no_texture();
    GsTexObjInit(&again, first, 16, 16, TEX_FORMAT_C8);
    EXPECT_NE(again.cache_id, obj.cache_id);
}

TEST_F(TexCacheTest, ImagesDrawnIntoArePageAlignedAndOwnTheirBuffer) {
    const s32 free_before = OSCheckHeap(heap);
    void* pixels = OSAllocFromHeap(heap, 64 * 64 * 4);
    texture_object target = no_texture();
    GsTexObjInitVram(&target, pixels, 64, 64, TEX_FORMAT_RGBA32, 0, 0, 0);
    gs_tex_render_target = 1;
    GsTexBind(&target);
    gs_tex_render_target = 0;
    EXPECT_EQ(entry(target)->level_base[0] % 32, 0);
    EXPECT_EQ(entry(target)->key, TEX_KEY_RENDER);
    GsTexFree(&target);
    EXPECT_EQ(OSCheckHeap(heap), free_before);
}

TEST_F(TexCacheTest, ObjectCallsAndTables) {
    EXPECT_EQ(GsTexCalcSize(64, 32), 1088u);
    const u8 codes[6] = {0, 1, 2, 4, 3, 5};
    for (u32 f = 0; f < 6; ++f)
        EXPECT_EQ(gs_filter_code(f), codes[f]) << f;

    texture_object obj = no_texture();
    GsTexObjInit(&obj, plain_image(TEX_FORMAT_C4, 32, 32, 9), 32, 32, TEX_FORMAT_C4, GX_CLAMP,
                 GX_REPEAT, 1);
    EXPECT_EQ(entry(obj)->clamp_s, 1);
    EXPECT_EQ(entry(obj)->clamp_t, 0);
    EXPECT_EQ(entry(obj)->min_filter, GS_FILTER_LINEAR_MIP_LINEAR);
    GsTexSetWrapMode(&obj, GX_MIRROR, GX_REPEAT); // mirror is drawn as repeat
    EXPECT_EQ(entry(obj)->clamp_s, 0);
    EXPECT_EQ(entry(obj)->clamp_t, 0);
    GsTexSetFilter(&obj, GX_LIN_MIP_NEAR, GX_NEAR);
    EXPECT_EQ(entry(obj)->min_filter, GS_FILTER_LINEAR_MIP_NEAREST);
    EXPECT_EQ(entry(obj)->mag_filter, GS_FILTER_NEAREST);
    EXPECT_EQ(GsTexGetMipmap(&obj), 0);

    texture_object none{TEX_CACHE_NONE, 30, 0, 0, {}, 0, 0};
    GsTexBind(&none); // binds nothing
    GsTexFree(&none);
    EXPECT_EXIT(GsTexObjInitVram(&obj, nullptr, 256, 256, TEX_FORMAT_C8, 0, 0, 0),
                testing::ExitedWithCode(1), "GsTexObjInitVram: format 31");
}

// Objects over one image share its entry, but each samples it as it was
// told: a later object's wrap and filters do not change how an earlier one
// draws, whichever was made or set last.
TEST_F(TexCacheTest, ObjectsSharingAnImageEachSampleItTheirOwnWay) {
    u8* image = plain_image(TEX_FORMAT_C4, 32, 32, 0x5151);
    texture_object mipmapped = no_texture(), plain = no_texture();
    GsTexObjInit(&mipmapped, image, 32, 32, TEX_FORMAT_C4, GX_REPEAT, GX_REPEAT, 1);
    GsTexObjInit(&plain, image, 32, 32, TEX_FORMAT_C4, GX_CLAMP, GX_CLAMP, 0);
    ASSERT_EQ(plain.cache_id, mipmapped.cache_id);
    GsTexSetFilter(&plain, GX_NEAR, GX_NEAR);

    gif_capture cap;
    for (const texture_object* obj : {&mipmapped, &plain, &mipmapped, &mipmapped, &plain})
        GsTexBind(obj);
    GsPacketKick(buf);
    // The third bind finds the entry sampled the other way; the fourth finds
    // it current and sends TEX0 alone.
    const std::vector<u64> tex1 = cap.values_of(GS_TEX1_1), clamp = cap.values_of(GS_CLAMP_1);
    const u64 min_filters[] = {GS_FILTER_LINEAR_MIP_LINEAR, GS_FILTER_NEAREST,
                               GS_FILTER_LINEAR_MIP_LINEAR, GS_FILTER_NEAREST};
    const u64 wraps[] = {GS_WRAP_REPEAT, GS_WRAP_CLAMP, GS_WRAP_REPEAT, GS_WRAP_CLAMP};
    ASSERT_EQ(tex1.size(), 4u);
    ASSERT_EQ(clamp.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((tex1[i] >> 6) & 7, min_filters[i]) << "bind " << i;
        EXPECT_EQ((tex1[i] >> 5) & 1, min_filters[i] == GS_FILTER_NEAREST ? 0u : 1u)
            << "bind " << i;
        EXPECT_EQ(clamp[i] & 3, wraps[i]) << "bind " << i;
        EXPECT_EQ((clamp[i] >> 2) & 3, wraps[i]) << "bind " << i;
    }

    // A setting made while the entry is current reaches the next bind.
    GsPacketBegin(buf);
    gif_capture after;
    GsTexSetWrapMode(&plain, GX_REPEAT, GX_CLAMP);
    GsTexBind(&plain);
    GsPacketKick(buf);
    ASSERT_EQ(after.values_of(GS_CLAMP_1).size(), 1u);
    EXPECT_EQ(after.values_of(GS_CLAMP_1)[0] & 15, GS_WRAP_REPEAT | GS_WRAP_CLAMP << 2);
}

// A list of the cache: a chain from head to tail with sound back links,
// every node on it used and counted; returns the node indices in order.
std::vector<s32> walk_list(const tex_node_list& l) {
    std::vector<s32> order;
    s32 prev = -1;
    for (s32 i = l.head; i >= 0; i = l.nodes[i].next) {
        EXPECT_LT(i, l.capacity);
        EXPECT_TRUE(l.nodes[i].used) << "node " << i;
        EXPECT_EQ(l.nodes[i].prev, prev) << "node " << i;
        order.push_back(i);
        prev = i;
        if (order.size() > size_t(l.capacity)) break;
    }
    EXPECT_EQ(l.tail, prev);
    EXPECT_EQ(s32(order.size()), l.count);
    s32 used = 0;
    for (s32 i = 0; i < l.capacity; ++i)
        used += l.nodes[i].used != 0;
    EXPECT_EQ(used, l.count) << "used nodes off the list";
    return order;
}

struct vram_area {
    u32 start, blocks;
    u16 mask;
    u32 id;
};

// A seeded mix of texture objects made (some sharing one image), bound,
// freed, locked and unlocked, frame starts and kicks, with VRAM too small
// for all of them. After every step both lists are whole, the resident list
// is exactly the resident entries, pinned and locked entries stay resident,
// and no two resident images or palettes share VRAM bits; after every kick
// each resident texture's palette and texels read back from VRAM.
TEST_F(TexCacheTest, RandomSequencesKeepListsAndVramConsistent) {
    // About 220 blocks stay free below the depth tiles: the textures below
    // need several times that, so binds evict, and the largest ones meet a
    // VRAM with nothing left to evict.
    ASSERT_GE(GsTexCacheCreateVram(cache, 64, 2720, GS_PSMCT32, 1), 0);
    std::mt19937 rng(51);
    struct image {
        u8* data;
        u32 format, w, h;
    };
    std::vector<image> images;
    for (u32 i = 0; i < 14; ++i) {
        const u32 formats[] = {TEX_FORMAT_C4, TEX_FORMAT_C8, TEX_FORMAT_RGBA32};
        const u32 format = formats[rng() % 3];
        const u32 w = 4 + rng() % (rng() % 4 ? 60 : 200), h = 4 + rng() % (rng() % 4 ? 60 : 200);
        u8* data;
        if (format == TEX_FORMAT_RGBA32) {
            data = static_cast<u8*>(OSAllocFromHeap(heap, w * h * 4 + 16));
            ASSERT_NE(data, nullptr);
            for (u32 k = 0; k < w * h * 4; ++k)
                data[k] = u8(rng());
            const u32 key = 0x900 + i;
            std::memcpy(data + w * h * 4, &key, 4);
        } else {
            data = plain_image(format, w, h, 0x900 + i, i);
        }
        images.push_back({data, format, w, h});
    }
    images.push_back(images[3]); // the same image twice: one shared entry

    constexpr u32 OBJECTS = 16;
    texture_object objs[OBJECTS];
    for (texture_object& o : objs)
        o = no_texture();
    u32 image_of[OBJECTS] = {};

    for (int step = 0; step < 2500; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const u32 op = rng() % 100;
        texture_object& o = objs[rng() % OBJECTS];
        const bool made = o.cache_id != TEX_CACHE_NONE;
        const u32 slot = u32(&o - objs);
        if (op < 25) {
            if (made) continue;
            image_of[slot] = rng() % images.size();
            const image& im = images[image_of[slot]];
            GsTexObjInit(&o, im.data, im.w, im.h, im.format);
            ASSERT_NE(o.cache_id, TEX_CACHE_NONE);
        } else if (op < 60) {
            if (!made) continue;
            GsTexBind(&o);
            tex_cache_entry* e = entry(o);
            ASSERT_NE(e, nullptr);
            if (!e->resident) {
                // Only a VRAM that nothing more can leave refuses a bind.
                for (s32 i : walk_list(cache->resident)) {
                    const tex_cache_entry* r = cache->resident.nodes[i].entry;
                    ASSERT_TRUE(r->pinned || r->locked) << "entry " << r->id << " was evictable";
                }
            }
        } else if (op < 75) {
            if (made) GsTexFree(&o);
        } else if (op < 85) {
            if (!made) continue;
            if (rng() % 2) {
                GsTexCacheLock(cache, o.cache_id);
            } else {
                GsTexCacheUnlock(cache, o.cache_id);
            }
        } else if (op < 93) {
            GsTexCacheAge();
        } else {
            GsPacketKick(buf);
            GsPacketBegin(buf);
            for (s32 i : walk_list(cache->resident)) {
                const tex_cache_entry* e = cache->resident.nodes[i].entry;
                if (e->kind != TEX_KIND_IMAGE) continue;
                SCOPED_TRACE(testing::Message() << "entry " << e->id);
                ASSERT_EQ(tex_palette_wrong(e) + tex_texels_wrong(e), 0u)
                    << "a resident texture's VRAM was overwritten";
            }
        }

        const std::vector<s32> ids = walk_list(cache->entries);
        const std::vector<s32> resident_nodes = walk_list(cache->resident);
        std::set<const tex_cache_entry*> on_resident_list;
        for (s32 n : resident_nodes) {
            const tex_cache_entry* e = cache->resident.nodes[n].entry;
            ASSERT_TRUE(on_resident_list.insert(e).second) << "entry resident twice";
            ASSERT_EQ(e->resident_node, n);
        }
        std::vector<vram_area> areas;
        for (s32 id : ids) {
            const tex_cache_entry* e = cache->entries.nodes[id].entry;
            ASSERT_EQ(e->id, u32(id));
            ASSERT_EQ(e->resident != 0, on_resident_list.count(e) != 0) << "entry " << id;
            if (e->pinned || e->locked) {
                ASSERT_TRUE(e->resident) << "entry " << id;
            }
            if (e->palette_uploaded) {
                ASSERT_TRUE(e->resident) << "entry " << id;
            }
            if (!e->resident) continue;
            areas.push_back(
                {e->level_base[0],
                 GsPsmBlockSize(e->psm, e->image.width, e->image.height, nullptr, nullptr),
                 gs_vram_use_mask(e->psm), u32(id)});
            if (e->palette_uploaded) {
                areas.push_back({e->palette_base,
                                 GsPsmBlockSize(e->palette_psm, e->palette.width, e->palette.height,
                                                nullptr, nullptr),
                                 gs_vram_use_mask(e->palette_psm), u32(id)});
            }
        }
        for (size_t i = 0; i < areas.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const vram_area &a = areas[i], &b = areas[j];
                const bool overlap = a.start < b.start + b.blocks && b.start < a.start + a.blocks;
                ASSERT_FALSE(overlap && (a.mask & b.mask))
                    << "entries " << a.id << " and " << b.id << " share blocks " << a.start
                    << " and " << b.start;
            }
        if (HasFailure()) return;
    }
}

} // namespace
