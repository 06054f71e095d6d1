#include "scene/scene_demo.h"

#include "gma/gma_writer.h"
#include "render/gs_texture.h"
#include "scene/scnplay_file.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace {

scene_object_desc demo_object(u16 kind, const char* name, scene_node_desc node, u16 param, u16 link) {
    scene_object_desc o;
    o.kind = kind;
    o.name = name;
    o.param = param;
    o.link = link;
    o.nodes = {std::move(node)};
    return o;
}

// Walks from x0 to x1 over the scene, turning to face the way it goes.
scene_node_desc demo_walker(f32 x0, f32 x1, f32 z, u16 length, f32 turn) {
    scene_node_desc n = scene_node_at(0, x0, 0.0f, z);
    n.channels[1] = {scene_key_smooth(0, x0), scene_key_smooth(length, x1)};
    n.channels[5] = {scene_key_step(0, turn)};
    return n;
}

// Shown from tick `from` to tick `to`.
scene_node_desc demo_shown(u16 from, u16 to, f32 x, f32 y, f32 z) {
    scene_node_desc n = scene_node_at(0, x, y, z);
    n.channels[0] = {scene_key_step(0, from ? 0.0f : 1.0f)};
    if (from) n.channels[0].push_back(scene_key_step(from, 1.0f));
    n.channels[0].push_back(scene_key_step(to, 0.0f));
    return n;
}

} // namespace

std::vector<scene_desc> scene_demo_scenes(u32 kind, u32 count, u16 length) {
    std::vector<scene_desc> scenes;
    for (u32 s = 0; s < count; ++s) {
        scene_desc d;
        d.name = "SN_DEMO_" + std::to_string(s + 1);
        d.length = length;
        d.stage = 0;
        d.kind = kind;
        const f32 side = s % 2 ? -1.0f : 1.0f;
        // The camera: an eye that drifts, a target between the two, a lens.
        scene_node_desc eye = scene_node_at(0, 0.0f, 1.2f, 4.5f);
        eye.channels[1] = {{0, 3, {0.0f, 0.5f * side, 0.0f}}, scene_key_smooth(length, 0.8f * side)};
        scene_node_desc lens = scene_node_at(0, 0, 0, 0);
        lens.channels[4] = {scene_key_step(0, 0.75f)};
        lens.channels[6] = {scene_key_linear(0, 0.0f), scene_key_linear(length, 0.05f * side)};
        d.objects.push_back(demo_object(9, "CAMERA_EYE", eye, 0, 0));
        d.objects.push_back(demo_object(10, "CAMERA_TARGET", scene_node_at(0, 0.0f, 0.4f, 0.0f), 0, 0));
        d.objects.push_back(demo_object(11, "CAMERA_LENS", lens, 0, 0));
        // The two characters, each with a motion cue; the first carries a
        // ball and an accessory and looks at the second.
        d.objects.push_back(demo_object(1, "APE", demo_walker(-1.2f, -0.5f, 0.0f, length, 1.2f), 0, 1));
        d.objects.push_back(demo_object(1, "GAL", demo_walker(1.2f, 0.6f, 0.2f, length, -1.2f), 0, 2));
        d.objects.push_back(demo_object(2, "talk", demo_shown(0, length, 0, 0, 0), 0, 1));
        d.objects.push_back(demo_object(2, "wave", demo_shown(10, length, 0, 0, 0), 0, 2));
        d.objects.push_back(demo_object(13, "LOOK", demo_shown(0, length, 1.0f, 0.5f, 0.2f), 0, 1));
        d.objects.push_back(demo_object(14, "ACCESSORY", demo_shown(0, length / 2, 0, 0, 0), 1, 1));
        d.objects.push_back(demo_object(3, "BALL", scene_node_at(0, 0, 0, 0), 1, 1));
        // A small prop: the effects it gives off are sized by its scale.
        scene_node_desc prop = scene_node_at(0, 0.0f, 0.0f, -1.5f);
        for (u32 c = 7; c <= 9; ++c) prop.channels[c] = {scene_key_step(0, 0.25f)};
        d.objects.push_back(demo_object(0, "PROP", prop, 0, 0));
        d.objects.push_back(
            demo_object(4, s % 2 ? "SARU124" : "SARU123", demo_shown(5, length, 0, 0, 0), 0, 1));
        // The caption comes with the scene: typed a character a frame, its
        // longest language needs most of the scene to show it whole and
        // leave it to be read.
        d.objects.push_back(demo_object(4, "SERIFU125", demo_shown(0, length, 0, 0, 0), 0, 0));
        d.objects.push_back(demo_object(12, "EFFECT", demo_shown(length / 3, length, 0.0f, 1.0f, 0.0f), 0, 1));
        // Cut-scene effects by type (the parameter), bound by link id: a ring
        // burst at the ape with the ball as it lands, puffs and steam from
        // the prop, sparkles on the second character, and in the second
        // scene debris from the prop as it ends.
        const scene_node_desc always = demo_shown(0, length, 0, 0, 0);
        d.objects.push_back(demo_object(12, "EFFECT_RING", demo_shown(20, 30, 0, 0, 0), 10, 1));
        // The second scene keeps the prop quiet: its characters' own
        // effects are what it shows.
        if (s != 1) {
            d.objects.push_back(demo_object(12, "EFFECT_PUFFS", always, 20, 0));
            d.objects.push_back(demo_object(12, "EFFECT_STEAM", always, 38, 0));
        }
        d.objects.push_back(demo_object(12, "EFFECT_SPARKLE", always, 27, 2));
        if (s == 1) {
            d.objects.push_back(demo_object(12, "EFFECT_DEBRIS", demo_shown(length - 30, length, 0, 0, 0), 14, 0));
            // The characters' own effects: glows on the floor under the
            // second, an orbit trail, foot trails and the gun in the hand
            // on the first, and storm smoke at both their feet (its first
            // phase only: the ground smoke rising).
            d.objects.push_back(demo_object(12, "EFFECT_GLOWS", always, 0, 2));
            d.objects.push_back(demo_object(12, "EFFECT_ORBIT", always, 2, 1));
            d.objects.push_back(demo_object(12, "EFFECT_FOOT_TRAILS", always, 18, 1));
            d.objects.push_back(demo_object(12, "EFFECT_STORM", demo_shown(0, 100, 0, 0, 0), 5, 0));
            d.objects.push_back(demo_object(12, "EFFECT_GUN", always, 23, 1));
        }
        scenes.push_back(std::move(d));
    }
    return scenes;
}

scene_desc scene_demo_core_scene(u32 kind, u16 length) {
    scene_desc d;
    d.name = "SN_DEMO_CORE";
    d.length = length;
    d.stage = 0;
    d.kind = kind;
    // Its own camera: straight at the core from 16 in front, through the
    // same lens as the other scenes.
    scene_node_desc lens = scene_node_at(0, 0, 0, 0);
    lens.channels[4] = {scene_key_step(0, 0.75f)};
    d.objects.push_back(demo_object(9, "CAMERA_EYE", scene_node_at(0, 0.0f, SCENE_DEMO_CORE_Y, 16.0f), 0, 0));
    d.objects.push_back(demo_object(10, "CAMERA_TARGET", scene_node_at(0, 0.0f, SCENE_DEMO_CORE_Y, 0.0f), 0, 0));
    d.objects.push_back(demo_object(11, "CAMERA_LENS", lens, 0, 0));
    // The core breaks up; a gun's beam and its light fade in at the lower
    // left, in front of it.
    d.objects.push_back(demo_object(12, "EFFECT_CORE", demo_shown(0, length, 0, 0, 0), 33, 0));
    d.objects.push_back(demo_object(12, "EFFECT_BEAM",
                                    demo_shown(0, length, SCENE_DEMO_BEAM_AT[0], SCENE_DEMO_BEAM_AT[1],
                                               SCENE_DEMO_BEAM_AT[2]),
                                    24, 0));
    // The caption over the breakup (the second chapter's lines, "scn2").
    d.objects.push_back(demo_object(4, "SERIFU125", demo_shown(0, length, 0, 0, 0), 0, 0));
    return d;
}

std::vector<scene_desc> scene_demo_fx_scenes(u32 kind, u16 length) {
    std::vector<scene_desc> scenes;
    const s32 rows = s32(std::size(SCENE_DEMO_FX_ROWS));
    for (s32 row = -1; row <= rows; ++row) {
        const scene_demo_fx_row* r = row >= 0 && row < rows ? &SCENE_DEMO_FX_ROWS[row] : nullptr;
        const bool close = row == rows || (r && r->close);
        scene_desc d;
        d.name = !r ? (close ? "SN_DEMO_FX_CLOSE" : "SN_DEMO_FX")
                    : std::string("SN_DEMO_FX_") + std::to_string(r->type);
        d.length = length;
        d.stage = 0;
        d.kind = r && r->kind >= 0 ? u32(r->kind) : kind;
        // A still camera: the same picture in every scene before it but for
        // the effect.
        scene_node_desc lens = scene_node_at(0, 0, 0, 0);
        lens.channels[4] = {scene_key_step(0, 0.75f)};
        const f32* eye = close ? SCENE_DEMO_FX_CLOSE_EYE : nullptr;
        const f32* at = close ? SCENE_DEMO_FX_CLOSE_AT : nullptr;
        d.objects.push_back(demo_object(9, "CAMERA_EYE",
                                        eye ? scene_node_at(0, eye[0], eye[1], eye[2])
                                            : scene_node_at(0, 0.0f, 1.2f, 4.5f),
                                        0, 0));
        d.objects.push_back(demo_object(10, "CAMERA_TARGET",
                                        at ? scene_node_at(0, at[0], at[1], at[2])
                                           : scene_node_at(0, 0.0f, 0.6f, 0.0f),
                                        0, 0));
        d.objects.push_back(demo_object(11, "CAMERA_LENS", lens, 0, 0));
        d.objects.push_back(
            demo_object(1, "APE", demo_walker(-1.4f, -0.5f, 0.0f, length, 1.2f), 0, 1));
        d.objects.push_back(
            demo_object(1, "GAL", demo_walker(1.4f, 0.6f, 0.2f, length, -1.2f), 0, 2));
        // Both cheer as they come: the arms swing, and in the sixth set's
        // motions the cheer is where a hand throws sparks.
        // A scene of another kind asks for its motions in another set, and
        // a close camera wants the pose of the other scene before it: the
        // first character stands a moment, so the cheer it asks for then is
        // a new request, made in this scene's set and played from its start.
        if ((r && r->kind >= 0) || close) {
            d.objects.push_back(demo_object(2, "stand", demo_shown(0, 3, 0, 0, 0), 0, 1));
            d.objects.push_back(demo_object(2, "cheer", demo_shown(3, length, 0, 0, 0), 0, 1));
        } else {
            d.objects.push_back(demo_object(2, "cheer", demo_shown(0, length, 0, 0, 0), 0, 1));
        }
        d.objects.push_back(demo_object(2, "cheer", demo_shown(0, length, 0, 0, 0), 0, 2));
        d.objects.push_back(
            demo_object(0, "POD_RENZ_FREA_A",
                        scene_node_at(0, SCENE_DEMO_FX_POD_AT[0], SCENE_DEMO_FX_POD_AT[1],
                                      SCENE_DEMO_FX_POD_AT[2]),
                        0, 3));
        d.objects.push_back(demo_object(0, "SHIP",
                                        scene_node_at(0, SCENE_DEMO_FX_SHIP_AT[0], SCENE_DEMO_FX_SHIP_AT[1],
                                                      SCENE_DEMO_FX_SHIP_AT[2]),
                                        0, 4));
        if (r)
            d.objects.push_back(
                demo_object(12, r->name, demo_shown(0, length, 0, 0, 0), r->type, r->link));
        scenes.push_back(std::move(d));
    }
    return scenes;
}

std::vector<scene_desc> scene_demo_recipe_scenes(u32 kind, u16 length) {
    std::vector<scene_desc> scenes;
    for (size_t i = 0; i < std::size(SCENE_DEMO_RECIPE_SCENES); ++i) {
        scene_desc d;
        d.name = "SN_DEMO_RECIPE_" + std::to_string(i + 1);
        d.length = length;
        d.stage = 0;
        d.kind = kind;
        scene_node_desc lens = scene_node_at(0, 0, 0, 0);
        lens.channels[4] = {scene_key_step(0, 0.75f)};
        d.objects.push_back(demo_object(9, "CAMERA_EYE", scene_node_at(0, 0.0f, 1.2f, 4.5f), 0, 0));
        d.objects.push_back(
            demo_object(10, "CAMERA_TARGET", scene_node_at(0, 0.0f, 0.6f, 0.0f), 0, 0));
        d.objects.push_back(demo_object(11, "CAMERA_LENS", lens, 0, 0));
        d.objects.push_back(
            demo_object(1, "APE", demo_walker(-1.4f, -0.5f, 0.0f, length, 1.2f), 0, 1));
        d.objects.push_back(
            demo_object(1, "GAL", demo_walker(1.4f, 0.6f, 0.2f, length, -1.2f), 0, 2));
        // A moment's stand makes each cheer a new request, played from its
        // start as in the effect-free scene.
        for (u16 link : {1, 2}) {
            d.objects.push_back(demo_object(2, "stand", demo_shown(0, 3, 0, 0, 0), 0, link));
            d.objects.push_back(demo_object(2, "cheer", demo_shown(3, length, 0, 0, 0), 0, link));
        }
        d.objects.push_back(
            demo_object(0, "POD_RENZ_FREA_A",
                        scene_node_at(0, SCENE_DEMO_FX_POD_AT[0], SCENE_DEMO_FX_POD_AT[1],
                                      SCENE_DEMO_FX_POD_AT[2]),
                        0, 3));
        d.objects.push_back(
            demo_object(0, "SHIP",
                        scene_node_at(0, SCENE_DEMO_FX_SHIP_AT[0], SCENE_DEMO_FX_SHIP_AT[1],
                                      SCENE_DEMO_FX_SHIP_AT[2]),
                        0, 4));
        const scene_demo_recipe_scene& r = SCENE_DEMO_RECIPE_SCENES[i];
        for (u16 spot = 0; spot < 3; ++spot) {
            const f32* at = spot ? SCENE_DEMO_RECIPE_SPOTS[spot - 1] : nullptr;
            scene_node_desc n =
                at ? scene_node_at(0, at[0], at[1], at[2]) : scene_node_at(0, 0, 0, 0);
            for (u32 c = 7; c <= 9; ++c)
                n.channels[c] = {scene_key_step(0, r.scale)};
            d.objects.push_back(demo_object(0, "SPOT", n, 0, u16(5 + spot)));
        }
        const std::pair<const f32*, f32> anchors[2] = {
            {SCENE_DEMO_RECIPE_FAR, 1.0f}, {SCENE_DEMO_RECIPE_LEFT, SCENE_DEMO_RECIPE_LEFT_SCALE}};
        for (u16 k = 0; k < 2; ++k) {
            const f32* at = anchors[k].first;
            scene_node_desc n = scene_node_at(0, at[0], at[1], at[2]);
            for (u32 c = 7; c <= 9; ++c)
                n.channels[c] = {scene_key_step(0, anchors[k].second)};
            d.objects.push_back(demo_object(14, "ANCHOR", n, 0, u16(8 + k)));
        }
        for (const scene_demo_recipe_fx& fx : r.fx)
            if (fx.name)
                d.objects.push_back(
                    demo_object(12, fx.name, demo_shown(0, length, 0, 0, 0), fx.type, fx.link));
        scenes.push_back(std::move(d));
    }
    return scenes;
}

scene_desc scene_demo_whale_scene(u32 kind, u16 length) {
    scene_desc d;
    d.name = "SN_DEMO_WHALE";
    d.length = length;
    d.stage = 0;
    d.kind = kind;
    scene_node_desc lens = scene_node_at(0, 0, 0, 0);
    lens.channels[4] = {scene_key_step(0, 0.75f)};
    const f32* eye = SCENE_DEMO_WHALE_EYE;
    const f32* at = SCENE_DEMO_WHALE_AT;
    d.objects.push_back(
        demo_object(9, "CAMERA_EYE", scene_node_at(0, eye[0], eye[1], eye[2]), 0, 0));
    d.objects.push_back(
        demo_object(10, "CAMERA_TARGET", scene_node_at(0, at[0], at[1], at[2]), 0, 0));
    d.objects.push_back(demo_object(11, "CAMERA_LENS", lens, 0, 0));
    // The whale walks the whole scene long: its joints move every tick, so
    // its dust emitters have a path to fill.
    d.objects.push_back(demo_object(1, "WHALE",
                                    demo_walker(SCENE_DEMO_WHALE_FROM_X, SCENE_DEMO_WHALE_TO_X,
                                                SCENE_DEMO_WHALE_Z, length, 1.57f),
                                    0, 1));
    d.objects.push_back(demo_object(2, "walk", demo_shown(0, length, 0, 0, 0), 0, 1));
    // The first character waits at the right, cheering, its head following
    // the whale's way.
    d.objects.push_back(demo_object(1, "APE", demo_walker(1.5f, 1.3f, 0.3f, length, -1.2f), 0, 2));
    d.objects.push_back(demo_object(2, "cheer", demo_shown(0, length, 0, 0, 0), 0, 2));
    scene_node_desc look = demo_shown(0, length, SCENE_DEMO_WHALE_FROM_X, 0.8f, SCENE_DEMO_WHALE_Z);
    look.channels[1] = {scene_key_smooth(0, SCENE_DEMO_WHALE_FROM_X),
                        scene_key_smooth(length, SCENE_DEMO_WHALE_TO_X)};
    d.objects.push_back(demo_object(13, "LOOK", look, 0, 2));
    d.objects.push_back(demo_object(12, "EFFECT_DUST", demo_shown(0, length, 0, 0, 0), 15, 1));
    d.objects.push_back(demo_object(4, "SERIFU125", demo_shown(0, length, 0, 0, 0), 0, 0));
    return d;
}

std::vector<u8> scene_demo_file(u32 kind, u32 count, u16 length) {
    return scene_file_write(scene_demo_scenes(kind, count, length));
}

scene_desc scene_dense(u32 objects, u32 nodes, u16 length, u16 key_step) {
    scene_desc d;
    d.name = "SN_DENSE";
    d.length = length;
    for (u32 o = 0; o < objects; ++o) {
        scene_object_desc obj;
        obj.kind = 0;
        obj.name = "PROP";
        obj.node_count = u16(nodes);
        for (u32 n = 0; n < nodes; ++n) {
            scene_node_desc nd;
            nd.node = u16(n);
            for (u32 c = 0; c < 10; ++c) {
                u8 kind = u8(1 + (o + n + c) % 5);
                for (u32 t = 0; t <= length; t += key_step) {
                    const f32 v = c == 0 ? 1.0f : std::sin(f32(t + c + n) * 0.05f);
                    std::vector<f32> vals(scn_key_floats(kind), 0.1f);
                    if (!vals.empty()) vals.back() = v;
                    nd.channels[c].push_back({u16(t), kind, vals});
                }
            }
            obj.nodes.push_back(std::move(nd));
        }
        d.objects.push_back(std::move(obj));
    }
    return d;
}

std::vector<u8> scene_demo_stage_textures() {
    // A soft round shadow: dark grey, opaque at the centre, fading out.
    constexpr u16 SIDE = 32;
    tpl_image shadow{.format = TEX_FORMAT_RGBA32, .width = SIDE, .height = SIDE};
    std::vector<u32> texels;
    for (u32 y = 0; y < SIDE; ++y)
        for (u32 x = 0; x < SIDE; ++x) {
            const f32 dx = (f32(x) + 0.5f) / SIDE - 0.5f, dy = (f32(y) + 0.5f) / SIDE - 0.5f;
            const f32 r = 2.0f * std::sqrt(dx * dx + dy * dy);
            const u32 alpha = u32(128.0f * std::clamp(1.0f - r, 0.0f, 1.0f));
            texels.push_back(alpha << 24 | 0x303030u);
        }
    shadow.levels = {texels};
    return tpl_build({shadow});
}

std::vector<gma_model> scene_demo_stage_models() {
    std::vector<gma_model> m;
    const char* hull = "ABCDEF";
    const std::array<f32, 3> around[6] = {{0.2f, 0.1f, 0}, {-0.2f, 0.1f, 0}, {0, 0.1f, 0.2f},
                                          {0, 0.1f, -0.2f}, {0, 0.3f, 0}, {0, -0.1f, 0}};
    for (s32 i = 0; i < 6; ++i)
        m.push_back(gma_make_ring(std::string("BROKEN_GAWA_") + hull[i], 0.0f, 0.15f,
                                  {u8(170 + 10 * i), 150, 120, 255}, around[i]));
    m.push_back(gma_make_ring("BROKEN_TEKKOTU_A", 0.1f, 0.14f, {120, 120, 130, 255}));
    m.push_back(gma_make_ring("BROKEN_TEKKOTU_B", 0.05f, 0.09f, {110, 110, 120, 255}));
    m.push_back(gma_make_ring("GUN_LIGHT01", 0.0f, 0.3f, {255, 230, 150, 200}));
    m.push_back(gma_make_ring("GUN_LIGHT02", 0.0f, 0.15f, {255, 240, 190, 200}));
    m.push_back(gma_make_ring("GUN_BIGLIGHT01", 0.0f, 0.6f, {255, 220, 140, 200}));
    m.push_back(gma_make_ring("GUN_BIGLIGHT02", 0.0f, 0.3f, {255, 235, 180, 200}));
    // The gun held in a hand (its muzzle at x 2.06 of its own frame), its
    // beam, the storm's ground smoke and a flare on a pod.
    m.push_back(gma_make_ring("GUN", 0.0f, 1.3f, {70, 72, 84, 255}, {0.8f, 0.3f, 0.0f}));
    m.push_back(gma_make_ring("GUN_BEAM", 0.0f, 0.5f, {255, 120, 80, 200}, {2.6f, 0.5f, 0.0f}));
    m.push_back(gma_make_ring("STORM_SMOKE", 0.0f, 0.05f, {150, 146, 140, 160}));
    m.push_back(gma_make_ring("POD_RENZ_FREA_A", 0.0f, 0.4f, {255, 250, 220, 200}));
    // The ship's hull that hangs over the effect scenes, and the picture of
    // its shadow (a model never drawn: only its texture is taken).
    m.push_back(gma_make_ring("SHIP", 0.2f, 0.7f, {96, 100, 118, 255}));
    std::vector<gma_vertex> square(4);
    for (u32 k = 0; k < 4; ++k) {
        const f32 x = k & 2 ? 0.5f : -0.5f, y = k & 1 ? -0.5f : 0.5f;
        square[k].position = {x, y, 0};
        square[k].uv[0] = {x + 0.5f, 0.5f - y};
    }
    gma_model shadow{.name = "NODISP_SHIPSHADOW", .radius = 0.71f};
    shadow.textures = {gma_texture{.flags = 15u << 7, .tpl_index = 0}};
    shadow.layer1 = {gma_mesh{.texture_index = 0, .list0 = gma_display_list(0x2600, {square})}};
    m.push_back(shadow);
    // The core's 26 pieces: plates on a sphere of radius 4.5 about
    // (0, 101.5, 0), toward the cube's faces, edges and corners.
    s32 piece = 0;
    for (s32 x = -1; x <= 1; ++x)
        for (s32 y = -1; y <= 1; ++y)
            for (s32 z = -1; z <= 1; ++z) {
                if (!x && !y && !z) continue;
                const f32 k = 4.5f / std::sqrt(f32(x * x + y * y + z * z));
                const std::array<f32, 3> at = {k * f32(x), 101.5f + k * f32(y), k * f32(z)};
                m.push_back(gma_make_ring(std::string("CORE_BROKEN_") + char('A' + piece), 0.0f, 1.4f,
                                          {u8(150 + 4 * piece), 120, 90, 255}, at));
                ++piece;
            }
    return m;
}
