// The demo disc's content for the controls screen and the minimap: stage 70
// with its floor models, the main game's model set ("init/m_main*.gma",
// whose model 0 is the minimap's frame ring) and the common NL archive
// ("init/common*.lz" with its textures "init/common_p.lz": object 1 the
// ball marker, object 3 the minimap's disc, object 101 the start marker).
#include "gma/gma_writer.h"
#include "lz/lz_pack.h"
#include "mkdisc/mkdisc.h"
#include "nl/nl_writer.h"
#include "stage/stage_course.h"
#include "tpl/tpl_writer.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* LANGUAGE_SUFFIXES[] = {"", "_g", "_f", "_s", "_i"};
constexpr f32 PI = 3.14159265f;

mkdisc_pack& pack_named(mkdisc_desc* desc, const char* name) {
    for (mkdisc_pack& p : desc->packs)
        if (p.name == name) return p;
    desc->packs.push_back({name, {}});
    return desc->packs.back();
}

nl_vtx nl_point(f32 x, f32 y, f32 z, u32 argb) {
    nl_vtx v;
    v.pos[0] = x;
    v.pos[1] = y;
    v.pos[2] = z;
    v.colour = argb;
    return v;
}

// A pre-lit, untextured fan of triangles in the xy plane: a disc of radius
// r (inner 0) or a ring.
nl_object_desc nl_flat_ring(f32 inner, f32 outer, u32 argb, u32 blend_kind) {
    nl_block_desc block;
    block.prim = NL_WRITE_TRIANGLES;
    block.cull = 1;
    constexpr int STEPS = 24;
    for (int i = 0; i < STEPS; ++i) {
        const f32 a0 = 2.0f * PI * f32(i) / STEPS, a1 = 2.0f * PI * f32(i + 1) / STEPS;
        const nl_vtx o0 = nl_point(outer * std::cos(a0), outer * std::sin(a0), 0, argb);
        const nl_vtx o1 = nl_point(outer * std::cos(a1), outer * std::sin(a1), 0, argb);
        const nl_vtx i0 = nl_point(inner * std::cos(a0), inner * std::sin(a0), 0, argb);
        const nl_vtx i1 = nl_point(inner * std::cos(a1), inner * std::sin(a1), 0, argb);
        block.verts.insert(block.verts.end(), {i0, o0, o1});
        if (inner > 0.0f) block.verts.insert(block.verts.end(), {i0, o1, i1});
    }
    nl_mesh_desc mesh;
    mesh.kind = -3;
    mesh.texture = -1;
    mesh.blend_kind = blend_kind;
    mesh.references = false;
    mesh.blocks = {block};
    nl_object_desc o;
    o.prelit = true;
    o.radius = outer;
    o.meshes = {mesh};
    return o;
}

// The start marker: a broken white ring lying on the floor round the ball
// at the start (the start is the resting ball's centre, half a unit above
// the floor). Its eight arcs make the game's slow turn of it visible; it is
// drawn opaque and fades through the alpha the game gives it.
constexpr f32 START_MARKER_INNER = 0.75f;
constexpr f32 START_MARKER_OUTER = 1.05f;
constexpr f32 START_MARKER_Y = -0.48f; // just over the floor under the ball
constexpr int START_MARKER_ARCS = 8;

nl_object_desc nl_start_marker() {
    nl_block_desc block;
    block.prim = NL_WRITE_TRIANGLES;
    block.cull = 1;
    constexpr int STEPS = 4; // per arc
    const f32 arc = 2.0f * PI / START_MARKER_ARCS;
    const f32 span = arc * 0.65f;
    const f32 y = START_MARKER_Y, in = START_MARKER_INNER, out = START_MARKER_OUTER;
    for (int k = 0; k < START_MARKER_ARCS; ++k) {
        for (int i = 0; i < STEPS; ++i) {
            const f32 a0 = arc * f32(k) + span * f32(i) / STEPS;
            const f32 a1 = arc * f32(k) + span * f32(i + 1) / STEPS;
            const nl_vtx o0 = nl_point(out * std::cos(a0), y, out * std::sin(a0), 0xffffffff);
            const nl_vtx o1 = nl_point(out * std::cos(a1), y, out * std::sin(a1), 0xffffffff);
            const nl_vtx i0 = nl_point(in * std::cos(a0), y, in * std::sin(a0), 0xffffffff);
            const nl_vtx i1 = nl_point(in * std::cos(a1), y, in * std::sin(a1), 0xffffffff);
            block.verts.insert(block.verts.end(), {i0, o0, o1, i0, o1, i1});
        }
    }
    nl_mesh_desc mesh;
    mesh.kind = -3;
    mesh.texture = -1;
    mesh.references = false;
    mesh.blocks = {block};
    nl_object_desc o;
    o.prelit = true;
    o.centre[1] = y;
    o.radius = out;
    o.meshes = {mesh};
    return o;
}

constexpr u32 COMMON_NL_START_MARKER = 101;

std::vector<nl_object_desc> common_nl_objects() {
    std::vector<nl_object_desc> objects = {
        nl_flat_ring(0.0f, 0.5f, 0xffffffff, 0),         // 0: the goal tape's material
        nl_flat_ring(0.35f, 0.5f, 0xffffe040, 0),        // 1: the ball marker
        nl_flat_ring(0.0f, 0.5f, 0xffffffff, 0),         // 2
        nl_flat_ring(0.0f, 1.0f, 0x80102030, 2),         // 3: the minimap's disc
    };
    // The objects between are empty: nothing of the game draws them.
    nl_object_desc empty;
    empty.empty = true;
    objects.resize(COMMON_NL_START_MARKER, empty);
    objects.push_back(nl_start_marker()); // 101
    return objects;
}

} // namespace

void mkdisc_add_howto_content(mkdisc_desc* desc) {
    mkdisc_pack& stage = pack_named(desc, "stage");
    stage_course_floor f = stage_course_make(STAGE_CONTROLS_ID);
    // The jungle round the floor: the type's clear colour is white, which
    // its scenery covers.
    mkdisc_add_stage_background(&f.stage, STAGE_CONTROLS_ID);
    stage_course_keep_design(&f);
    char gma[32];
    std::snprintf(gma, sizeof gma, "st%03d.gma", STAGE_CONTROLS_ID);
    stage.files.push_back({stage_file_name(STAGE_CONTROLS_ID), f.stage.file()});
    stage.files.push_back({gma, gma_build(stage_course_models(f))});

    mkdisc_pack& init = pack_named(desc, "init");
    const std::vector<u8> ring =
        gma_build({gma_make_ring("MINIMAP_FRAME", 0.42f, 0.5f, {70, 160, 230, 255})});
    const std::vector<u8> textures = tpl_make_demo_common();
    const std::vector<u8> nl = lz_pack(nl_build(common_nl_objects()));
    for (const char* s : LANGUAGE_SUFFIXES) {
        init.files.push_back({std::string("m_main") + s + ".gma", ring});
        init.files.push_back({std::string("m_main") + s + ".tpl", textures});
        init.files.push_back({std::string("common") + s + ".lz", nl});
    }
    init.files.push_back({"common_p.lz", lz_pack(textures)});
}
