// NL models from the writer: the loader's relocation and checks, the
// vertex walk, and the draws through the primitives onto the GS.
#include "nl/nl_writer.h"
#include "render/model_fixture.h"
#include "render/gs_texture.h"
#include "render/nl_model.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::pair<f32, f32> screen_of(f32 x, f32 y, f32 z) {
    f32 c = 1.0f / std::tan(22.5f * 3.14159265f / 180.0f);
    f32 aspect = 640.0f / 448.0f;
    return {320.0f + 320.0f * c / aspect * x / -z, 224.0f - 224.0f * c * y / -z};
}

// Texture 0: four 8 x 8 quadrants red, green / blue, white (32-bit);
// texture 1: a grey 4 x 4.
std::vector<u8> nl_test_tpl() {
    tpl_image a;
    a.format = 6;
    a.width = a.height = 16;
    a.levels.resize(1);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
            a.levels[0].push_back(y < 8 ? (x < 8 ? 0x800000ffu : 0x8000ff00u)
                                        : (x < 8 ? 0x80ff0000u : 0x80ffffffu));
    tpl_image b;
    b.format = 6;
    b.width = b.height = 4;
    b.levels.assign(1, std::vector<u32>(16, 0x80808080u));
    return tpl_build({a, b});
}

class NlModelTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        nl_state_reset();
        nl_set_ambient(0.5f, 0.5f, 0.5f);
    }
    void TearDown() override {
        if (textures) nl_texture_free(textures);
        ModelTest::TearDown();
    }

    // The file in a block of the current heap, relocated.
    nl_model* load(const std::vector<u8>& file, const char* name = "test.nl") {
        auto* block = static_cast<u8*>(OSAllocFromHeap(0, u32(file.size()) + 32));
        EXPECT_NE(block, nullptr);
        std::memcpy(block, file.data(), file.size());
        return nl_model_relocate(name, block, u32(file.size()));
    }
    void load_textures() {
        const std::vector<u8> tpl = nl_test_tpl();
        auto* block = static_cast<u8*>(OSAllocFromHeap(0, u32(tpl.size()) + NL_TEXTURE_ROOM));
        std::memcpy(block + NL_TEXTURE_ROOM, tpl.data(), tpl.size());
        textures = nl_texture_set_make("test.tpl", block, u32(tpl.size()));
    }
    nl_model* demo() {
        nl_model* m = load(nl_make_demo());
        load_textures();
        nl_model_bind_textures("test.nl", m, textures);
        return m;
    }

    tpl_set* textures = nullptr;
};

TEST_F(NlModelTest, TheLoaderRelocatesObjectsAndRecordsAndSetsTheRuntimeFlags) {
    nl_model* m = demo();
    ASSERT_EQ(nl_model_object_count(m), 4u);
    const nl_object* quad = m->objects[0];
    const nl_object* cube = m->objects[1];
    EXPECT_EQ(quad->flags, NL_OBJ_PRELIT | NL_OBJ_OPAQUE | NL_OBJ_NO_BLENDED);
    EXPECT_EQ(cube->flags, NL_OBJ_OPAQUE | NL_OBJ_BLENDED);
    EXPECT_EQ(m->objects[2]->empty, NL_EMPTY_OBJECT);
    EXPECT_EQ(m->objects[3]->flags, NL_OBJ_NO_BLENDED | NL_OBJ_NO_OPAQUE);
    // The two words before an object, and the record's words, now point.
    const u32* before = reinterpret_cast<const u32*>(quad) - 2;
    EXPECT_EQ(before[0], addr32(quad));
    const u32* record = reinterpret_cast<const u32*>(uintptr_t(*m->records.get()));
    EXPECT_EQ(record[0], addr32(quad));
    const u32* pair = reinterpret_cast<const u32*>(uintptr_t(record[1]));
    EXPECT_EQ(pair[0], addr32(quad));
    EXPECT_EQ(pair[1], 7u);
    // Textured meshes hold their texture objects: texture 1 mirrors
    // nothing and repeats, as its texture word says.
    const nl_mesh* glass = nl_mesh_next(nl_mesh_next(nl_object_meshes(m->objects[1])));
    EXPECT_EQ(glass->texobj.get(), &nl_texture_objects(textures)[1]);
    EXPECT_EQ(GsTexGetWrapS(glass->texobj), GX_REPEAT);
}

u32 walked_lit, walked_prelit;
void count_lit(const void*) {
    ++walked_lit;
}
void count_prelit(const void*) {
    ++walked_prelit;
}

TEST_F(NlModelTest, TheVertexWalkVisitsInlineVerticesAndSkipsKindMinusTwo) {
    nl_model* m = demo();
    struct row {
        u32 object;
        bool lit, prelit;
        u32 want_lit, want_prelit;
    };
    // The cube: 16 distinct corners of its four faces, then 4 of the glass's 6 (two are
    // references); its kind -2 mesh is never visited but still stepped over.
    const row rows[] = {{0, true, true, 0, 7},
                        {1, true, true, 20, 0},
                        {1, false, false, 0, 0},
                        {2, true, true, 0, 0},
                        {3, true, true, 0, 0}};
    for (const row& r : rows) {
        walked_lit = walked_prelit = 0;
        mesh_vertex_walk(m->objects[r.object], r.lit ? count_lit : nullptr,
                         r.prelit ? count_prelit : nullptr);
        EXPECT_EQ(walked_lit, r.want_lit) << "object " << r.object;
        EXPECT_EQ(walked_prelit, r.want_prelit) << "object " << r.object;
    }
}

TEST_F(NlModelTest, EmptyObjectsDrawNothingAndTheCullScaleLastsOneObject) {
    nl_model* m = demo();
    begin_frame();
    mtx_a_translate(0, 0, -6);
    const u8* before = gs_pkt_ptr();
    nl_obj_draw(m->objects[2]);
    nl_obj_put(m->objects[2], 0.5f);
    nl_obj_put_split(m->objects[2]);
    EXPECT_EQ(gs_pkt_ptr(), before);
    EXPECT_EQ(ot_state.count, 0);

    nl_set_cull_scale(2.0f);
    nl_obj_draw(m->objects[1]);
    EXPECT_EQ(nl_state.cull_scale, 1.0f);
    EXPECT_NE(gs_pkt_ptr(), before);
    // Far off to the side: culled, nothing appended.
    mtx_a_identity();
    mtx_a_translate(100, 0, -6);
    before = gs_pkt_ptr();
    nl_obj_draw(m->objects[1]);
    EXPECT_EQ(gs_pkt_ptr(), before);
    end_frame();
}

TEST_F(NlModelTest, AnUntexturedMeshTurnsTexturingOff) {
    nl_model* m = demo();
    begin_frame();
    mtx_a_translate(0, 0, -6);
    std::vector<nl_object_desc> objs = nl_demo_objects();
    // The quad's textured mesh alone, then the whole quad (untextured last).
    objs[0].meshes.resize(1);
    nl_model* textured_only = load(nl_build({objs[0]}));
    nl_model_bind_textures("test.nl", textured_only, textures);
    nl_obj_draw(textured_only->objects[0]);
    EXPECT_NE(gx->prim_attr & GX_PRIM_TEXTURE, 0u);
    nl_obj_draw(m->objects[0]);
    EXPECT_EQ(gx->prim_attr & GX_PRIM_TEXTURE, 0u);
    end_frame();
}

TEST_F(NlModelTest, PutsQueueWhatIsBlendedAndAFullPoolDropsThem) {
    nl_model* m = demo();
    begin_frame();
    mtx_a_translate(0, 0, -6);
    nl_obj_put_split(m->objects[0]); // opaque only: drawn now
    EXPECT_EQ(ot_state.count, 0);
    nl_obj_put_split(m->objects[1]); // the glass is queued
    EXPECT_EQ(ot_state.count, 1);
    nl_set_alpha(0.25f);
    nl_obj_put_model(m->objects[0]);
    EXPECT_EQ(ot_state.count, 2);
    ot_flush();
    // A pool without room: the put is dropped.
    while (ot_alloc(16)) {
    }
    nl_obj_put(m->objects[1], 0.5f);
    EXPECT_EQ(ot_state.count, 0);
    ot_reset();
    end_frame();
}

TEST_F(NlModelTest, PreLitAndLitColoursAreWhatTheFileAndTheLightsSay) {
    nl_model* m = demo();
    begin_frame();
    // The cube's opaque faces alone: diffuse (1, 0.6, 0.2), ambient factor
    // 0.5 of the NL ambient 0.5, light 0 of 192 head-on: 255 x diffuse x
    // (192 + 63.75) / 255.
    std::vector<nl_object_desc> objs = nl_demo_objects();
    objs[1].meshes.resize(1);
    nl_model* solid = load(nl_build({objs[1]}));
    mtx_a_translate(-2, 0, -8);
    nl_obj_draw(solid->objects[0]);
    // The pre-lit quad with its untextured yellow triangle in front.
    mtx_a_identity();
    mtx_a_translate(2, 0, -8);
    nl_obj_draw(m->objects[0]);
    end_frame();
    gs_image img = drawn_frame();
    auto [cx, cy] = screen_of(-2, 0, -7);
    EXPECT_EQ(rgb(img, u32(cx), u32(cy)), 0x3399ffu);
    auto [tx, ty] = screen_of(2, 0.2f, -7.9f);
    EXPECT_EQ(rgb(img, u32(tx), u32(ty)), 0x00ffffu);
    // Outside both: the clear colour.
    EXPECT_EQ(rgb(img, 320, 20), 0u);
}

TEST_F(NlModelTest, TheDemoModelMatchesTheGolden) {
    nl_model* m = demo();
    begin_frame();
    mtx_a_translate(-1.8f, 0, -7);
    nl_obj_draw(m->objects[0]);
    mtx_a_identity();
    mtx_a_translate(1.8f, 0, -7);
    mtx_a_rotate_y(-6000);
    mtx_a_rotate_x(3000);
    nl_obj_put_split(m->objects[1]);
    end_frame();
    const gs_image img = drawn_frame();
    // Both objects cover their centres; the gap between them and the corners
    // keep the clear colour.
    auto [qx, qy] = screen_of(-1.8f, 0, -7);
    auto [cx, cy] = screen_of(1.8f, 0, -7);
    EXPECT_NE(rgb(img, u32(qx), u32(qy)), 0u);
    EXPECT_NE(rgb(img, u32(cx), u32(cy)), 0u);
    EXPECT_EQ(rgb(img, 320, 224), 0u);
    EXPECT_EQ(rgb(img, 4, 4), 0u);
    EXPECT_EQ(rgb(img, 635, 443), 0u);
    check_half_frame_golden(img, "nl_demo");
}

// Damaged files stop naming the file.
using NlDamageDeathTest = NlModelTest;

TEST_F(NlDamageDeathTest, DamagedFilesStopNamingTheFile) {
    const std::vector<u8> good = nl_build({nl_demo_objects()[1]});
    // The first object's first mesh header and its first block.
    u32 obj;
    std::memcpy(&obj, &good[4], 4);
    const u32 mesh = obj + 24, block = mesh + 80;
    auto with = [&](u32 at, u32 value) {
        std::vector<u8> bad = good;
        std::memcpy(&bad[at], &value, 4);
        return bad;
    };
    // The first reference of the glass mesh: find a word pair {0, offset}
    // after an inline vertex.
    u32 ref = 0;
    for (u32 at = block + 8; at + 8 <= good.size(); at += 4) {
        u32 w0, w1;
        std::memcpy(&w0, &good[at], 4);
        std::memcpy(&w1, &good[at + 4], 4);
        if (w0 == 0 && s32(w1) < 0 && s32(w1) > -4096 && s32(w1) % 4 == 0) {
            ref = at;
            break;
        }
    }
    ASSERT_NE(ref, 0u);
    struct row {
        const char* what;
        std::vector<u8> file;
        const char* message;
    };
    const row rows[] = {
        {"object offset", with(4, 0x100000), "past the end"},
        {"mesh size", with(mesh + 76, 0x100000), "past the end"},
        {"block type", with(block, 0), "no primitive type"},
        {"reference", with(ref + 4, u32(-0x100000)), "outside the file"},
        // So far back that adding it to the entry's address would wrap.
        {"reference -2^31", with(ref + 4, 0x80000000u), "outside the file"},
        {"block count", with(block + 4, 0x10000), "vertices"},
    };
    for (const row& r : rows)
        EXPECT_DEATH(load(r.file, "bad.nl"), std::string("bad.nl.*") + r.message) << r.what;

    // A second object whose head lies on the word that ends the first one's
    // meshes: its flags, which the loader writes, would end the list nowhere.
    std::vector<u8> two = nl_build({nl_demo_objects()[1], nl_demo_objects()[1]});
    u32 end;
    std::memcpy(&end, &two[4], 4);
    for (end += 24;;) {
        u32 head, size;
        std::memcpy(&head, &two[end], 4);
        if (head == 0) break;
        std::memcpy(&size, &two[end + 76], 4);
        end += 80 + size;
    }
    const u32 on_the_end = end - 4;
    std::memcpy(&two[8], &on_the_end, 4);
    EXPECT_DEATH(load(two, "bad.nl"), "bad.nl.*object at offset [0-9]+ \\(24 bytes\\) overlaps");

    // A name whose only zero lies in a word the loader relocates after
    // reaching the name (here the record's pair that follows the names):
    // once relocated the word may hold no zero, and the name would run on
    // past the file.
    nl_object_desc named = nl_demo_objects()[1];
    named.name = "fiel";
    std::vector<u8> run_on = nl_build({named});
    const auto name_at = std::search(run_on.begin(), run_on.end(), named.name.begin(),
                                     named.name.end()) - run_on.begin();
    ASSERT_LT(size_t(name_at) + 4, run_on.size());
    run_on[size_t(name_at) + 4] = 'd';
    for (size_t i = 5; i < 8; ++i)
        run_on[size_t(name_at) + i] = 'x';
    EXPECT_DEATH(load(run_on, "bad.nl"),
                 "bad.nl.*object 0: the object's name at offset [0-9]+ \\([0-9]+ bytes\\) "
                 "overlaps another part");

    // A texture index past the texture set.
    std::vector<nl_object_desc> objs = nl_demo_objects();
    objs[1].meshes[2].texture = 5;
    nl_model* m = load(nl_build({objs[1]}), "bad.nl");
    load_textures();
    EXPECT_DEATH(nl_model_bind_textures("bad.nl", m, textures), "bad.nl.*texture 5");
}

} // namespace
