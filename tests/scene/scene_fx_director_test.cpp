// The scene's effect director: a record for every effect object that
// appears, bound by link id, ended when the object hides and freed on the
// next tick; a new scene frees everything; kinds 39-67 have the scene's
// operations only while a scene runs.
#include "scene/scene_fx_director.h"

#include "effect/effect.h"
#include "scene/scene_fixture.h"
#include "scene/scnplay_fx.h"

#include <vector>

namespace {

using SceneFxDirector = SceneTest;

scene_node_desc shown(u16 from, u16 to) {
    scene_node_desc n = scene_node_at(0, 0, 0, 0);
    n.channels[0] = {scene_key_step(0, from ? 0.0f : 1.0f)};
    if (from) n.channels[0].push_back(scene_key_step(from, 1.0f));
    n.channels[0].push_back(scene_key_step(to, 0.0f));
    return n;
}

std::vector<scnplay_fx_entry*> records() {
    std::vector<scnplay_fx_entry*> out;
    for (scnplay_fx_entry* fx = scnplay_fx_list.next; fx; fx = fx->next) out.push_back(fx);
    return out;
}

bool scene_kinds_live() {
    for (s32 k = SCENE_FX_KIND_FIRST; k <= SCENE_FX_KIND_LAST; ++k)
        if (effect_kind_tables.init[k] == effect_default_init || effect_kind_tables.draw[k] == effect_default_draw) return false;
    return true;
}

bool default_kinds() {
    for (s32 k = SCENE_FX_KIND_FIRST; k <= SCENE_FX_KIND_LAST; ++k)
        if (effect_kind_tables.init[k] != effect_default_init || effect_kind_tables.main[k] != effect_default_main)
            return false;
    return true;
}

void tick() {
    scnplay_main();
    scene_fx_director_update();
}

TEST_F(SceneFxDirector, RecordsFollowTheirEffectObjects) {
    scene_desc s;
    s.length = 120;
    s.objects = {scene_object_of(0, "PROP", scene_node_at(0, 0, 0, 0), 0, 3),
                 scene_object_of(12, "STEAM", shown(0, 12), 38, 3),
                 scene_object_of(12, "GLOW", shown(24, 120), 9, 5),
                 scene_object_of(12, "NOTYPE", shown(0, 120), 51, 3)};
    ASSERT_NE(load({s, s}), 0u);
    scnplay_effect_kinds_reset();
    scnplay_start(1, 0);
    EXPECT_TRUE(default_kinds());
    tick();
    EXPECT_TRUE(scene_kinds_live()) << "installed with the scene";
    std::vector<scnplay_fx_entry*> live = records();
    ASSERT_EQ(live.size(), 1u) << "parameter 51 names no type";
    scnplay_object* prop = nullptr;
    for (s32 i = 0; i < scnplay_state.object_count; ++i)
        if (scnplay_state.objects[i].kind == 0) prop = &scnplay_state.objects[i];
    EXPECT_EQ(live[0]->type, 38);
    EXPECT_EQ(live[0]->object, prop) << "bound to the prop of its link";
    EXPECT_EQ(live[0]->status, 1);
    EXPECT_EQ(live[0]->heap, OSGetCurrentHeap());

    // The steam hides at key 12 (tick 10); its record ends, then goes.
    while (scnplay_state.tick < 10) tick();
    live = records();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->status, SCNPLAY_FX_ENDING);
    tick();
    EXPECT_TRUE(records().empty());

    // The glow appears at key 24 (tick 20) and, with no character or prop
    // of its link, belongs to its own object.
    while (scnplay_state.tick < 20) tick();
    live = records();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0]->type, 9);
    EXPECT_EQ(live[0]->object->kind, SCN_KIND_EFFECT);
    EXPECT_EQ(live[0]->object->param, 9);

    // A new scene frees everything and puts the kinds back until it runs.
    scnplay_start(2, 0);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(default_kinds());
    tick();
    EXPECT_EQ(records().size(), 1u);
    EXPECT_TRUE(scene_kinds_live());
    scnplay_objects_free();
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(default_kinds());
    tick();
    EXPECT_TRUE(default_kinds()) << "no scene, no kinds";
}

TEST_F(SceneFxDirector, SceneKindsLiveAFiniteTimeAndFall) {
    scene_fx_kinds_install();
    effect_entry e{};
    e.kind = 47;
    e.vel = {0.1f, 0.0f, 0.0f};
    e.spin[2] = 100;
    effect_kind_tables.init[47](&e);
    EXPECT_EQ(e.life, 2 * tick_rate) << "life 0 would be endless";
    effect_kind_tables.main[47](&e);
    EXPECT_FLOAT_EQ(e.pos.x, 0.1f);
    EXPECT_FLOAT_EQ(e.vel.y, -0.004f) << "a piece falls";
    EXPECT_EQ(e.rot[2], 100);
    effect_entry puff{};
    puff.kind = 59;
    puff.life = 30;
    effect_kind_tables.init[59](&puff);
    EXPECT_EQ(puff.life, 30);
    effect_kind_tables.main[59](&puff);
    EXPECT_EQ(puff.vel.y, 0.0f) << "a puff does not fall";
    scnplay_effect_kinds_reset();
    EXPECT_TRUE(default_kinds());
}

} // namespace
