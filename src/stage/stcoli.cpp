// Loading the stage definition: read, unpack, relocate, build the trees.
//
// Every record the loader reads is a part of the file, marked as it is
// first reached: a record holding address words (which the loader rewrites)
// may lie on no other part, and a record only read (keys, names, goals)
// may lie on other read-only records but on no rewritten one. A record
// reached twice, or lying on another, refuses the file. So each address
// word is relocated once, and a word read as absent (0) stays absent.
// Records reached through a collision group's lists are relocated only
// through the stage-wide list that holds them, so the group lists must be
// windows into those arrays; the loader checks that, and that every address
// that must name a record of an array (placed models, model-definition
// lists, wormhole partners) names one.
#include "stage/stcoli.h"

#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"
#include "core/util/lz.h"
#include "stage/coli_frames.h"
#include "stage/stage_bg_tables.h"
#include "stage/stage_event.h"
#include "stage/stage_tree.h"
#include "stage/stcoli_pictures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

stagedef* stage_def;
coli_group_state* coli_group_states;
u8* stage_def_image;
u32 stage_def_size;
char stage_def_file[32];

namespace {

constexpr u32 KEY_SIZE = sizeof(keyframe_key);
// A record nothing reads, of a size the loader does not know, is at least a
// byte: a list holds no more of them than the bytes from its address on, and
// an address names a byte of the file.
constexpr u64 UNREAD_RECORD_MIN = 1;
// The heap the loaded stage came from; its parts go back to it.
s32 stcoli_heap = -1;

void stage_load_hook_a() {}
void stage_load_hook_b() {}

[[noreturn]] void stcoli_panic(int line, const char* message) {
    OSPanic("stcoli", line, "%s", message);
}

// How the loader uses the bytes an address word leads to.
enum part_use : u8 {
    PART_WRITTEN, // holds address words or fields the loader rewrites
    PART_READ,    // only read
    PART_NONE,    // not read through this word (an address checked elsewhere)
};

// The image offset of a relocated address.
u64 at(const reloc_image* img, const void* p) {
    return reloc_offset_of(img, p);
}

void mark(reloc_image* img, const void* p, u64 bytes, part_use use, const char* what) {
    if (use == PART_WRITTEN) reloc_claim_span(img, at(img, p), bytes, what);
    if (use == PART_READ) reloc_share_span(img, at(img, p), bytes, what);
}

// An address word relocated whatever it holds (0 names the image start).
template <class T>
T* always(reloc_image* img, ptr32<T>* word, u64 bytes, const char* what, part_use use) {
    T* p = reloc_part_pointer(img, word, 0, bytes, what);
    mark(img, p, bytes, use, what);
    return p;
}

// An address word where 0 means absent.
template <class T>
T* if_set(reloc_image* img, ptr32<T>* word, u64 bytes, const char* what, part_use use) {
    if (!word->addr) return nullptr;
    return always(img, word, bytes, what, use);
}

// A list's address; a list with records but no address is damaged, since
// whoever reads it walks count records from there.
template <class T>
T* list(reloc_image* img, stage_list<T>* l, const char* what, part_use use,
        u64 size = sizeof(T)) {
    if (!l->items.addr) {
        if (l->count) reloc_fail(img, "%s: %u records but no address", what, l->count);
        return nullptr;
    }
    return always(img, &l->items, u64(l->count) * size, what, use);
}

void curve(reloc_image* img, keyframe_curve* c, bool always_set, const char* what) {
    if (!always_set && !c->keys.addr) return;
    always(img, &c->keys, u64(c->count) * KEY_SIZE, what, PART_READ);
}

void group_anim_reloc(reloc_image* img, group_anim* a) {
    if (!a) return;
    for (keyframe_curve& c : a->rot)
        curve(img, &c, false, "animation keys");
    for (keyframe_curve& c : a->pos)
        curve(img, &c, false, "animation keys");
}

// A name: read only, and often one string for several records.
void name(reloc_image* img, ptr32<const char>* word, const char* what) {
    const char* text = reloc_string(img, word->addr, what);
    always(img, word, std::strlen(text) + 1, what, PART_READ);
}

// p must name a record of the array (count records of size bytes at base).
void check_in_array(const reloc_image* img, const void* p, const void* base, u32 count, u64 size,
                    const char* what, const char* array) {
    u64 o = at(img, p);
    u64 b = base ? at(img, base) : 0;
    if (!base || o < b || o >= b + u64(count) * size || (o - b) % size != 0) {
        reloc_fail(img, "%s at offset %llu is not a record of the stage's %s", what,
                   static_cast<unsigned long long>(o), array);
    }
}

// A group list must be a window of whole records into the stage-wide array.
template <class T>
void check_window(const reloc_image* img, const stage_list<T>& window, const stage_list<T>& all,
                  const char* what) {
    if (window.count == 0) return;
    u64 size = sizeof(T);
    check_in_array(img, window.items.get(), all.items.get(), all.count, size, what, what);
    u64 first = (at(img, window.items.get()) - at(img, all.items.get())) / size;
    if (first + window.count > all.count) {
        reloc_fail(img, "%s: %u records from record %llu run past the stage's %u", what,
                   window.count, static_cast<unsigned long long>(first), all.count);
    }
}

// The floats a stage hands to the ball's collision, to the moving groups
// and to what is drawn around them must be numbers, and no farther from 0
// than the bound of their kind: a NaN, an infinity or a value no floor can
// hold (a damaged word) would pass into the ball's motion, and from there
// into everything that follows it. Refused like a bad offset, naming where
// it lies in the unpacked image.
struct value_kind {
    const char* name;
    f32 bound;
};
constexpr value_kind POSITION = {"a position or size", STAGE_BOUND_POSITION};
constexpr value_kind SIDE = {"a triangle's side", 4 * STAGE_BOUND_POSITION};
constexpr value_kind LOOP_TIME = {"a time", STAGE_BOUND_TIME};
constexpr value_kind SPEED = {"a conveyor's speed", STAGE_BOUND_SETTING};
constexpr value_kind SEESAW = {"a seesaw's setting", STAGE_BOUND_SETTING};
constexpr value_kind KEY_TIME = {"a key's time", STAGE_BOUND_TIME};
constexpr value_kind IN_TANGENT = {"a key's in-tangent", STAGE_BOUND_SLOPE};
constexpr value_kind OUT_TANGENT = {"a key's out-tangent", STAGE_BOUND_SLOPE};
// A key's value, by what its curve moves.
constexpr value_kind KEY_POSITION = {"a key's value", STAGE_BOUND_POSITION};
constexpr value_kind KEY_DEGREES = {"a key's value", STAGE_BOUND_DEGREES};
constexpr value_kind KEY_VALUE = {"a key's value", STAGE_BOUND_VALUE};

void number(const reloc_image* img, const char* label, const f32* v, u32 n,
            const value_kind& kind) {
    for (u32 k = 0; k < n; ++k) {
        const auto offset = static_cast<unsigned long long>(at(img, &v[k]));
        if (!std::isfinite(v[k]))
            reloc_fail(img, "%s: %g at offset %llu where %s must be a number", label,
                       double(v[k]), offset, kind.name);
        if (std::fabs(v[k]) > kind.bound)
            reloc_fail(img, "%s: %g at offset %llu where %s must lie within %g of 0", label,
                       double(v[k]), offset, kind.name, double(kind.bound));
    }
}

void finite(const reloc_image* img, const char* what, u32 i, const f32* v, u32 n,
            const value_kind& kind = POSITION) {
    char label[64];
    std::snprintf(label, sizeof label, "%s %u", what, i);
    number(img, label, v, n, kind);
}

template <class T, class F>
void finite_each(const reloc_image* img, const stage_list<T>& l, const char* what, F fields) {
    for (u32 i = 0; i < l.count; ++i) {
        const T& r = l.items.get()[i];
        fields(r, [&](const f32* v, u32 n) { finite(img, what, i, v, n); });
    }
}

void finite_loop(const reloc_image* img, const char* what, const f32& start, const f32& end) {
    char label[64];
    std::snprintf(label, sizeof label, "%s loop start", what);
    number(img, label, &start, 1, LOOP_TIME);
    std::snprintf(label, sizeof label, "%s loop end", what);
    number(img, label, &end, 1, LOOP_TIME);
}

// Every key of a curve that something evaluates: its time, its value and
// both tangents enter the curve's arithmetic, so one NaN makes every value
// past it NaN. A curve without an address has no keys, whatever its count.
void finite_keys(const reloc_image* img, const keyframe_curve& c, const char* curve_name,
                 const value_kind& value) {
    if (!c.keys) return;
    for (u32 i = 0; i < c.count; ++i) {
        const keyframe_key& k = c.keys[i];
        char label[96];
        std::snprintf(label, sizeof label, "%s key %u", curve_name, i);
        number(img, label, &k.time, 1, KEY_TIME);
        number(img, label, &k.value, 1, value);
        number(img, label, &k.in_tangent, 1, IN_TANGENT);
        number(img, label, &k.out_tangent, 1, OUT_TANGENT);
    }
}

constexpr const char* group_curve_names[6] = {"rotation x",    "rotation y",    "rotation z",
                                              "translation x", "translation y", "translation z"};

void finite_group_anim(const reloc_image* img, const group_anim* a) {
    if (!a) return;
    for (s32 k = 0; k < 3; ++k) {
        finite_keys(img, a->rot[k], group_curve_names[k], KEY_DEGREES);
        finite_keys(img, a->pos[k], group_curve_names[3 + k], KEY_POSITION);
    }
}

// A unit vector of a triangle: numbers, of about unit length.
void unit_vector(const reloc_image* img, const char* label, const f32* v, u32 n) {
    constexpr value_kind unit = {"a normal", 1.0f + STAGE_NORMAL_SLACK};
    number(img, label, v, n, unit);
    f32 sum = 0;
    for (u32 k = 0; k < n; ++k)
        sum += v[k] * v[k];
    const f32 length = std::sqrt(sum);
    if (!(std::fabs(length - 1.0f) <= STAGE_NORMAL_SLACK))
        reloc_fail(img, "%s: a length of %g at offset %llu where a normal must be of unit length",
                   label, double(length), static_cast<unsigned long long>(at(img, v)));
}

// The triangles the tree's leaves name, the only ones the collision reads
// (an inner node's list is never looked up): each one once. Vertices 2 and
// 3 lie in the triangle's own frame, at most a side from vertex 1: a side of
// a triangle within the position bound is shorter than four times it.
void check_listed_triangles(const reloc_image* img, const coli_tri* tris, const stage_tree* node,
                            std::vector<bool>& seen) {
    if (!node) return;
    if (node->child[0]) {
        for (const stage_tree* c : node->child)
            check_listed_triangles(img, tris, c, seen);
        return;
    }
    for (const u16* e = node->list; e && s16(*e) >= 0; ++e) {
        if (seen[*e]) continue;
        seen[*e] = true;
        const coli_tri& t = tris[*e];
        char label[64];
        std::snprintf(label, sizeof label, "triangle %u", u32(*e));
        number(img, label, t.v1, 3, POSITION);
        number(img, label, t.v2, 2, SIDE);
        number(img, label, t.v3, 2, SIDE);
        std::snprintf(label, sizeof label, "triangle %u normal", u32(*e));
        unit_vector(img, label, t.normal, 3);
        std::snprintf(label, sizeof label, "triangle %u edge normal", u32(*e));
        unit_vector(img, label, t.edge2_normal, 2);
        unit_vector(img, label, t.edge3_normal, 2);
    }
}

void check_group_numbers(const reloc_image* img, const coli_header* g) {
    finite(img, "origin", 0, g->origin, 3);
    finite(img, "conveyor", 0, g->conveyor, 3, SPEED);
    finite_loop(img, "group", g->loop_start, g->loop_end);
    finite_group_anim(img, g->anim.get());
    if (g->flags & COLI_GROUP_SEESAW) {
        number(img, "seesaw sensitivity", &g->seesaw_sensitivity, 1, SEESAW);
        number(img, "seesaw friction", &g->seesaw_friction, 1, SEESAW);
        number(img, "seesaw spring", &g->seesaw_spring, 1, SEESAW);
    }
    auto pos = [](const auto& r, auto check) { check(r.pos, 3); };
    auto scaled = [](const auto& r, auto check) {
        check(r.pos, 3);
        check(r.scale, 3);
    };
    finite_each(img, g->goals, "goal", pos);
    finite_each(img, g->bumpers, "bumper", scaled);
    finite_each(img, g->bars, "bar", scaled);
    finite_each(img, g->bananas, "banana", pos);
    finite_each(img, g->switches, "switch", pos);
    finite_each(img, g->cones, "cone", [](const stage_cone& r, auto check) {
        check(r.pos, 3);
        check(&r.radius, 1);
        check(&r.height, 1);
    });
    finite_each(img, g->spheres, "sphere", [](const stage_sphere& r, auto check) {
        check(r.centre, 3);
        check(&r.radius, 1);
    });
    finite_each(img, g->cylinders, "cylinder", [](const stage_cylinder& r, auto check) {
        check(r.centre, 3);
        check(&r.radius, 1);
        check(&r.height, 1);
    });
    finite_each(img, g->fallout_boxes, "fall-out box", [](const stage_fallout_box& r, auto check) {
        check(r.centre, 3);
        check(r.size, 3);
    });
    finite_each(img, g->ref_points, "reference point", [](const group_ref_point& r, auto check) {
        check(r.point, 3);
        check(&r.radius, 1);
    });
}

void relocate_group(reloc_image* img, stagedef* def, coli_header* g) {
    if (g->loop_start == 0.0f && g->loop_end == 0.0f) {
        g->loop_start = def->loop_start;
        g->loop_end = def->loop_end;
    }
    group_anim_reloc(img, if_set(img, &g->anim, sizeof(group_anim), "animation", PART_WRITTEN));
    // The triangles run to the end of the image as far as the loader knows;
    // the tree's lists name which of them are read, and only as floats.
    coli_tri* tris = if_set(img, &g->tris, 0, "triangles", PART_NONE);
    u32 tri_count = tris ? u32((img->size - at(img, tris)) / sizeof(coli_tri)) : 0;
    if (g->tree.addr) {
        u64 stream = g->tree.addr, end = stream;
        reloc_span(img, stream, 2, 2, "tree stream");
        stage_tree_source src = {img, img->size, tri_count};
        g->tree = stage_tree_build(&src, stream, &end);
        // The cells' lists stay in the stream and are read at every look-up.
        reloc_share_span(img, stream, end - stream, "tree stream");
    }
    // The collision queries mark the triangles the lists name as they meet
    // them (a bit of each one's surface word): they may lie on other
    // triangles, but not on a part the loader rewrites.
    if (u32 listed = tris ? stage_tree_listed_end(g->tree.get()) : 0)
        reloc_share_span(img, at(img, tris), u64(listed) * sizeof(coli_tri), "listed triangles");
    list(img, &g->goals, "goals", PART_READ);
    list(img, &g->bumpers, "bumpers", PART_READ);
    list(img, &g->bars, "bars", PART_READ);
    list(img, &g->bananas, "bananas", PART_READ);
    list(img, &g->cones, "cones", PART_READ);
    list(img, &g->spheres, "spheres", PART_READ);
    list(img, &g->cylinders, "cylinders", PART_READ);
    list(img, &g->fallout_boxes, "fall-out boxes", PART_READ);
    list(img, &g->unread132, "list +132", PART_NONE, 0);
    // Windows into the stage-wide arrays, which are marked with them.
    list(img, &g->model_places, "placed models", PART_NONE);
    list(img, &g->model_defs, "model-definition list", PART_NONE);
    list(img, &g->switches, "switches", PART_READ);
    list(img, &g->ref_points, "reference points", PART_READ);
    list(img, &g->wormholes, "wormholes", PART_NONE);
    list(img, &g->effect_models, "effect models", PART_NONE);
    if_set(img, &g->scroll, sizeof(tex_scroll), "texture scroll", PART_READ);
    check_group_numbers(img, g);
}

void relocate_effect_model(reloc_image* img, stage_effect_model* e) {
    always(img, reinterpret_cast<ptr32<u8>*>(&e->word0), 0, "effect model word", PART_NONE);
    for (s32 i = 0; i < 7; ++i)
        curve(img, &e->curves[i], false, "effect model keys");
    // The alpha curve exists only beside a green one; without it the word
    // stays unread, so it is cleared rather than left as an offset.
    if (e->curves[5].keys.addr) {
        curve(img, &e->curves[7], true, "effect model alpha keys");
    } else {
        e->curves[7].count = 0;
        e->curves[7].keys = nullptr;
    }
}

// The curves the stage's effect models, fog and light run on. The effect
// models' fourth curve, the fog's sixth and the light records after the
// first are never evaluated.
void finite_animations(const reloc_image* img, const stagedef* def) {
    static const char* const effect_curves[8] = {"scale x", "scale y", "scale z", "",
                                                 "red",     "green",   "blue",    "alpha"};
    for (u32 i = 0; i < def->effect_models.count; ++i) {
        const stage_effect_model& e = def->effect_models.items[i];
        char label[64];
        std::snprintf(label, sizeof label, "effect model %u", i);
        finite_loop(img, label, e.loop_start, e.loop_end);
        for (s32 k = 0; k < 8; ++k) {
            if (k == 3) continue;
            std::snprintf(label, sizeof label, "effect model %u %s", i, effect_curves[k]);
            finite_keys(img, e.curves[k], label, KEY_VALUE);
        }
    }
    if (const fog_anim_record* f = def->fog_anim.get()) {
        static const char* const fog_curves[5] = {"fog start", "fog end", "fog red", "fog green",
                                                  "fog blue"};
        for (s32 k = 0; k < 5; ++k)
            finite_keys(img, f->curves[k], fog_curves[k], KEY_VALUE);
    }
    if (def->light_anims.count) {
        static const char* const light_curves[3] = {"light direction x", "light direction y",
                                                    "light direction z"};
        for (s32 k = 0; k < 3; ++k)
            finite_keys(img, def->light_anims.items[0].dir[k], light_curves[k], KEY_VALUE);
    }
}

void relocate_stage_lists(reloc_image* img, stagedef* def) {
    reloc_context(img, "stage");
    if_set(img, &def->start, sizeof(stage_start), "start", PART_READ);
    if_set(img, &def->fallout_height, sizeof(f32), "fall-out height", PART_READ);
    list(img, &def->goals, "goals", PART_READ);
    for (auto& l : def->unread32)
        list(img, &l, "unread list", PART_NONE, 0);
    for (auto& l : def->unread72)
        list(img, &l, "unread list", PART_NONE, 0);
    if (u32* rows = list(img, &def->unread112, "list +112", PART_WRITTEN, 12)) {
        char what[48];
        for (u32 i = 0; i < def->unread112.count; ++i) {
            auto* w = reinterpret_cast<ptr32<u8>*>(rows + 3 * i);
            std::snprintf(what, sizeof what, "list +112 record %u", i);
            always(img, w, UNREAD_RECORD_MIN, what, PART_NONE);
        }
    }
    list(img, &def->props, "props", PART_READ);
    // The definitions these name are marked with the definitions' array,
    // and checked to be records of it once it is in.
    if (stage_model_place* p = list(img, &def->model_places, "placed models", PART_WRITTEN)) {
        for (u32 i = 0; i < def->model_places.count; ++i)
            always(img, &p[i].def, sizeof(stage_model_def), "placed model's definition",
                   PART_NONE);
    }
    if (auto* p = list(img, &def->group_model_defs, "model-definition list", PART_WRITTEN)) {
        for (u32 i = 0; i < def->group_model_defs.count; ++i)
            always(img, &p[i], sizeof(stage_model_def), "model-definition list entry",
                   PART_NONE);
    }
    list(img, &def->switches, "switches", PART_READ);
    if (fog_anim_record* f = if_set(img, &def->fog_anim, sizeof(fog_anim_record),
                                    "fog animation", PART_WRITTEN)) {
        for (keyframe_curve& c : f->curves)
            curve(img, &c, true, "fog animation keys");
    }
    if_set(img, &def->fog_settings, sizeof(stage_fog_settings), "fog settings", PART_READ);
    if (light_anim_record* l =
            list(img, &def->light_anims, "light animation", PART_WRITTEN)) {
        for (u32 i = 0; i < def->light_anims.count; ++i) {
            for (keyframe_curve& c : l[i].dir)
                curve(img, &c, false, "light animation keys");
        }
    }
    if (stage_wormhole* w = list(img, &def->wormholes, "wormholes", PART_WRITTEN)) {
        for (u32 i = 0; i < def->wormholes.count; ++i)
            always(img, &w[i].partner, sizeof(stage_wormhole), "wormhole partner", PART_NONE);
    }
    list(img, &def->guest_places, "guest places", PART_READ);
    if_set(img, &def->unread200, 0, "record +200", PART_NONE);
    if (stage_effect_model* e = list(img, &def->effect_models, "effect models", PART_WRITTEN)) {
        for (u32 i = 0; i < def->effect_models.count; ++i)
            relocate_effect_model(img, &e[i]);
    }
    if_set(img, &def->start2, sizeof(stage_start), "second start", PART_READ);
    if (def->start) finite(img, "start", 0, def->start->pos, 3);
    if (def->start2) finite(img, "start", 1, def->start2->pos, 3);
    if (def->fallout_height) finite(img, "fall-out height", 0, def->fallout_height.get(), 1);
    auto pos = [](const auto& r, auto check) { check(r.pos, 3); };
    finite_each(img, def->goals, "goal", pos);
    finite_each(img, def->switches, "switch", pos);
    finite_each(img, def->wormholes, "wormhole", pos);
    finite_each(img, def->props, "prop", pos);
    finite_each(img, def->guest_places, "guest place", pos);
    finite_each(img, def->effect_models, "effect model", pos);
    finite_animations(img, def);
}

// A background or foreground object's animation, which places and fades it.
void finite_bg_anim(const reloc_image* img, const bg_anim* a) {
    static const char* const names[11] = {
        "scale x",    "scale y",    "scale z",    "rotation x", "rotation y", "rotation z",
        "position x", "position y", "position z", "visibility", "fade"};
    finite_loop(img, "animation", a->loop_start, a->loop_end);
    // Scales, rotations (degrees), positions, visibility and fade.
    for (s32 k = 0; k < 11; ++k) {
        const value_kind& kind = k >= 3 && k < 6   ? KEY_DEGREES
                                 : k >= 6 && k < 9 ? KEY_POSITION
                                                   : KEY_VALUE;
        finite_keys(img, a->curves[k], names[k], kind);
    }
}

void relocate_objects(reloc_image* img, stage_list<bg_object>* objects, const char* what) {
    bg_object* o = list(img, objects, what, PART_WRITTEN);
    for (u32 i = 0; o && i < objects->count; ++i) {
        reloc_context(img, "%s %u", what, i);
        o[i].flags = stage_bg_flags_convert(o[i].flags);
        name(img, &o[i].name, "name");
        o[i].model = nullptr;
        if (o[i].anim.addr) finite_bg_anim(img, stage_anim_reloc(img, &o[i].anim));
        if (bg_object_extra* x =
                if_set(img, &o[i].extra, sizeof(bg_object_extra), "extra", PART_WRITTEN)) {
            if (x->frame_count < 0 || x->billboard_count < 0)
                reloc_fail(img, "extra: negative part count");
            if (!x->frame_count) x->frames.addr = 0;
            if (!x->billboard_count) x->billboards.addr = 0;
            if (x->frame_count && !x->frames.addr)
                reloc_fail(img, "extra: %d frame parts but no address", x->frame_count);
            if (x->billboard_count && !x->billboards.addr)
                reloc_fail(img, "extra: %d billboard parts but no address", x->billboard_count);
            if_set(img, &x->frames, u64(x->frame_count) * sizeof(bg_frame_part), "frame parts",
                   PART_READ);
            if_set(img, &x->billboards, u64(x->billboard_count) * sizeof(bg_billboard_part),
                   "billboard parts", PART_READ);
            if_set(img, &x->scroll, 2 * sizeof(f32), "scroll speed", PART_READ);
        }
    }
}

void relocate_aux_a(reloc_image* img, stage_aux_a* a) {
    if (!a) return;
    reloc_context(img, "record +104");
    char what[48];
    for (s32 i = 0; i < 13; ++i) {
        if (i == 3) continue;
        std::snprintf(what, sizeof what, "list %d", i);
        list(img, &a->lists[i], what, PART_NONE, UNREAD_RECORD_MIN);
    }
    auto* rows = reinterpret_cast<stage_aux_a_row*>(
        list(img, &a->lists[3], "rows", PART_WRITTEN, sizeof(stage_aux_a_row)));
    for (u32 r = 0; rows && r < a->lists[3].count; ++r) {
        for (s32 k = 0; k < 3; ++k) {
            std::snprintf(what, sizeof what, "row %u list %d", r, k);
            list(img, &rows[r].lists[k], what, PART_NONE, UNREAD_RECORD_MIN);
        }
    }
}

void relocate_models_and_aux(reloc_image* img, stagedef* def) {
    reloc_context(img, "stage");
    relocate_aux_a(img, if_set(img, &def->aux_a, sizeof(stage_aux_a), "record +104", PART_WRITTEN));
    reloc_context(img, "stage");
    if (def->model_defs.count > 0) {
        stage_model_def* d = always(img, &def->model_defs.items,
                                    u64(def->model_defs.count) * sizeof(stage_model_def),
                                    "model definitions", PART_WRITTEN);
        for (u32 i = 0; i < def->model_defs.count; ++i) {
            reloc_context(img, "model definition %u", i);
            stage_model_lod* lod = always(img, &d[i].lods,
                                          u64(d[i].lod_count) * sizeof(stage_model_lod), "levels",
                                          PART_WRITTEN);
            for (u32 k = 0; k < d[i].lod_count; ++k) {
                name(img, &lod[k].name, "level name");
                lod[k].model = nullptr;
            }
        }
    }
    reloc_context(img, "stage");
    if (stage_aux_b* b =
            if_set(img, &def->aux_b, sizeof(stage_aux_b), "record +120", PART_WRITTEN)) {
        reloc_context(img, "record +120");
        group_anim_reloc(img,
                         if_set(img, &b->anim_a, sizeof(group_anim), "first curves", PART_WRITTEN));
        group_anim_reloc(
            img, if_set(img, &b->anim_b, sizeof(group_anim), "second curves", PART_WRITTEN));
    }
}

// What must name records of the stage-wide arrays does.
void check_references(reloc_image* img, stagedef* def) {
    reloc_context(img, "stage");
    for (u32 i = 0; i < def->model_places.count; ++i) {
        check_in_array(img, def->model_places.items[i].def.get(), def->model_defs.items.get(),
                       def->model_defs.count, sizeof(stage_model_def),
                       "a placed model's definition", "model definitions");
    }
    for (u32 i = 0; i < def->group_model_defs.count; ++i) {
        check_in_array(img, def->group_model_defs.items[i].get(), def->model_defs.items.get(),
                       def->model_defs.count, sizeof(stage_model_def),
                       "a model-definition list entry", "model definitions");
    }
    for (u32 i = 0; i < def->wormholes.count; ++i) {
        check_in_array(img, def->wormholes.items[i].partner.get(), def->wormholes.items.get(),
                       def->wormholes.count, sizeof(stage_wormhole), "a wormhole's partner",
                       "wormholes");
    }
    for (u32 i = 0; i < def->group_count; ++i) {
        reloc_context(img, "collision group %u", i);
        coli_header* g = &def->groups[i];
        check_window(img, g->model_places, def->model_places, "placed models");
        check_window(img, g->model_defs, def->group_model_defs, "model-definition list");
        check_window(img, g->effect_models, def->effect_models, "effect models");
        check_window(img, g->wormholes, def->wormholes, "wormholes");
    }
}

// Once every part of the file is where it may be: the triangles the
// collision reads.
void check_triangles(reloc_image* img, const stagedef* def) {
    for (u32 i = 0; i < def->group_count; ++i) {
        const coli_header& g = def->groups[i];
        if (u32 listed = g.tris ? stage_tree_listed_end(g.tree.get()) : 0) {
            reloc_context(img, "collision group %u", i);
            std::vector<bool> seen(listed);
            check_listed_triangles(img, g.tris.get(), g.tree.get(), seen);
        }
    }
}

} // namespace

bg_anim* stage_anim_reloc(reloc_image* img, ptr32<bg_anim>* field) {
    bg_anim* a = always(img, field, sizeof(bg_anim), "animation", PART_WRITTEN);
    for (keyframe_curve& c : a->curves)
        curve(img, &c, false, "animation keys");
    return a;
}

u32 stage_bg_flags_convert(u32 flags) {
    if (!(flags & STAGE_BG_OLD_FLAGS)) return flags;
    return (flags & 0xf) | ((flags >> 16) << 4);
}

stagedef* stcoli_relocate(u8* image, u32 size, const char* name) {
    reloc_image img;
    reloc_begin(&img, name, image, size);
    reloc_context(&img, "stage");
    auto* def = reloc_array<stagedef>(&img, 0, 1, "stage table");
    reloc_claim_span(&img, 0, sizeof(stagedef), "stage table");
    // Checked before the groups take it over as their default loop.
    finite_loop(&img, "stage", def->loop_start, def->loop_end);
    coli_header* groups = always(&img, &def->groups, u64(def->group_count) * sizeof(coli_header),
                                 "collision groups", PART_WRITTEN);
    for (u32 i = 0; i < def->group_count; ++i) {
        reloc_context(&img, "collision group %u", i);
        relocate_group(&img, def, &groups[i]);
    }
    relocate_stage_lists(&img, def);
    relocate_objects(&img, &def->bg_objects, "background object");
    relocate_objects(&img, &def->fg_objects, "foreground object");
    relocate_models_and_aux(&img, def);
    check_references(&img, def);
    check_triangles(&img, def);
    stcoli_check_pictures(&img, def);
    coli_frames_build(def);
    return def;
}

void stcoli_file_name(s32 stage, char out[32]) {
    bool sky = false;
    if (mode.game_kind == 1) {
        for (s32 id : stcoli_sky_stage_ids) {
            if (id != stage) continue;
            s32 level = bg_sky_sphere_level(stage);
            sky = level != 0 && mode.player_count >= level;
        }
    }
    std::snprintf(out, 32, sky ? "STAGE%03d_sky.lz" : "STAGE%03d.lz", stage);
}

void stcoli_load(s32 stage) {
    file_handle fh;
    stcoli_file_name(stage, stage_def_file);
    if (!file_open(stage_def_file, &fh)) {
        std::snprintf(stage_def_file, sizeof stage_def_file, "STAGE000.lz");
        if (!file_open(stage_def_file, &fh)) stcoli_panic(__LINE__, "cannot Open STAGE000.lz");
    }
    alignas(4) u8 head[32];
    s32 length = file_length(&fh);
    std::memset(head, 0, sizeof head);
    if (file_read(&fh, head, length < 32 ? (length + 3) & ~3 : 32, 0) < 0) {
        stcoli_panic(__LINE__, "cannot Read");
    }
    lz_header h = lz_file_header(stage_def_file, head, u32(length < 32 ? length : 32), u32(length));
    // The stream cannot give more than 9 bytes for each it holds: a header
    // asking for more is damaged, and must not size an allocation.
    if (u64(h.unpacked_size) > u64(h.packed_size - LZ_HEADER_SIZE) * 9) {
        OSPanicReason("stcoli", __LINE__,
                      "%s: unpacked size %u is more than %u packed bytes can give", stage_def_file,
                      h.unpacked_size, h.packed_size);
    }
    u32 image_size = (h.unpacked_size + 31) & ~31u;
    u32 read_size = (h.packed_size + 31) & ~31u;
    stcoli_heap = OSGetCurrentHeap();
    auto* image =
        static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, image_size, "stcoli", __LINE__));
    auto* packed =
        static_cast<u8*>(heap_alloc_or_panic(HEAP_CURRENT, read_size, "stcoli", __LINE__));
    if (file_read(&fh, packed, s32(read_size), 0) < 0) stcoli_panic(__LINE__, "cannot Read");
    if (file_close(&fh) != 1) stcoli_panic(__LINE__, "cannot Close");
    std::memset(image, 0, image_size);
    lz_file_unpack(stage_def_file, packed, h.packed_size, image, image_size);
    OSFreeToHeap(stcoli_heap, packed);

    stage_def_image = image;
    stage_def_size = h.unpacked_size;
    stage_def = stcoli_relocate(image, h.unpacked_size, stage_def_file);

    u32 n = stage_def->group_count;
    coli_group_states = static_cast<coli_group_state*>(heap_alloc_or_panic(
        HEAP_CURRENT, n ? n * u32(sizeof(coli_group_state)) : 32, "stcoli", __LINE__));
    std::memset(static_cast<void*>(coli_group_states), 0, n * sizeof(coli_group_state));
    stage_group_state_init();
    stage_group_handlers_create();
    stage_load_hook_b();
}

void stcoli_free() {
    if (!stage_def) return;
    stage_load_hook_a();
    coli_frames_clear();
    s32 previous = OSSetCurrentHeap(stcoli_heap);
    stage_group_handlers_free();
    OSFreeToHeap(stcoli_heap, coli_group_states);
    coli_group_states = nullptr;
    for (u32 i = 0; i < stage_def->group_count; ++i) {
        stage_tree_free(stage_def->groups[i].tree.get());
        stage_def->groups[i].tree = nullptr;
    }
    OSFreeToHeap(stcoli_heap, stage_def_image);
    OSSetCurrentHeap(previous);
    stage_def = nullptr;
    stage_def_image = nullptr;
    stage_def_size = 0;
}
