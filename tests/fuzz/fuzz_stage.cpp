// The stage target: a stage definition file on the disc, loaded as the game
// loads it (read, unpacked, relocated, trees built, group states made), then
// read as the game reads a loaded stage: every list the loader relocated is
// walked and must lie inside the image, every tree node's triangle list
// names triangles of its group, cell look-ups run over the trees, and the
// stage's names are matched against a model set.
#include "afs/afs_writer.h"
#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "gma/gma_writer.h"
#include "lz/lz_pack.h"
#include "render/common_sets.h"
#include "render/qeload.h"
#include "scp/scp_writer.h"
#include "stage/stage_event.h"
#include "stage/stage_load.h"
#include "stage/stage_tree.h"
#include "stage/stcoli.h"
#include "stage/wormhole.h"
#include "tpl/tpl_writer.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

volatile u32 sink;

// A relocated address of `bytes` bytes must lie inside the loaded image.
void inside(const void* p, u64 bytes) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(stage_def_image);
    if (a < b || a - b > stage_def_size || bytes > stage_def_size - (a - b)) __builtin_trap();
    u32 sum = 0;
    for (u64 i = 0; i < bytes; ++i)
        sum += static_cast<const u8*>(p)[i];
    sink = sink + sum;
}

template <class T> void visit(const stage_list<T>& l, u64 size = sizeof(T)) {
    if (l.count) inside(l.items.get(), u64(l.count) * size);
}

void visit_curve(const keyframe_curve& c) {
    if (c.keys) inside(c.keys.get(), u64(c.count) * sizeof(keyframe_key));
}

void visit_anim(const group_anim* a) {
    if (!a) return;
    inside(a, sizeof *a);
    for (const keyframe_curve& c : a->rot)
        visit_curve(c);
    for (const keyframe_curve& c : a->pos)
        visit_curve(c);
}

void visit_name(const char* name) {
    inside(name, 1);
    inside(name, std::strlen(name) + 1);
}

// Triangles of the group as the loader counts them: from the array to the
// image's end.
u32 tri_count(const coli_header& g) {
    if (!g.tris) return 0;
    inside(g.tris.get(), 0);
    const auto at = u32(reinterpret_cast<const u8*>(g.tris.get()) - stage_def_image);
    return (stage_def_size - at) / u32(sizeof(coli_tri));
}

// Floats the loader let through: numbers within the bound of their kind.
void within(const f32* v, u32 n, f32 bound) {
    for (u32 k = 0; k < n; ++k)
        if (!(std::fabs(v[k]) <= bound)) __builtin_trap();
}

// A unit vector as the loader measures it.
void unit(const f32* v, u32 n) {
    f32 sum = 0;
    for (u32 k = 0; k < n; ++k)
        sum += v[k] * v[k];
    if (!(std::fabs(std::sqrt(sum) - 1.0f) <= STAGE_NORMAL_SLACK)) __builtin_trap();
}

// A leaf's list is what the collision reads: its triangles' vertices lie
// within the bound and their normals are of unit length.
void visit_cell(const coli_header& g, const u16* list, bool leaf = true) {
    if (!list) return;
    const u32 tris = tri_count(g);
    for (;; ++list) {
        inside(list, 2);
        if (s16(*list) < 0) break;
        if (*list >= tris) __builtin_trap();
        inside(&g.tris[*list], sizeof(coli_tri));
        if (!leaf) continue;
        const coli_tri& t = g.tris[*list];
        within(t.v1, 3, STAGE_BOUND_POSITION);
        within(t.v2, 2, STAGE_BOUND_POSITION);
        within(t.v3, 2, STAGE_BOUND_POSITION);
        unit(t.normal, 3);
        unit(t.edge2_normal, 2);
        unit(t.edge3_normal, 2);
    }
}

void visit_tree(const coli_header& g, const stage_tree* node, s32 depth) {
    if (!node || depth > STAGE_TREE_MAX_DEPTH + 1) return;
    visit_cell(g, node->list, !node->child[0]);
    const s32 children = node->kind == STAGE_TREE_QUADTREE ? 4 : 8;
    if (!node->child[0]) return;
    for (s32 i = 0; i < children; ++i)
        visit_tree(g, node->child[i], depth + 1);
    // The look-up from around each split point, as the ball's collision asks.
    for (f32 dx : {-0.5f, 0.5f})
        for (f32 dz : {-0.5f, 0.5f})
            visit_cell(g, stage_coli_cell_lookup(&g, node->centre[0] + dx, node->centre[1] + dx,
                                                 node->centre[2] + dz));
}

void visit_object(const bg_object& o) {
    visit_name(o.name);
    if (const bg_anim* a = o.anim.get()) {
        inside(a, sizeof *a);
        for (const keyframe_curve& c : a->curves)
            visit_curve(c);
    }
    if (const bg_object_extra* x = o.extra.get()) {
        inside(x, sizeof *x);
        if (x->frame_count) inside(x->frames.get(), u64(x->frame_count) * sizeof(bg_frame_part));
        if (x->billboard_count)
            inside(x->billboards.get(), u64(x->billboard_count) * sizeof(bg_billboard_part));
        if (x->scroll) inside(x->scroll.get(), 2 * sizeof(f32));
    }
}

// The records no game code reads: what the loader vouches for is that each
// lies inside the image, a list with a byte at least for each of its records.
void visit_unread(const stagedef* d) {
    if (const stage_aux_a* a = d->aux_a.get()) {
        inside(a, sizeof *a);
        for (const stage_list<u8>& l : a->lists)
            visit(l);
        const auto* rows = reinterpret_cast<const stage_aux_a_row*>(a->lists[3].items.get());
        visit(a->lists[3], sizeof(stage_aux_a_row));
        for (u32 r = 0; r < a->lists[3].count; ++r)
            for (const stage_list<u8>& l : rows[r].lists)
                visit(l);
    }
    visit(d->unread112, 12);
    for (u32 i = 0; i < d->unread112.count; ++i)
        inside(reinterpret_cast<const ptr32<u8>*>(&d->unread112.items[3 * i])->get(), 1);
    if (const stage_aux_b* b = d->aux_b.get()) {
        inside(b, sizeof *b);
        visit_anim(b->anim_a.get());
        visit_anim(b->anim_b.get());
    }
}

void visit_stage(const stagedef* d) {
    inside(d, sizeof *d);
    if (d->group_count) inside(d->groups.get(), u64(d->group_count) * sizeof(coli_header));
    if (d->start) inside(d->start.get(), sizeof(stage_start));
    if (d->start2) inside(d->start2.get(), sizeof(stage_start));
    if (d->fallout_height) inside(d->fallout_height.get(), sizeof(f32));
    if (d->start) within(d->start->pos, 3, STAGE_BOUND_POSITION);
    if (d->fallout_height) within(d->fallout_height.get(), 1, STAGE_BOUND_POSITION);
    visit(d->goals);
    visit(d->bg_objects);
    visit(d->fg_objects);
    visit(d->props);
    visit(d->model_places);
    visit(d->model_defs);
    visit(d->group_model_defs);
    visit(d->effect_models);
    visit(d->switches);
    visit(d->wormholes);
    visit(d->guest_places);
    visit(d->light_anims);
    visit_unread(d);
    for (u32 i = 0; i < d->bg_objects.count; ++i)
        visit_object(d->bg_objects.items[i]);
    for (u32 i = 0; i < d->fg_objects.count; ++i)
        visit_object(d->fg_objects.items[i]);
    for (u32 i = 0; i < d->model_defs.count; ++i) {
        const stage_model_def& m = d->model_defs.items[i];
        if (m.lod_count) inside(m.lods.get(), u64(m.lod_count) * sizeof(stage_model_lod));
        for (u32 k = 0; k < m.lod_count; ++k)
            visit_name(m.lods[k].name);
    }
    for (u32 i = 0; i < d->model_places.count; ++i)
        inside(d->model_places.items[i].def.get(), sizeof(stage_model_def));
    for (u32 i = 0; i < d->group_model_defs.count; ++i)
        inside(d->group_model_defs.items[i].get(), sizeof(stage_model_def));
    for (u32 i = 0; i < d->wormholes.count; ++i)
        inside(d->wormholes.items[i].partner.get(), sizeof(stage_wormhole));
    for (u32 i = 0; i < d->effect_models.count; ++i)
        for (const keyframe_curve& c : d->effect_models.items[i].curves)
            visit_curve(c);
    for (u32 i = 0; i < d->light_anims.count; ++i)
        for (const keyframe_curve& c : d->light_anims.items[i].dir)
            visit_curve(c);
    if (const fog_anim_record* f = d->fog_anim.get()) {
        inside(f, sizeof *f);
        for (const keyframe_curve& c : f->curves)
            visit_curve(c);
    }
    if (d->fog_settings) inside(d->fog_settings.get(), sizeof(stage_fog_settings));
    for (u32 i = 0; i < d->group_count; ++i) {
        const coli_header& g = d->groups[i];
        visit_anim(g.anim.get());
        visit(g.goals);
        visit(g.bumpers);
        visit(g.bars);
        visit(g.bananas);
        visit(g.cones);
        visit(g.spheres);
        visit(g.cylinders);
        visit(g.fallout_boxes);
        visit(g.model_places);
        visit(g.model_defs);
        visit(g.effect_models);
        visit(g.switches);
        visit(g.ref_points);
        visit(g.wormholes);
        if (g.scroll) inside(g.scroll.get(), sizeof(tex_scroll));
        visit_tree(g, g.tree.get(), 0);
        visit_cell(g, stage_coli_cell_lookup(&g, 0, 0, 0));
    }
}

const std::vector<u8>& demo_tpl() {
    static const std::vector<u8> file = tpl_make_demo_common();
    return file;
}

// The stage's model file as the disc would pair it with the definition: the
// demo's common models and one for every model the definition draws, so
// that the matching of a sound stage runs to its end (a stage drawing a
// model its file lacks stops, as the game does). Names no model file could
// hold stay unmatched.
std::vector<u8> stage_own_models() {
    std::vector<gma_model> models = gma_demo_common_models();
    std::set<std::string> names;
    for (u32 i = 0; i < stage_def->model_defs.count; ++i) {
        const stage_model_def& m = stage_def->model_defs.items[i];
        for (u32 k = 0; k < m.lod_count; ++k) {
            const char* name = m.lods[k].name.get();
            if (name && std::strlen(name) < 64 && names.insert(name).second)
                models.push_back(gma_model{.name = name});
        }
    }
    return gma_build(models);
}

} // namespace

namespace fuzz {

// A whole ".lz" file (its first word is its length) is served as it is;
// anything else is taken as an unpacked image and packed first, so that
// mutations reach the relocation without having to get through the packing.
void stage_target(const u8* data, size_t size) {
    stage_def = nullptr;
    stage_def_image = nullptr;
    coli_group_states = nullptr;
    stage_gma = nullptr;
    stage_tpl = nullptr;
    common_gma = nullptr;
    console_boot();
    video_boot(); // the stage's models need the texture heap; the heap is the stage heap too
    StageHeap = OSGetCurrentHeap();
    mode.game_kind = 0;
    mode.player_count = 1;
    tick_rate = 60; // as the boot leaves it: the stage's clocks count in it
    tick_rate_f = 60.0f;

    std::vector<u8> file(data, data + size);
    u32 first = 0;
    if (size >= 4) std::memcpy(&first, data, 4);
    if (size < 8 || first != size) file = lz_pack(file);
    std::string list, why;
    if (!scp_build("stage", {"STAGE001.lz"}, &list, &why)) __builtin_trap();
    disc_boot({{"KOVIR/data/stage/stage.scp", std::vector<u8>(list.begin(), list.end())},
               {"KOVIR/data/stage/stage.afs", afs_build({file})}});
    DVDEmuChangeDir("stage/");
    stcoli_load(1);
    wormhole_partners_check(stage_def, stage_def_file); // as the stage loader does
    DVDEmuChangeDir("/");
    if (!stage_def) __builtin_trap();
    // The block rounds the image up; what lies past it is not the stage.
    poison(stage_def_image + stage_def_size, ((stage_def_size + 31) & ~31u) - stage_def_size);
    visit_stage(stage_def);
    // The animations a loaded stage plays: its groups' curves over a few
    // ticks and the fog curves at the start of the floor, as load_stage
    // evaluates them.
    for (f32 clock : {0.0f, 1.0f, 90.5f}) {
        stage_anim_update();
        stage_fog_anim(clock);
    }

    qe_hooks_add("st001.tpl", demo_tpl());
    qe_hooks_add("st001.gma", stage_own_models());
    stage_tpl = qeLoadTexture("st001.tpl");
    stage_gma = qeLoadModel("st001.gma", stage_tpl);
    stage_bg_match_names();
    for (u32 i = 0; i < stage_def->bg_objects.count; ++i)
        model_find_by_name(stage_gma, stage_def->bg_objects.items[i].name);
    for (u32 i = 0; i < stage_def->model_defs.count; ++i) {
        const stage_model_def& m = stage_def->model_defs.items[i];
        for (u32 k = 0; k < m.lod_count; ++k)
            model_find_best_prefix(stage_model_sets, m.lods[k].name, 0, 0);
    }
    stage_gma = nullptr;
    stage_tpl = nullptr;
    unpoison(stage_def_image + stage_def_size, ((stage_def_size + 31) & ~31u) - stage_def_size);
    stcoli_free();
}

} // namespace fuzz
