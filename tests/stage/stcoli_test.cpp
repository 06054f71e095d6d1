// The stage definition loader over StageBuilder images: every address word
// relocated once to a place inside the image, the values the loader derives,
// and damaged images each stopped with a message naming the file.
#include "render/qeload_format.h"
#include "stage/stage_fixture.h"
#include "stage/stage_tree.h"
#include "support/file_bytes.h"

#include "core/os/game_rand.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test_support::get16;
using test_support::get32;
using test_support::set16;
using test_support::set32;

constexpr u32 GROUP_SIZE = sizeof(coli_header);

class StcoliTest : public test_support::stage_heap_test {
  protected:
    // True when p lies inside the image placed last (an address of size bytes).
    bool in_image(const void* p, size_t size = 0) const {
        auto a = reinterpret_cast<uintptr_t>(p), b = reinterpret_cast<uintptr_t>(blocks_.back());
        return a >= b && a + size <= b + size_;
    }
    stagedef* load(const std::vector<u8>& image) {
        size_ = image.size();
        return relocate(image);
    }
    template <class T> void expect_list(const stage_list<T>& l) {
        if (l.count == 0) return;
        EXPECT_TRUE(in_image(l.items.get(), l.count * sizeof(T)));
    }
    void expect_curve(const keyframe_curve& c) {
        if (c.keys) {
            EXPECT_TRUE(in_image(c.keys.get(), c.count * sizeof(keyframe_key)));
        }
    }
    size_t size_ = 0;
};

TEST_F(StcoliTest, EveryAddressOfABuiltStageLandsInsideTheImage) {
    stagedef* d = load(test_support::stage_full().image());
    ASSERT_EQ(d->group_count, 3u);
    EXPECT_TRUE(in_image(d->groups.get(), 3 * GROUP_SIZE));
    EXPECT_TRUE(in_image(d->start.get(), sizeof(stage_start)));
    EXPECT_TRUE(in_image(d->start2.get(), sizeof(stage_start)));
    EXPECT_EQ(*d->fallout_height, -10.0f);
    expect_list(d->goals);
    expect_list(d->bg_objects);
    expect_list(d->fg_objects);
    expect_list(d->props);
    expect_list(d->model_places);
    expect_list(d->model_defs);
    expect_list(d->group_model_defs);
    expect_list(d->effect_models);
    expect_list(d->wormholes);
    expect_list(d->guest_places);
    expect_list(d->light_anims);
    for (u32 i = 0; i < d->model_defs.count; ++i) {
        const stage_model_def& m = d->model_defs.items[i];
        EXPECT_TRUE(in_image(m.lods.get(), m.lod_count * sizeof(stage_model_lod)));
        for (u32 k = 0; k < m.lod_count; ++k) {
            EXPECT_TRUE(in_image(m.lods[k].name.get()));
            EXPECT_EQ(m.lods[k].model.get(), nullptr);
        }
    }
    EXPECT_STREQ(d->model_defs.items[1].lods[1].name, "demo_marker");
    for (u32 i = 0; i < d->group_count; ++i) {
        const coli_header& g = d->groups[i];
        expect_list(g.goals);
        expect_list(g.bananas);
        expect_list(g.model_places);
        expect_list(g.model_defs);
        expect_list(g.effect_models);
        expect_list(g.wormholes);
        if (g.anim) {
            for (const keyframe_curve& c : g.anim->rot)
                expect_curve(c);
        }
    }
    for (const keyframe_curve& c : d->fog_anim->curves)
        expect_curve(c);
    // The wormholes name each other; placed models and lists name definitions.
    EXPECT_EQ(d->wormholes.items[0].partner.get(), &d->wormholes.items[1]);
    EXPECT_EQ(d->wormholes.items[1].partner.get(), &d->wormholes.items[0]);
    EXPECT_EQ(d->groups[2].wormholes.items.get(), &d->wormholes.items[1]);
    EXPECT_EQ(d->groups[2].model_places.items[0].def.get(), &d->model_defs.items[1]);
    EXPECT_EQ(d->groups[2].model_defs.items[0].get(), &d->model_defs.items[1]);
    EXPECT_STREQ(d->bg_objects.items[0].name, "demo_plate");
    expect_curve(d->bg_objects.items[0].anim->curves[0]);
    EXPECT_EQ(d->groups[2].scroll->speed_u, 0.5f);
    EXPECT_EQ(d->light_anims.items[0].dir[0].keys->value, 1.0f);
}

TEST_F(StcoliTest, LoopDefaultsAlwaysFieldsOldFlagsAndTrees) {
    stagedef* d = load(test_support::stage_full().image());
    // Both loop fields 0: the stage's loop; any one set: the group's own.
    EXPECT_EQ(d->groups[0].loop_start, 0.0f);
    EXPECT_EQ(d->groups[0].loop_end, 60.0f);
    EXPECT_EQ(d->groups[1].loop_start, 1.0f);
    EXPECT_EQ(d->groups[1].loop_end, 0.0f);
    // Fields relocated without a zero test point at the image start when 0.
    EXPECT_EQ(reinterpret_cast<u8*>(d->fog_anim->curves[2].keys.get()), blocks_.back());
    EXPECT_EQ(d->fog_anim->curves[1].keys[1].value, 200.0f);
    // Absent offsets stay null.
    EXPECT_EQ(d->groups[0].anim.get(), nullptr);
    EXPECT_EQ(d->aux_a.get(), nullptr);
    // The alpha curve of an effect model counts only beside a green curve.
    EXPECT_EQ(d->effect_models.items[0].curves[7].keys->value, 0.5f);
    EXPECT_EQ(d->effect_models.items[1].curves[7].keys.get(), nullptr);
    EXPECT_EQ(d->fg_objects.items[0].flags, 0x125u);
    EXPECT_EQ(stage_bg_flags_convert(0x00128005), 0x125u);
    EXPECT_EQ(stage_bg_flags_convert(0x00120005), 0x00120005u);
    EXPECT_NE(d->groups[0].tree.get(), nullptr);
    EXPECT_EQ(d->groups[0].tree->kind, STAGE_TREE_QUADTREE);
    EXPECT_EQ(d->groups[1].tree->kind, STAGE_TREE_OCTREE);
    EXPECT_EQ(d->groups[2].tree.get(), nullptr);
}

TEST_F(StcoliTest, AnUnknownTreeTagLeavesTheGroupWithoutATree) {
    std::vector<u8> image = test_support::stage_full().image();
    u32 g1 = get32(image, 12) + GROUP_SIZE;
    set16(image, get32(image, g1 + 40), 'X');
    stagedef* d = load(image);
    EXPECT_EQ(d->groups[1].tree.get(), nullptr);
    EXPECT_EQ(stage_coli_cell_lookup(&d->groups[1], 0, 0, 0), nullptr);
}

// A tree stream appended to the image and named by group 1.
void append_tree(std::vector<u8>& image, const std::vector<u8>& stream) {
    while (image.size() % 2)
        image.push_back(0);
    u32 at = u32(image.size());
    image.insert(image.end(), stream.begin(), stream.end());
    set32(image, get32(image, 12) + GROUP_SIZE + 40, at);
}

std::vector<u8> deep_quadtree(int levels) {
    std::vector<u8> s = {'Q', 0};
    for (int i = 0; i < levels; ++i) {
        s.insert(s.end(), {0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0}); // no list, centre
        s.insert(s.end(), {0, 0});                               // the first child's marker
    }
    return s;
}

struct damage {
    const char* what;
    std::function<void(std::vector<u8>&)> apply;
    const char* message;
};

TEST_F(StcoliTest, DamagedImagesStopNamingTheStage) {
    auto groups = [](const std::vector<u8>& f) { return get32(f, 12); };
    auto group = [&](const std::vector<u8>& f, u32 i) { return groups(f) + i * GROUP_SIZE; };
    const damage table[] = {
        {"groups past the end", [](auto& f) { set32(f, 12, u32(f.size()) - 64); },
         "collision groups at offset [0-9]+ \\(3540 bytes\\) runs past the end"},
        {"a count past the end", [](auto& f) { set32(f, 24, 0x1000000); },
         "stage: goals at offset [0-9]+ \\([0-9]+ bytes\\) runs past the end"},
        {"records without an address", [&](auto& f) { set32(f, group(f, 0) + 96, 0); },
         "collision group 0: bananas: 3 records but no address"},
        {"a triangle index past the image",
         [&](auto& f) { set16(f, get32(f, group(f, 1) + 40) + 4, 0x7ffe); },
         "collision group 1: tree stream: the list at offset [0-9]+ names triangle 32766 of"},
        {"a list without its end mark",
         [&](auto& f) { set16(f, get32(f, group(f, 1) + 40) + 6, 0); },
         "has no end mark among its 2 entries"},
        {"a tree stream running past its end",
         [](auto& f) {
             append_tree(f, {'O', 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         "tree stream: a list length at offset [0-9]+ runs past its end"},
        {"a tree nesting too deep", [](auto& f) { append_tree(f, deep_quadtree(40)); },
         "tree stream: nodes nest deeper than 24 levels"},
        {"a wormhole partner that is no wormhole",
         [](auto& f) { set32(f, get32(f, 184) + 24, get32(f, 184) + 4); },
         "a wormhole's partner at offset [0-9]+ is not a record of the stage's wormholes"},
        {"a group window outside the stage's array",
         [&](auto& f) { set32(f, group(f, 2) + 200, get32(f, 16)); },
         "collision group 2: wormholes at offset [0-9]+ is not a record"},
        {"a placed model naming no definition",
         [](auto& f) { set32(f, get32(f, 136), get32(f, 144) + 4); },
         "a placed model's definition at offset [0-9]+ is not a record"},
        {"records reached twice",
         [&](auto& f) { set32(f, group(f, 0) + 20, get32(f, group(f, 1) + 20)); },
         "collision group 1: animation at offset [0-9]+ \\(48 bytes\\) overlaps another part"},
        // The definitions' array on the stage table: its first level-list
        // word is the table's fog-animation word, read as absent.
        {"a list lying on the stage table",
         [](auto& f) {
             set32(f, 140, 1);
             set32(f, 144, 168);
         },
         "model definitions at offset 168 \\(12 bytes\\) overlaps another part"},
        // Keys read as curves lying on a record the loader rewrites.
        {"keys lying on a rewritten record",
         [&](auto& f) {
             const u32 anim = get32(f, group(f, 1) + 20);
             set32(f, anim + 12, group(f, 0)); // the second curve's keys
         },
         "animation keys at offset [0-9]+ \\([0-9]+ bytes\\) overlaps another part"},
        // The collision queries write a mark into each listed triangle.
        {"triangles lying on a rewritten record",
         [&](auto& f) { set32(f, group(f, 0) + 36, get32(f, 144)); },
         "stage: [a-z ]+ at offset [0-9]+ \\([0-9]+ bytes\\) overlaps another part"},
        // Positions the ball's collision reads must be numbers.
        {"a goal at no number", [](auto& f) { set32(f, get32(f, 28), 0x7fc00000); },
         "goal 0: -?nan at offset [0-9]+ where a position or size must be a number"},
        {"a banana at infinity",
         [&](auto& f) { set32(f, get32(f, group(f, 0) + 96) + 4, 0x7f800000); },
         "collision group 0: banana 0: inf at offset [0-9]+ where a position or size must be a number"},
        {"a name lying on the stage table", [](auto& f) { set32(f, get32(f, 92) + 4, 0); },
         "background object 0: name at offset 0 \\([0-9]+ bytes\\) overlaps another part"},
        {"a name without its end", [](auto& f) { set32(f, get32(f, 92) + 4, u32(f.size())); },
         "background object 0: name at offset [0-9]+ has no end inside the file"},
    };
    const std::vector<u8> good = test_support::stage_full().image();
    for (const damage& d : table) {
        SCOPED_TRACE(d.what);
        std::vector<u8> image = good;
        d.apply(image);
        EXPECT_EXIT(load(image), testing::ExitedWithCode(1),
                    std::string("STAGE001.lz: .*") + d.message);
    }
}

// Every float the moving groups, the effect models, the fog, the light and
// the objects run on: one that is no number stops the load, naming the
// field and the offset where it lies in the unpacked image. Each case writes
// a marked NaN (or an infinity) through the writer, so its offset is where
// those bytes are found.
TEST_F(StcoliTest, AFloatTheAnimationsReadThatIsNoNumberStopsNamingItsOffset) {
    const f32 nan = std::bit_cast<f32>(0x7fc0beefu);
    const f32 inf = std::numeric_limits<f32>::infinity();
    struct no_number {
        const char* what;
        std::function<void(StageBuilder&)> apply;
        f32 bad;
        const char* message; // before the offset
        const char* kind;
    };
    const no_number table[] = {
        {"a moving group's key value",
         [&](StageBuilder& s) { s.groups[1].anim[5] = {{0, 0}, {2, nan}}; }, nan,
         "collision group 1: translation z key 1: -?nan", "a key's value"},
        {"a key's time", [&](StageBuilder& s) { s.groups[1].anim[1][0].time = nan; }, nan,
         "collision group 1: rotation y key 0: -?nan", "a key's time"},
        {"a Hermite key's in-tangent",
         [&](StageBuilder& s) { s.groups[1].anim[1][1] = {2, 90, 2, inf, 0}; }, inf,
         "collision group 1: rotation y key 1: inf", "a key's in-tangent"},
        {"an effect model's out-tangent",
         [&](StageBuilder& s) { s.groups[2].effects[0].curves[5][0].out_tangent = -inf; }, -inf,
         "stage: effect model 0 green key 0: -inf", "a key's out-tangent"},
        {"the fog's animation",
         [&](StageBuilder& s) { s.fog_anim[1][1].value = nan; }, nan,
         "stage: fog end key 1: -?nan", "a key's value"},
        {"the light's animation", [&](StageBuilder& s) { s.light_anim[0][0].value = inf; }, inf,
         "stage: light direction x key 0: inf", "a key's value"},
        {"an object's animation", [&](StageBuilder& s) { s.bg_objects[0].anim[0][1].value = nan; },
         nan, "background object 0: scale x key 1: -?nan", "a key's value"},
        {"a group's loop", [&](StageBuilder& s) { s.groups[1].loop_end = inf; }, inf,
         "collision group 1: group loop end: inf", "a time"},
        {"the stage's loop, every group's default", [&](StageBuilder& s) { s.loop_start = nan; },
         nan, "stage: stage loop start: -?nan", "a time"},
        {"a seesaw's spring",
         [&](StageBuilder& s) {
             s.groups[2].flags |= COLI_GROUP_SEESAW;
             s.groups[2].seesaw[2] = nan;
         },
         nan, "collision group 2: seesaw spring: -?nan", "a seesaw's setting"},
    };
    for (const no_number& c : table) {
        SCOPED_TRACE(c.what);
        StageBuilder b = test_support::stage_full();
        c.apply(b);
        const std::vector<u8> image = b.image();
        const size_t at = test_support::stage_offset_of(image, c.bad);
        ASSERT_LT(at, image.size());
        EXPECT_EXIT(load(image), testing::ExitedWithCode(1),
                    std::string("STAGE001.lz: ") + c.message + " at offset " +
                        std::to_string(at) + " where " + c.kind +
                        " must be a number");
    }
}

// A value no floor can hold is damage as a NaN is: each kind has a bound far
// past our floors' few hundred units, and a value past it stops the load
// naming the field and its offset. The collision triangles the trees name
// are held to the same: their vertices numbers within the bound, their
// normals numbers of unit length. Each case writes a value found once in the
// image, so its offset is where those bytes are found.
TEST_F(StcoliTest, AValueNoFloorCanHoldStopsNamingItsOffset) {
    const f32 nan = std::bit_cast<f32>(0x7fc0beefu);
    const f32 inf = std::numeric_limits<f32>::infinity();
    const std::string position = "where a position or size must lie within 10000 of 0";
    const std::string number = "where a position or size must be a number";
    struct past_bound {
        const char* what;
        std::function<void(StageBuilder&)> apply;
        f32 bad;
        const char* message; // before the offset
        std::string tail;    // after it
    };
    // The tree is written as the undamaged triangle makes it.
    auto tri = [](StageBuilder& s) -> coli_tri& {
        stage_group_desc& g = s.groups[1];
        g.tree_stream = stage_tree_stream(g.tris, g.tree, g.tree_depth);
        return g.tris[0];
    };
    const past_bound table[] = {
        {"a start a world away", [](StageBuilder& s) { s.start.pos[1] = 1e30f; }, 1e30f,
         "stage: start 0: 1e\\+30", position},
        {"a second start at the end of the float range",
         [](StageBuilder& s) { s.start2.pos[0] = 3e38f; }, 3e38f, "stage: start 1: 3e\\+38",
         position},
        {"a fall-out height above everything", [](StageBuilder& s) { s.fallout_height = 1e30f; },
         1e30f, "stage: fall-out height 0: 1e\\+30", position},
        {"a fall-out height below everything",
         [](StageBuilder& s) { s.fallout_height = -1e30f; }, -1e30f,
         "stage: fall-out height 0: -1e\\+30", position},
        {"a lift's key a world away",
         [](StageBuilder& s) { s.groups[1].anim[4] = {{0, 0}, {2, 1e30f}}; }, 1e30f,
         "collision group 1: translation y key 1: 1e\\+30",
         "where a key's value must lie within 10000 of 0"},
        {"a spin of more than a few thousand turns",
         [](StageBuilder& s) { s.groups[1].anim[1][1].value = 2e6f; }, 2e6f,
         "collision group 1: rotation y key 1: 2e\\+06",
         "where a key's value must lie within 1e\\+06 of 0"},
        {"a key's time past a day", [](StageBuilder& s) { s.groups[1].anim[1][1].time = 1e30f; },
         1e30f, "collision group 1: rotation y key 1: 1e\\+30",
         "where a key's time must lie within 100000 of 0"},
        {"a tangent past any slope",
         [](StageBuilder& s) { s.groups[1].anim[1][1] = {2, 90, 2, 1e30f, 0}; }, 1e30f,
         "collision group 1: rotation y key 1: 1e\\+30",
         "where a key's in-tangent must lie within 1e\\+06 of 0"},
        {"a conveyor", [](StageBuilder& s) { s.groups[2].conveyor[0] = 1e30f; }, 1e30f,
         "collision group 2: conveyor 0: 1e\\+30",
         "where a conveyor's speed must lie within 1000 of 0"},
        {"an object's position key",
         [](StageBuilder& s) { s.bg_objects[0].anim[7] = {{0, 1e30f}}; }, 1e30f,
         "background object 0: position y key 0: 1e\\+30",
         "where a key's value must lie within 10000 of 0"},
        {"a prop", [](StageBuilder& s) { s.props[0].pos[2] = 1e30f; }, 1e30f,
         "stage: prop 0: 1e\\+30", position},
        {"a triangle's vertex at no number", [&](StageBuilder& s) { tri(s).v1[1] = nan; }, nan,
         "collision group 1: triangle 0: -?nan", number},
        {"a triangle's vertex at infinity", [&](StageBuilder& s) { tri(s).v3[1] = inf; }, inf,
         "collision group 1: triangle 0: inf", "where a triangle's side must be a number"},
        {"a triangle's side a world long", [&](StageBuilder& s) { tri(s).v2[0] = 1e30f; }, 1e30f,
         "collision group 1: triangle 0: 1e\\+30",
         "where a triangle's side must lie within 40000 of 0"},
        {"a triangle's vertex a world away", [&](StageBuilder& s) { tri(s).v1[0] = 1e30f; },
         1e30f, "collision group 1: triangle 0: 1e\\+30", position},
        {"a triangle's normal a world long", [&](StageBuilder& s) { tri(s).normal[1] = 1e30f; },
         1e30f, "collision group 1: triangle 0 normal: 1e\\+30",
         "where a normal must lie within 1.01 of 0"},
        {"a triangle's normal at no number", [&](StageBuilder& s) { tri(s).normal[2] = nan; },
         nan, "collision group 1: triangle 0 normal: -?nan", "where a normal must be a number"},
        {"a triangle's normal off unit length",
         [&](StageBuilder& s) { tri(s).normal[0] = 0.6f; }, 0.6f,
         "collision group 1: triangle 0 normal: a length of 1.166[0-9]*",
         "where a normal must be of unit length"},
        {"an edge normal at infinity", [&](StageBuilder& s) { tri(s).edge3_normal[0] = -inf; },
         -inf, "collision group 1: triangle 0 edge normal: -inf",
         "where a normal must be a number"},
    };
    for (const past_bound& c : table) {
        SCOPED_TRACE(c.what);
        StageBuilder b = test_support::stage_full();
        c.apply(b);
        const std::vector<u8> image = b.image();
        const size_t at = test_support::stage_offset_of(image, c.bad);
        ASSERT_LT(at, image.size());
        EXPECT_EXIT(load(image), testing::ExitedWithCode(1),
                    std::string("STAGE001.lz: ") + c.message + " at offset " +
                        std::to_string(at) + " " + c.tail);
    }
}

// The bounds leave room: values at them load, and so do the triangles the
// writer makes, whose normals are off unit length by rounding alone.
TEST_F(StcoliTest, ValuesAtTheirBoundsLoad) {
    StageBuilder b = test_support::stage_full();
    b.start.pos[0] = STAGE_BOUND_POSITION;
    b.fallout_height = -STAGE_BOUND_POSITION;
    b.groups[1].anim[4] = {{0, -STAGE_BOUND_POSITION}, {STAGE_BOUND_TIME, 0}};
    b.groups[1].anim[1][1] = {2, STAGE_BOUND_DEGREES, 2, -STAGE_BOUND_SLOPE, STAGE_BOUND_SLOPE};
    b.groups[1].tris.push_back(coli_tri_build({-9999, 3, 1}, {9999, -7, 2}, {5, 9000, -9999}));
    stagedef* d = load(b.image());
    EXPECT_EQ(d->start->pos[0], STAGE_BOUND_POSITION);
    EXPECT_EQ(*d->fallout_height, -STAGE_BOUND_POSITION);
    EXPECT_EQ(d->groups[1].anim->rot[1].keys[1].value, STAGE_BOUND_DEGREES);
}

// A curve with a count but no address has no keys: the curve checks read
// none, and the loader leaves the curve absent.
TEST_F(StcoliTest, ACurveCountedWithoutAnAddressLoadsAsNoCurve) {
    StageBuilder b = test_support::stage_full();
    b.light_anim[1] = {};
    b.bg_objects[0].anim[1] = {};
    std::vector<u8> image = b.image();
    const u32 anim = get32(image, get32(image, 12) + GROUP_SIZE + 20);
    ASSERT_EQ(get32(image, anim + 4), 0u); // rotation x: no keys
    set32(image, anim, 3);
    const u32 light = get32(image, 208);
    ASSERT_EQ(get32(image, light + 20), 0u); // direction y: no keys
    set32(image, light + 16, 3);
    const u32 object_anim = get32(image, get32(image, 92) + 48);
    ASSERT_EQ(get32(image, object_anim + 20), 0u); // scale y: no keys
    set32(image, object_anim + 16, 3);
    stagedef* d = load(image);
    EXPECT_EQ(d->groups[1].anim->rot[0].keys.get(), nullptr);
    EXPECT_EQ(d->light_anims.items[0].dir[1].keys.get(), nullptr);
    EXPECT_EQ(d->bg_objects.items[0].anim->curves[1].keys.get(), nullptr);
}

} // namespace

namespace {

// Model sets made by hand in the heap: names and models are all a lookup reads.
class ModelLookupTest : public test_support::stage_heap_test {
  protected:
    gma_model_set* set_of(std::initializer_list<const char*> names) {
        auto* set = static_cast<gma_model_set*>(OSAllocFromHeap(heap_, sizeof(gma_model_set)));
        auto* entries =
            static_cast<gma_entry*>(OSAllocFromHeap(heap_, u32(names.size() * sizeof(gma_entry))));
        blocks_.push_back(reinterpret_cast<u8*>(set));
        blocks_.push_back(reinterpret_cast<u8*>(entries));
        *set = {};
        set->count = u32(names.size());
        set->entries = entries;
        u32 i = 0;
        for (const char* n : names) {
            char* copy = static_cast<char*>(OSAllocFromHeap(heap_, 32));
            std::snprintf(copy, 32, "%s", n);
            blocks_.push_back(reinterpret_cast<u8*>(copy));
            entries[i].name = copy;
            entries[i].model = reinterpret_cast<gcmf_model*>(copy); // any distinct address
            ++i;
        }
        return set;
    }
    static const char* name_of(const gcmf_model* m) { return reinterpret_cast<const char*>(m); }
};

TEST_F(ModelLookupTest, ExactAndLongestPrefixMatches) {
    gma_model_set* a = set_of({"st01GOAL_G", "st01GOAL", "GOAL", "CONTINUE"});
    gma_model_set* b = set_of({"bg02GOAL", "xxxxCONTINUE_X", "CONTINUE"});
    gma_model_set** const sets[] = {&a, &b, nullptr};
    auto best = [&](const char* name) {
        gcmf_model* m = model_find_best_prefix(sets, name, s32(std::strlen(name)) - 1, 4);
        return m ? std::string(name_of(m)) : std::string("(none)");
    };
    // A full match beats a longer name; of equal scores the first found stays.
    EXPECT_EQ(best("GOAL"), "st01GOAL");
    EXPECT_EQ(best("GOAL_G"), "st01GOAL_G");
    EXPECT_EQ(best("GOAL_R"), "(none)"); // five in common is not above five
    EXPECT_EQ(best("CONTINUE"), "xxxxCONTINUE_X");
    EXPECT_EQ(best("BUMPER"), "(none)");
    EXPECT_EQ(name_of(model_find_by_name(a, "GOAL")), std::string("GOAL"));
    EXPECT_EQ(model_find_by_name(a, "GOA"), nullptr);
    EXPECT_EQ(model_find_by_name(nullptr, "GOAL"), nullptr);
}

} // namespace

namespace {

// Runs f in a child process; its exit status and what it wrote to stderr.
int run_child(const std::function<void()>& f, std::string* err) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 2);
        close(fds[0]);
        f();
        _exit(0);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        err->append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Seeded damage anywhere in a stage image: every load either succeeds (and
// answers tree look-ups) or stops through the panic naming the stage; never
// a sanitizer report, a crash or a hang. A stand-in for the loader's fuzz
// target, with the same seeds.
TEST_F(StcoliTest, RandomDamageLoadsOrStopsNamingTheStage) {
    const std::vector<u8> good = test_support::stage_full().image();
    game_srand(24);
    int loaded = 0, stopped = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<u8> image = good;
        int words = 1 + int(game_rand() % 3);
        for (int w = 0; w < words; ++w) {
            // Mostly the headers, where the address words are.
            size_t limit = game_rand() % 2 ? 216 + 3 * GROUP_SIZE : image.size();
            size_t at = (game_rand() % (limit / 2)) * 2;
            u32 value = game_rand() % 3 == 0 ? u32(game_rand()) : u32(game_rand() % image.size());
            std::memcpy(image.data() + at, &value, std::min<size_t>(4, image.size() - at));
        }
        std::string err;
        int status = run_child(
            [&] {
                stagedef* d = load(image);
                for (u32 g = 0; g < d->group_count && g < 8; ++g)
                    stage_coli_cell_lookup(&d->groups[g], 0.5f, 0.0f, 0.5f);
            },
            &err);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": " << err;
        ++(WEXITSTATUS(status) == 0 ? loaded : stopped);
        if (WEXITSTATUS(status) != 0) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << "round " << round;
            EXPECT_NE(err.find("Panic in file"), std::string::npos) << "round " << round << err;
            EXPECT_NE(err.find("STAGE001.lz: "), std::string::npos) << "round " << round << err;
        }
    }
    // The damage reaches both kinds of outcome.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(stopped, 0);
}

} // namespace
