/*
 * Plays scripted scenes: it turns a scene entry from the loaded file into live objects, moves them
 * along key curves tick by tick and draws them. scnplay_category_load brings in a category's
 * scenes and dialog table, then scnplay_start frees the previous scene, resets the shared
 * scnplay_state and builds the objects. From then on scnplay_main advances the tick, updates the
 * objects in build order and publishes the camera, while scnplay_draw draws the kinds it is asked
 * for. Objects find each other through a link number and borrow characters from the shared
 * scnplay_cast. A scene number of 0 in scnplay_state means nothing is playing, and both
 * scnplay_main and scnplay_draw then return at once.
 */
#include "scene/scnplay.h"

#include "effect/effect.h"
#include "ball/ape.h"
#include "ball/ape_in_ball.h"
#include "ball/ape_parts.h"
#include "ball/camera.h"
#include "ball/camera_modes.h"
#include "core/disc/GCDVDEmu.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "core/math/math_quat.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/os.h"
#include "render/sprite.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"
#include "scene/scn_curve.h"
#include "sound/sound.h"
#include "sound/sound_request.h"
#include "scene/scnplay_file.h"
#include "scene/scnplay_fx.h"
#include "screens/face_icon.h"

#include <algorithm>
#include <cstring>

scnplay_state_record scnplay_state;
// Indexed by cast kind and filled by scnplay_cast_create. Scene objects borrow these pointers, so
// freeing a scene leaves the characters alive for the next one.
ape* scnplay_cast[SCNPLAY_CAST_KINDS];
// Nonzero makes the next scnplay_reset create the cast once, after which it is cleared.
u8 scnplay_cast_pending;
u32 dialog_suppress;
// Bit set written by scnplay_condition_update and matched against the condition column of
// dialog_key_swap_table.
u32 scnplay_condition;
u16 scnplay_scene_mark;
u8 scnplay_sound_finished;
// The three counters feed scnplay_condition_update: c1 must be nonzero for bit 0x40, c2 must be
// zero for bits 2, 4 and 0x10 but nonzero for 0x800, and c3 must be zero for 0x10.
u16 scnplay_counter_c1;
s16 scnplay_counter_c2;
u32 scnplay_counter_c3;
s32 author_next_stage = -1;
s32 story_road_place;
s32 author_category;
dialog_table* scnplay_dialog_table;

// The position in this table is the cast kind. Names are compared whole, so "KID" gives kind 2
// while "KID1" matches nothing.
const char* const scnplay_cast_prefix_table[SCNPLAY_CAST_KINDS] = {
    "APE", "GAL", "KID", "GOR", "MAD", "KOB", "YGM", "YGW", "ODM",
    "ODW", "MADSPA", "MADFRG", "MADNKD", "ROB", "WHALE", "MADCRS", "KOBSPA"};

// One row per author_category: how many kinds are used, then the kinds. Unused places are zero,
// which is itself a valid kind, so loops must stop at the count. The first kind also stands in for
// a character whose name is unknown.
const scnplay_cast_row scnplay_cast_table[SCNPLAY_CATEGORIES] = {
    {10, {3, 2, 1, 0, 5, 4, 6, 9, 7, 8}},
    {6, {3, 2, 1, 0, 5, 4}},
    {7, {3, 2, 1, 0, 5, 4, 11}},
    {7, {3, 2, 1, 0, 11, 14, 4}},
    {6, {3, 2, 1, 0, 4, 14}},
    {7, {3, 2, 1, 0, 5, 4, 13}},
    {6, {3, 2, 1, 0, 4, 12}},
    {7, {3, 2, 1, 0, 4, 12, 13}},
    {7, {3, 2, 1, 0, 5, 4, 13}},
    {6, {3, 2, 1, 0, 10, 16}},
    {11, {3, 2, 1, 0, 6, 7, 8, 9, 10, 15, 16}},
    {8, {3, 2, 1, 0, 6, 7, 8, 9}},
    {4, {3, 2, 1, 0}},
    {4, {3, 2, 1, 0}},
    {4, {3, 2, 1, 0}},
    {5, {3, 2, 1, 0, 14}},
    {4, {3, 2, 1, 0}},
    {4, {3, 2, 1, 0}},
    {4, {3, 2, 1, 0}},
    {5, {3, 2, 1, 0, 14}},
    {5, {3, 2, 1, 0, 14}},
    {5, {3, 2, 1, 0, 14}},
};

// Each condition's keys run consecutively, so that the "152" rule's rows
// further down are those of "153" to "155".
const dialog_key_swap dialog_key_swap_table[] = {
    {"123", "201", 0x80},  {"124", "202", 0x80},  {"125", "203", 0x80},  {"126", "204", 0x80},
    {"127", "205", 0x80},  {"128", "206", 0x80},  {"129", "207", 0x80},  {"130", "208", 0x80},
    {"123", "156", 0x100}, {"124", "157", 0x100}, {"125", "158", 0x100}, {"126", "159", 0x100},
    {"127", "160", 0x100}, {"128", "161", 0x100}, {"129", "162", 0x100}, {"130", "163", 0x100},
    {"147", "182", 0x10},  {"148", "183", 0x10},  {"149", "184", 0x10},  {"150", "185", 0x10},
    {"151", "186", 0x10},  {"152", "187", 0x10},  {"153", "188", 0x10},  {"154", "189", 0x10},
    {"155", "190", 0x10},  {"147", "147", 0x40},  {"148", "148", 0x40},  {"149", "149", 0x40},
    {"150", "150", 0x40},  {"151", "151", 0x40},  {"152", "152", 0x40},  {"153", "153", 0x40},
    {"154", "154", 0x40},  {"155", "155", 0x40},  {"139", "211", 0x200}, {"140", "212", 0x200},
    {"141", "213", 0x200}, {"142", "214", 0x200}, {"143", "215", 0x200}, {"144", "216", 0x200},
    {"145", "217", 0x200}, {"146", "218", 0x200}, {"139", "221", 0x400}, {"140", "222", 0x400},
    {"141", "223", 0x400}, {"142", "224", 0x400}, {"143", "225", 0x400}, {"144", "226", 0x400},
    {"145", "227", 0x400}, {"146", "228", 0x400}, {nullptr, nullptr, 0},
};

namespace {

// 65536 / (2 * pi): a full turn is 65536 units.
constexpr f32 SCN_TO_ANGLE = 10430.378f;

// Truncates to a whole unit, then keeps the low 16 bits, so large angles wrap instead of
// saturating: 4.0 radians gives 41721, which reads as -23815.
s16 scn_angle16(f32 radians) {
    return s16(u16(u32(math_trunc_s32(radians * SCN_TO_ANGLE))));
}

// Forgets the object pointer without freeing it, so scnplay_objects_free has to come first, as it
// does in scnplay_start. The starting fov of 10922 is about 60 degrees in 16-bit angle units, and
// stands until a lens object overwrites it.
void scnplay_state_reset() {
    scnplay_state.objects = nullptr;
    scnplay_state.object_count = 0;
    scnplay_state.stage = -1;
    scnplay_state.kind = -1;
    scnplay_state.scene = 0;
    scnplay_state.tick = 0;
    scnplay_state.length = 0;
    scnplay_state.roll = 0;
    scnplay_state.fov = 10922;
    scnplay_state.eye = {10.0f, 10.0f, 10.0f};
    scnplay_state.look = {0.0f, 0.0f, 0.0f};
    scnplay_state.effect_objects = 0;
    scnplay_state.started = 0;
    scnplay_state.held = 0;
    scnplay_state.exit_ticks = 0;
}

// The scene camera that camera modes 84 and 85 read.
void scnplay_camera_publish() {
    camera_author.eye = scnplay_state.eye;
    camera_author.look = scnplay_state.look;
    camera_author.roll = scnplay_state.roll;
    camera_author.fov = s16(scnplay_state.fov);
}

// Cast characters are made while the cut-scene flag keeps ape_create from
// binding models; without their models they would not be seen.
void scnplay_cast_bind(ape* a, s32 kind) {
    // The current heap and directory are global, so both are put back after the load. The cache is
    // read after ape_model_load has run, and ape_parts_bind comes last, once models, textures and
    // the part row are in place.
    const s32 previous = OSGetCurrentHeap();
    OSSetCurrentHeap(ape_heap());
    DVDEmuChangeDir("ape");
    ape_model_load(kind, 0, 1);
    DVDEmuChangeDir("..");
    OSSetCurrentHeap(previous);
    a->models = ape_cache[kind].models[0];
    a->textures = ape_cache[kind].textures[0];
    a->parts = &ape_part_rows[kind][0];
    ape_parts_bind(a);
}

void scnplay_cast_create() {
    const s32 category = author_category;
    // An unknown category creates nothing and leaves scnplay_cast as it was. Character objects may
    // then hold a null character, which their users check for.
    if (category < 0 || category >= SCNPLAY_CATEGORIES) return;
    const scnplay_cast_row& row = scnplay_cast_table[category];
    // Must stay set across the whole loop and be cleared afterwards, since ape_create reads it to
    // skip binding models; scnplay_cast_bind does that work here instead.
    ape_cutscene_flag = 1;
    for (s32 i = 0; i < row.count; ++i) {
        const u8 kind = row.kinds[i];
        if (kind == 18) OSPanic("scnplay", 555, "Fatal Error [ File:%s, Line:%d ]\n", "scnplay", 555);
        if (kind >= 17) OSPanic("scnplay", 556, "Fatal Error [ File:%s, Line:%d ]\n", "scnplay", 556);
        ape* a = ape_create_simple(kind, 0, category + 27);
        scnplay_cast_bind(a, kind);
        scnplay_cast[kind] = a;
    }
    ape_cutscene_flag = 0;
}

// Camera and effect events are torn down and started afresh for the scene. The four in the loop
// are started just when their state is STAT_NULL, so ones already running keep their state. The
// camera is set to mode 84, which reads what scnplay_camera_publish writes.
void scnplay_events_start() {
    sprite_kill(50);
    event_dest(EVENT_CAMERA);
    event_dest(EVENT_EFFECT);
    event_init(EVENT_EFFECT);
    event_init(EVENT_REND_EFC);
    for (s32 id : {EVENT_STAGE, EVENT_BACKGROUND, EVENT_SPRITE, EVENT_SOUND}) {
        if (event_get_state(id) == STAT_NULL) event_init(id);
    }
    event_init(EVENT_CAMERA);
    camera_enable(0);
    camera_set_mode_all(84);
}

// Searches only the objects built before the caller, so characters must be set up earlier than
// whatever looks them up. The first character with the link decides: if it has no cast member the
// result is null, even when a later one would match.
scnplay_object* first_character(scnplay_object* objects, u16 before, u16 link) {
    for (u16 i = 0; i < before; ++i) {
        scnplay_object* c = &objects[i];
        if (c->kind == SCN_KIND_CHARACTER && c->link == link) return c->character ? c : nullptr;
    }
    return nullptr;
}

// The pass order carries the parent links. Kinds 2, 14 and 15 go in pass 1 and are adopted by a
// character set up after them, while balls, looks and dialogs search backwards for a character
// already built. Moving a kind to another pass can leave its parent null. Updates run in the same
// order.
bool scnplay_started_this_pass(u16 kind, s32 pass) {
    switch (pass) {
    case 0: return kind == 9 || kind == 10 || kind == 11;
    case 1: return kind == 6 || kind == 7 || kind == 8 || kind == 16 || kind == 2 || kind == 14 ||
                   kind == 15;
    case 2: return kind == 1;
    case 3: return kind == 3 || kind == 17 || kind == 4 || kind == 13 || kind == 0;
    case 4: return kind == 12;
    default: return kind == 5;
    }
}

void scnplay_dialog_show(scnplay_object* o) {
    auto* b = static_cast<dialog_balloon*>(o->balloon);
    // The balloon is allocated the first time the dialog appears and reused if it appears again;
    // scnplay_objects_free releases it.
    if (!b) {
        b = static_cast<dialog_balloon*>(
            heap_alloc_or_panic(OSGetCurrentHeap(), u32(sizeof(dialog_balloon)), "scnplay", 1506));
        std::memset(static_cast<void*>(b), 0, sizeof *b);
        o->balloon = b;
    }
    dialog_balloon_create(b, 0x100);
    const char* key = scnplay_dialog_key(o);
    // With no key or no record the balloon has been created but is not opened, so the scene goes
    // on without that dialog.
    if (!key) return;
    key = scnplay_motion_swap(key);
    if (!key) return;
    const dialog_record* r = dialog_tbl_find(scnplay_dialog_table, key);
    if (!r) {
        OSReport("No Dialog Data %s\n", key);
        dialog_tbl_tell_missing(scnplay_dialog_table, key);
        return;
    }
    dialog_balloon_set(b, r);
    dialog_balloon_set_speaker(b, o->parent ? o->parent->character : nullptr);
    dialog_balloon_resume(b);
    dialog_balloon_open(b);
}

// Rows 0-2 (the axes) scaled, row 3 the position.
void scnplay_place(mtx* m, const vec3& position, const vec3& scale) {
    const f32 s[3] = {scale.x, scale.y, scale.z};
    for (s32 r = 0; r < 3; ++r) {
        for (s32 c = 0; c < 3; ++c) (*m)[r][c] *= s[r];
        (*m)[r][3] = 0.0f;
    }
    (*m)[3][0] = position.x;
    (*m)[3][1] = position.y;
    (*m)[3][2] = position.z;
    (*m)[3][3] = 1.0f;
}

const vec3& node0_position(const scnplay_object* o) {
    return o->nodes[0].position;
}

} // namespace

// Turns the mode flags into condition bits. 0x80, 0x100, 0x200 and 0x400 are each stored alone,
// through the early returns, while the others can combine. For example, flags 0x20100008 give
// 0x100, and 0x20100010 give 0x200. Call it again after the flags or counters change, because
// scnplay_motion_swap reads the stored result.
void scnplay_condition_update() {
    const u32 F = mode.flag;
    const bool U = F & 0x20000000u;
    const bool A = F & 0x800008u;
    u32 bits = 0;
    if (A && !(F & (0x40u | 0x10000000u | 0x20000000u))) bits |= 1;
    if (U && (F & 8) && (F & 0x100000) && !(F & (0x40u | 0x10u | 0x10000000u))) {
        scnplay_condition = bits | 0x100;
        return;
    }
    if (U && (F & 0x40) && (F & 0x10) && !(F & 0x800000)) bits |= 0x20;
    if (U && (F & 0x40) && (F & 0x10) && (F & 0x800000) && scnplay_counter_c1 != 0) bits |= 0x40;
    if (U && (F & 0x100000) && !(F & 0x40)) {
        // 0x800000 outranks 0x10: with both set the result is 0x400, and with neither it is 0x80.
        bits |= (F & 0x800000) ? 0x400 : (F & 0x10) ? 0x200 : 0x80;
        scnplay_condition = bits;
        return;
    }
    if (A && (F & 0x40) && scnplay_counter_c2 == 0) {
        if (!(F & 0x800000)) bits |= 2;
        else if (!U) bits |= 4;
        else if (scnplay_counter_c3 == 0) bits |= 0x10;
    }
    if (A && (F & 0x40) && scnplay_counter_c2 != 0 && U) bits |= 0x800;
    scnplay_condition = bits;
}

// Returns the replacement of the first row whose key and condition both match, or the key itself.
// Table order settles ties: with bits 0x50 set, "147" meets its 0x10 row before its 0x40 row and
// becomes "182".
const char* scnplay_motion_swap(const char* key) {
    const u32 bits = scnplay_condition;
    if (!bits) return key;
    for (s32 i = 0; dialog_key_swap_table[i].key; ++i) {
        const dialog_key_swap& row = dialog_key_swap_table[i];
        if (!(row.condition & bits) || std::strcmp(row.key, key) != 0) continue;
        // Here "152" stands for a group of consecutive rows, and the current player's character
        // picks one. Under 0x10, character 0 gives "187" and character 2 gives "189". Under 0x40
        // the rows replace keys with themselves, so this step alone has an effect: character 1
        // gives "153".
        if ((bits & (0x10 | 0x20 | 0x40 | 0x800)) && std::strcmp(key, "152") == 0) {
            s32 c = face_player_character[mode.current_player & 3];
            // Checks that none of the rows stepped over is the end marker, whose replacement is
            // null; on reaching it, the plain replacement is used.
            for (s32 j = i; j < i + c; ++j) {
                if (!dialog_key_swap_table[j + 1].key) return row.replacement;
            }
            return dialog_key_swap_table[i + c].replacement;
        }
        return row.replacement;
    }
    return key;
}

// The key is the object's name after its prefix: 4 characters with a parent, so "SARU152" gives
// "152", and 6 without one. A shorter name gives null, and one of exactly the prefix length gives
// an empty key. The result points into the name.
const char* scnplay_dialog_key(const scnplay_object* o) {
    const size_t prefix = o->parent ? 4 : 6;
    if (std::strlen(o->name) < prefix) return nullptr;
    return o->name + prefix;
}

// The pending cast is created before any object is set up, because scnplay_object_setup copies
// pointers out of scnplay_cast.
void scnplay_reset() {
    if (scnplay_cast_pending) {
        scnplay_cast_create();
        scnplay_cast_pending = 0;
    }
    scnplay_state_reset();
    scnplay_condition_update();
}

void scnplay_category_load(s32 category) {
    // The old table is released first, as this pointer is its owner. Dialog tables are numbered
    // from 1, so category 0 loads table 1.
    if (scnplay_dialog_table) dialog_tbl_free(scnplay_dialog_table);
    scnplay_dialog_table = dialog_tbl_load(category + 1);
    OSReport("dialog_tbl Loaded     : 0x%08x\n", addr32(scnplay_dialog_table));
    DVDEmuChangeDir("scnplay");
    scnplay_load(category);
    DVDEmuChangeDir("..");
}

// Builds one object from its file record. The name and the channels' key arrays are borrowed from
// the loaded scene data, which must outlive the object; the node array belongs to the object.
void scnplay_object_setup(scnplay_object* o, u16 index, const scn_object* record) {
    std::memset(static_cast<void*>(o), 0, sizeof *o);
    o->kind = record->kind;
    o->index = index;
    o->param = record->param;
    o->link = record->link;
    o->name = record->name.get();
    const scn_node_block* block = record->nodes.get();
    const u32 count = block->node_count;
    // One extra zeroed node ends the array, since the node loops run until flags is 0. A record
    // without nodes gets just that end marker.
    o->nodes = static_cast<scn_node_state*>(heap_alloc_or_panic(
        OSGetCurrentHeap(), u32(sizeof(scn_node_state) * (count + 1)), "scnplay", 925));
    std::memset(static_cast<void*>(o->nodes), 0, sizeof(scn_node_state) * (count + 1));
    for (u32 n = 0; n < count; ++n) {
        // Flags must be nonzero before scnplay_channels_setup runs, because it stops at the first
        // node whose flags are 0.
        o->nodes[n].flags = SCN_NODE_CREATED;
        mtx_identity(&o->nodes[n].rotation_mtx);
        mtx_identity(&o->nodes[n].second);
        o->nodes[n].alpha = 1.0f;
        o->nodes[n].scale = {1.0f, 1.0f, 1.0f};
    }
    scn_bind_cursor cursor = scn_bind_cursor_of(block);
    scnplay_channels_setup(o->nodes, &cursor);
    mtx_identity(&o->world);
    o->rotation = {0.0f, 0.0f, 0.0f, 1.0f};

    scnplay_object* all = scnplay_state.objects;
    switch (o->kind) {
    case SCN_KIND_CHARACTER: {
        // Adopts the objects built earlier under the same link. If several characters share a
        // link, the last one set up becomes the parent.
        for (u16 i = 0; i < index; ++i) {
            scnplay_object* c = &all[i];
            if ((c->kind == 2 || c->kind == 14 || c->kind == 15) && c->link == o->link) c->parent = o;
        }
        s32 kind = -1;
        for (s32 k = 0; k < SCNPLAY_CAST_KINDS; ++k) {
            if (std::strcmp(o->name, scnplay_cast_prefix_table[k]) == 0) kind = k;
        }
        if (kind < 0) {
            OSReport("saru_id error!! %s %d\n", o->name, index);
            const bool known = author_category >= 0 && author_category < SCNPLAY_CATEGORIES;
            kind = scnplay_cast_table[known ? author_category : 0].kinds[0];
        }
        o->character = scnplay_cast[kind];
        break;
    }
    case SCN_KIND_BALL:
    case SCN_KIND_LOOK: o->parent = first_character(all, index, o->link); break;
    case SCN_KIND_DIALOG:
        // A dialog named "SARU..." belongs to a speaker; any other has no parent and is shown as a
        // caption.
        if (std::strncmp(o->name, "SARU", 4) == 0) o->parent = first_character(all, index, o->link);
        break;
    default: break;
    }
}

// Frees the running scene even when the new one can't be found, so a failed start leaves nothing
// playing. The state is reset before its fields are filled, and kind and scene are set before the
// objects are built.
void scnplay_start(s32 scene, s32 start_tick) {
    scnplay_objects_free();
    const scn_entry* e = scnplay_entry(scene);
    if (!e) scnplay_tell_missing(scene);
    if (!e || u16(scene) != scene) return;
    scnplay_reset();
    scnplay_state.stage = s32(e->stage);
    scnplay_events_start();
    scnplay_state.kind = s32(e->kind);
    scnplay_state.scene = u16(scene);
    scnplay_state.tick = u16(start_tick);
    // File lengths count sixtieths of a second and are converted to ticks: 300 at a tick rate of
    // 120 becomes 600.
    scnplay_state.length = u16(u32(e->length) * u32(tick_rate) / 60u);
    scnplay_objects_build(e);
}

void scnplay_objects_build(const scn_entry* e) {
    const u32 count = e->object_count;
    // Allocated in one piece for every record before any setup, because objects keep parent
    // pointers into this array and it must not move. An empty scene still gets one entry, avoiding
    // a zero-size request.
    scnplay_state.objects = static_cast<scnplay_object*>(heap_alloc_or_panic(
        OSGetCurrentHeap(), u32(sizeof(scnplay_object) * (count ? count : 1)), "scnplay", 643));
    scnplay_state.object_count = 0;
    for (s32 pass = 0; pass < 6; ++pass) {
        for (u32 i = 0; i < count; ++i) {
            const scn_object& r = e->objects[i];
            if (!scnplay_started_this_pass(r.kind, pass)) continue;
            if (r.kind == 6 || r.kind == 7 || r.kind == 8) ++scnplay_state.effect_objects;
            const u16 index = u16(scnplay_state.object_count++);
            scnplay_object_setup(&scnplay_state.objects[index], index, &r);
        }
    }
    // Kinds outside 0-17 build nothing.
}

// Evaluates the curves for this tick, derives the visibility changes, then acts by kind. The tick
// must not go backwards on live objects, since the key cursors in scn_key_eval move only forward;
// scnplay_start rebuilds them.
void scnplay_object_update(scnplay_object* o) {
    // Ticks go back to the file's sixtieths: tick 600 at a rate of 120 is time 300.
    const f32 t = 60.0f * f32(scnplay_state.tick) / tick_rate_f;
    scn_nodes_eval(o->nodes, t);
    const scn_node_state& n0 = o->nodes[0];
    // Appeared and disappeared last a single update, so actions tied to them run once per change.
    // Seen is kept for the object's life.
    o->flags &= ~u32(SCN_OBJ_APPEARED | SCN_OBJ_DISAPPEARED);
    if (!o->nodes[0].flags) return; // no nodes: nothing to show or drive
    if (scn_alpha_shown(n0.alpha)) {
        if (!(o->flags & SCN_OBJ_VISIBLE)) o->flags |= SCN_OBJ_VISIBLE | SCN_OBJ_APPEARED | SCN_OBJ_SEEN;
    } else if (o->flags & SCN_OBJ_VISIBLE) {
        o->flags = (o->flags & ~u32(SCN_OBJ_VISIBLE)) | SCN_OBJ_DISAPPEARED;
    }
    switch (o->kind) {
    case SCN_KIND_CHARACTER:
        if (o->character && o->character->kind != 13) ape_update(o->character);
        break;
    case SCN_KIND_MOTION:
        if ((o->flags & SCN_OBJ_APPEARED) && o->parent && o->parent->character) {
            // The kind is the file's word: a damaged one takes the last
            // motion set, as any set past the table does, without overflowing.
            const s64 set = s64(scnplay_state.kind) + 27;
            ape_find_motion_index(o->parent->character, set >= 0 && set < 44 ? s32(set) : 42, o->name);
        }
        break;
    case SCN_KIND_BALL: {
        if (!o->parent) break;
        // Parents found by first_character sit earlier in the array, so this position is already
        // the one for the current tick.
        const vec3 pp = node0_position(o->parent);
        // The first update copies the parent's rotation, because previous_position is still zero
        // and would look like a long roll from the origin. Later updates roll the ball by the
        // distance moved, with half its scale as radius. A param of 0 keeps copying the parent.
        if (scnplay_state.started && o->param != 0) {
            const vec3 d = {pp.x - o->previous_position.x, pp.y - o->previous_position.y,
                            pp.z - o->previous_position.z};
            const vec3 up = {0.0f, 1.0f, 0.0f};
            quat q;
            quat_from_roll(&q, &d, &up, 0.5f * n0.scale.x);
            quat_mul(&o->rotation, &q, &o->rotation);
            // Normalizing after each product stops rounding errors from building up over many
            // ticks.
            quat_normalize(&o->rotation);
            mtx_a_from_quat(&o->rotation);
            mtx_a_to_mtx(&o->world);
        } else {
            mtx_copy(&o->parent->nodes[0].rotation_mtx, &o->world);
            mtx_a_from_mtx(&o->world);
            quat_from_mtx_a(&o->rotation);
        }
        scnplay_place(&o->world, pp, n0.scale);
        o->previous_position = pp;
        break;
    }
    case SCN_KIND_DIALOG:
        if (o->flags & SCN_OBJ_APPEARED) scnplay_dialog_show(o);
        if ((o->flags & SCN_OBJ_DISAPPEARED) && o->balloon)
            dialog_balloon_close(static_cast<dialog_balloon*>(o->balloon), 0);
        break;
    case SCN_KIND_CAMERA_EYE: scnplay_state.eye = n0.position; break;
    case SCN_KIND_CAMERA_TARGET: scnplay_state.look = n0.position; break;
    case SCN_KIND_CAMERA_LENS:
        // The lens object's rotation x carries the field of view and z the roll, both in radians.
        scnplay_state.fov = u16(scn_angle16(n0.rotation.x));
        scnplay_state.roll = scn_angle16(n0.rotation.z);
        break;
    case SCN_KIND_LOOK:
        if ((o->flags & SCN_OBJ_VISIBLE) && o->parent && o->parent->character)
            ape_head_look_at(o->parent->character, &n0.position);
        break;
    case SCN_KIND_ACCESSORY: {
        static constexpr u32 bits[6] = {0, 0x2, 0x4, 0x10, 0x10, 0x8};
        // Params 3 and 4 share bit 0x10, and 5 gives 0x8. A param of 0 or one past the table gives
        // 0, which leaves the character's props unchanged.
        const u32 bit = o->param < 6 ? bits[o->param] : 0;
        ape* a = o->parent ? o->parent->character : nullptr;
        if (a && (o->flags & SCN_OBJ_APPEARED)) a->props[0] |= bit;
        if (a && (o->flags & SCN_OBJ_DISAPPEARED)) a->props[0] &= ~bit;
        mtx_copy(&n0.rotation_mtx, &o->world);
        scnplay_place(&o->world, n0.position, n0.scale);
        break;
    }
    default: break;
    }
}

// Whether every dialog line still open, a caption or a speaker's balloon,
// has shown its whole text and left it up to be read.
bool scnplay_words_read() {
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        const scnplay_object& o = scnplay_state.objects[i];
        // A dialog that has not been shown has no balloon and doesn't hold the scene back.
        if (o.kind == SCN_KIND_DIALOG && o.balloon &&
            !dialog_balloon_read(static_cast<const dialog_balloon*>(o.balloon)))
            return false;
    }
    return true;
}

void scnplay_main() {
    if (!scnplay_state.scene) return;
    // A scene waits for the words still being typed on the tick before its
    // way out (the fade its player starts that many ticks before its end;
    // without one, its last tick): it fades and ends with every line whole
    // and read.
    const s32 hold_at = std::max(s32(scnplay_state.length) - 1 - s32(scnplay_state.exit_ticks), 0);
    // The wait is capped by the total held ticks, so text that never counts as read can't stall
    // the scene forever.
    const bool wait = scnplay_state.tick == hold_at &&
                      scnplay_state.held < SCNPLAY_WORDS_WAIT_LIMIT * u32(tick_rate) &&
                      !scnplay_words_read();
    // The first call doesn't advance, so the starting tick itself is evaluated and shown.
    if (scnplay_state.started) {
        if (wait) ++scnplay_state.held;
        else ++scnplay_state.tick;
    }
    // The tick equal to the length still plays; the scene is freed on the one after it.
    if (scnplay_state.tick > scnplay_state.length) {
        scnplay_objects_free();
        return;
    }
    for (s32 i = 0; i < scnplay_state.object_count; ++i) scnplay_object_update(&scnplay_state.objects[i]);
    // Published after all the updates, so the eye, target and lens come from the same tick.
    scnplay_camera_publish();
    // Kept after the scene ends, when scnplay_state.scene goes back to 0.
    scnplay_scene_mark = scnplay_state.scene;
    scnplay_state.started = 1;
}

void scnplay_object_draw(scnplay_object* o) {
    // A dialog once seen goes on being updated while hidden, so its balloon can finish closing.
    if (!(o->flags & SCN_OBJ_VISIBLE) && !(o->kind == SCN_KIND_DIALOG && (o->flags & SCN_OBJ_SEEN)))
        return;
    if (o->kind == SCN_KIND_DIALOG) {
        if (o->balloon) dialog_balloon_update(static_cast<dialog_balloon*>(o->balloon));
        return;
    }
    if (o->kind != SCN_KIND_CHARACTER || !o->character || !o->nodes[0].flags) return;
    ape* a = o->character;
    const scn_node_state& n0 = o->nodes[0];
    // Characters with the same name share one ape, so each object's placement is written just
    // before its own draw.
    a->position = n0.position;
    if (a->kind >= 0 && a->kind <= 3) a->position.y -= 0.012f * n0.scale.y;
    a->scale = n0.scale.x;
    mtx_a_from_mtx(&n0.rotation_mtx);
    quat_from_mtx_a(&a->facing);
    ape_draw(a);
}

// Bit n of the mask selects kind n, so 0x8 draws kind 3. The check against 32 keeps the shift
// within the width of the mask.
void scnplay_draw(s32 kind_mask) {
    if (!scnplay_state.scene) return;
    for (s32 i = 0; i < scnplay_state.object_count; ++i) {
        scnplay_object* o = &scnplay_state.objects[i];
        if (o->kind < 32 && (u32(kind_mask) & (1u << o->kind))) scnplay_object_draw(o);
    }
}

// Memory goes back to the current heap, so the heap that was current when the scene was built must
// be current again. With no objects it still clears the scene number and resets the effects, so
// repeated calls are fine.
void scnplay_objects_free() {
    ape_cutscene_flag = 0;
    if (scnplay_state.objects) {
        for (s32 i = 0; i < scnplay_state.object_count; ++i) {
            scnplay_object* o = &scnplay_state.objects[i];
            if (o->nodes) OSFreeToHeap(OSGetCurrentHeap(), o->nodes);
            if (o->owned) OSFreeToHeap(OSGetCurrentHeap(), o->owned);
            if (auto* b = static_cast<dialog_balloon*>(o->balloon)) {
                // The sprite goes first: its callbacks read the balloon.
                dialog_balloon_close(b, 1);
                dialog_balloon_free(b);
                OSFreeToHeap(OSGetCurrentHeap(), b);
            }
            o->balloon = nullptr;
            o->nodes = nullptr;
            o->owned = nullptr;
            o->character = nullptr;
        }
        OSFreeToHeap(OSGetCurrentHeap(), scnplay_state.objects);
    }
    scnplay_state.objects = nullptr;
    scnplay_state.object_count = 0;
    scnplay_state.scene = 0;
    scnplay_fx_free_all();
    scnplay_effect_kinds_reset();
}

void scnplay_sound_end() {
    scnplay_sound_finished = 1;
    bgm_ctrl(30, BGM_CTRL_FADE_OUT);
    sound_group_pop_temp();
}

// Scene objects must be freed before this, as their names and key arrays point into the scene
// data. Clearing the table pointer keeps scnplay_category_load from freeing it a second time.
void scnplay_free() {
    scnplay_file_free();
    scnplay_fx_free_all();
    scnplay_effect_kinds_reset();
    scnplay_sound_end();
    OSReport("dialog_tbl Free !!   : 0x%08x\n", addr32(scnplay_dialog_table));
    dialog_tbl_free(scnplay_dialog_table);
    scnplay_dialog_table = nullptr;
}

// Frees nothing and loses the object pointer, so call scnplay_objects_free first. Stage and kind
// end up 0 here, not the -1 that scnplay_state_reset gives.
void scnplay_clear() {
    std::memset(static_cast<void*>(&scnplay_state), 0, sizeof scnplay_state);
}

void Scene_Info_Dump(s32 scene) {
    OSReport("================== Scene_Info_Dump( %d ) =====================\n", scene);
    const scn_entry* e = scnplay_entry(scene);
    if (!e) return;
    OSReport("STAGE:%d\n", s32(e->stage));
    for (u32 i = 0; i < e->object_count; ++i) {
        const scn_object& r = e->objects[i];
        if (r.kind != SCN_KIND_CHARACTER) continue;
        bool cast = false;
        // The same whole-name match as in scnplay_object_setup, so a name reported as an error is
        // one that would get the category's first cast kind.
        for (const char* p : scnplay_cast_prefix_table) cast = cast || std::strcmp(p, r.name) == 0;
        if (cast) OSReport("CHARA:%s LOD:%d Motion:%s\n", r.name.get(), r.param, r.name.get());
        else OSReport("CHARA NUM Error : %s\n", r.name.get());
    }
}
