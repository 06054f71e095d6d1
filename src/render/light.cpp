/*
 * Keeps a table of lights, sorts them into groups and turns the group in use into hardware light
 * objects. light_reset fills the slots for a stage; light_update then works out directions,
 * rebuilds the groups from the used slots and loads the default group, after which drawing code
 * loads, sets, pushes or pops groups. A load transforms lights by matrix A, so A must hold the
 * wanted space first. last_key remembers the key of the group last loaded or set, and the group
 * flags decide whether a repeat of that key still does the work.
 */
#include "render/light.h"

#include "core/math/math_mtx.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "render/model_color.h"
#include "render/model_disp.h"
#include "render/nl_state.h"

#include <cstring>

// Zero is a valid slot and a valid group, so empty entries need -1 from the start.
light_state lights = [] {
    light_state s{};
    for (light_group& g : s.groups)
        for (s16& id : g.slot_ids)
            id = -1;
    s.current_group = -1;
    s.last_key = -1;
    for (s32& e : s.stack)
        e = -1;
    s.global_factor = 1.0f;
    return s;
}();

light_hooks light_hooks_installed;

namespace {

enum find_mode { FIND_ONLY, FIND_OR_ALLOCATE };

// Without a hook the answer is -1, which matches no row of the background defaults because -1 is
// their end mark.
s32 bg_type_now() {
    return light_hooks_installed.bg_type ? light_hooks_installed.bg_type() : -1;
}

// LIGHT_INFINITE is 0 and so even as well, and has to be ruled out separately: 4 is a spot, 5 and
// 0 are not.
bool is_spot(u8 type) {
    return type != LIGHT_INFINITE && (type & 1) == 0;
}

s32 light_find_slot(find_mode mode, s32 kind, s32 id) {
    for (s32 i = 0; i < lights.slot_count; ++i) {
        const light_slot& s = lights.slots[i];
        if (s.kind == kind && s.id == id) return i;
    }
    if (mode == FIND_ONLY) return -1;
    // No slot has this (kind, id), so the lowest unused one is taken; gaps are filled before the
    // table grows. A full table gives -1.
    for (s32 i = 0; i < LIGHT_SLOT_COUNT; ++i)
        if (!lights.slots[i].used) return i;
    return -1;
}

void slot_clear(light_slot* s) {
    *s = {};
    s->type = LIGHT_POINT;
    s->spot_func = 3;
    s->ref_distance = 2.0f;
    s->intensity = 1.0f;
    s->spot_angle = 45.0f;
}

// Direction of the angles: (0, 0, -1) turned about x by angle x, then about
// y by angle y.
void angles_direction(s16 ax, s16 ay, f32 out[3]) {
    // This overwrites matrix A without saving it. light_update therefore prepares all slots before
    // it copies matrix B into A.
    mtx_a_from_rot_y(ay);
    mtx_a_rotate_x(ax);
    vec3 v;
    mtx_a_tf_vec_xyz(&v, 0.0f, 0.0f, -1.0f);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Directions are worked out afresh from the angles, so the scaling below does not build up over
// repeated calls. Pillar spots are left out because their table rows give a direction directly;
// pillar 2 has zero angles and would otherwise end up at (0, 0, -1).
void light_prepare(light_slot* s) {
    if (s->type == LIGHT_INFINITE) {
        angles_direction(s->angle_x, s->angle_y, s->dir);
        // An infinite light is sent as a position, so its direction is stretched to put it very
        // far away.
        for (f32& c : s->dir)
            c *= 10000.0f;
    } else if (is_spot(s->type) && s->kind != LIGHT_BG_PILLAR) {
        angles_direction(s->angle_x, s->angle_y, s->dir);
    }
}

// Entry i of the group becomes hardware light bit i, whatever the slot's own index is. The
// finished object is also kept in the group so that light_group_set can send it again without a
// rebuild.
void build_light_obj(s32 group_id, light_group* g, s32 i, const light_slot& s) {
    gx_light_obj obj{};
    // The fraction is dropped, so 0.5 gives 127. Colours must stay within 0 to 1 to fit the byte.
    for (s32 c = 0; c < 3; ++c)
        obj.colour[c] = u8(s.colour[c] * 255.0f);
    obj.colour[3] = 255;
    vec3 pos{s.pos[0], s.pos[1], s.pos[2]};
    // Raises minimap lights as the global factor shrinks: a factor of 1 adds nothing, 0.5 adds
    // 2.05. The factor must not be zero here.
    if (group_id == LIGHT_GROUP_DEF_MINIMAP) pos.y += 2.05f * (1.0f / lights.global_factor - 1.0f);
    vec3 out;
    if (s.type == LIGHT_INFINITE) {
        vec3 d{s.dir[0], s.dir[1], s.dir[2]};
        mtx_a_tf_point(&d, &out);
    } else {
        mtx_a_tf_point(&pos, &out);
    }
    obj.pos[0] = out.x;
    obj.pos[1] = out.y;
    obj.pos[2] = out.z;
    // Only spots need a cone direction; for other types obj.dir keeps the zeros it was initialised
    // with.
    if (is_spot(s.type)) {
        vec3 d{s.dir[0], s.dir[1], s.dir[2]}, r;
        mtx_a_tf_vec(&d, &r);
        obj.dir[0] = r.x;
        obj.dir[1] = r.y;
        obj.dir[2] = r.z;
    }
    GXLoadLightObjImm(&obj, 1u << i);
    g->objs[i] = obj;
}

void send_ambient(const f32 a[3]) {
    nl_set_ambient(a[0], a[1], a[2]);
    model_disp_set_vec3(a[0], a[1], a[2]);
}

// The group's first entry decides. If it is an infinite light, its transformed far position serves
// as the direction; otherwise the commend yaw is used while its hook reports one. If neither
// applies, nothing is sent and the model display is not given a new direction.
void light_direction(const light_group& g) {
    s16 id = g.slot_ids[0];
    if (id >= 0 && id < LIGHT_SLOT_COUNT && lights.slots[id].used &&
        lights.slots[id].type == LIGHT_INFINITE) {
        vec3 d{g.objs[0].pos[0], g.objs[0].pos[1], g.objs[0].pos[2]};
        model_disp_set_light_dir(&d);
        return;
    }
    s16 yaw;
    if (light_hooks_installed.commend_yaw && light_hooks_installed.commend_yaw(&yaw)) {
        vec3 d;
        // Matrix A is borrowed for the turn and must come back unchanged, since the caller may
        // still be drawing with it.
        mtx_a_push();
        mtx_a_from_rot_y(yaw);
        mtx_a_tf_vec_xyz(&d, 0.0f, 1.0f, -0.5f);
        mtx_a_pop();
        model_disp_set_light_dir(&d);
    }
}

bool group_valid(s32 group) {
    return group >= 0 && group < LIGHT_GROUP_COUNT;
}

// The first eight used slots of the given kinds.
void take_slots(light_group* g, u32 kind_mask) {
    s32 n = 0;
    for (s32 i = 0; i < LIGHT_SLOT_COUNT && n < LIGHT_GROUP_SLOTS; ++i) {
        const light_slot& s = lights.slots[i];
        // A negative kind is rejected before it can be used as a shift count. Ids are packed from
        // entry 0 in slot order, and matches beyond the eighth are dropped.
        if (s.used && s.kind >= 0 && (kind_mask & (1u << s.kind))) g->slot_ids[n++] = s16(i);
    }
}

void light_groups_build() {
    for (light_group& g : lights.groups) {
        for (s16& id : g.slot_ids)
            id = -1;
        // Every group starts again from the global ambient, so a value from
        // light_group_set_ambient lasts until the next rebuild.
        std::memcpy(g.ambient, lights.global_ambient, sizeof g.ambient);
    }
    constexpr u32 bit = 1;
    take_slots(&lights.groups[LIGHT_GROUP_DEFAULT],
               bit << LIGHT_STAGE | bit << LIGHT_TEST | bit << LIGHT_AUTO);
    // This group takes slot 0 whatever its kind; after light_reset that is the stage's main light,
    // if it has one.
    if (lights.slots[0].used) lights.groups[LIGHT_GROUP_SINGLE].slot_ids[0] = 0;
    take_slots(&lights.groups[LIGHT_GROUP_BG],
               bit << LIGHT_BG | bit << LIGHT_TEST | bit << LIGHT_AUTO);
    take_slots(&lights.groups[LIGHT_GROUP_SEL], bit << LIGHT_SEL);
    // These groups copy the one named by their key: 3, 4 and 5 copy 0; 2, 9 and 10 copy 1; 7
    // copies 6. The sources must already be filled.
    for (s32 id : {2, 3, 4, 5, 7, 9, 10})
        lights.groups[id] = lights.groups[light_group_table[id].key];
    if (!lights.group_lists) return;
    // List 0 belongs to group 12, so group 11 stays empty here. A pair with no matching slot
    // stores -1, leaving a hole that loading skips.
    for (s32 gid = 12; gid < LIGHT_GROUP_COUNT; ++gid) {
        const light_pair* list = lights.group_lists[gid - 12];
        if (!list) break;
        light_group& g = lights.groups[gid];
        for (s32 i = 0; i < LIGHT_GROUP_SLOTS && list[i].kind != -1; ++i)
            g.slot_ids[i] = s16(light_find_slot(FIND_ONLY, list[i].kind, list[i].id));
    }
}

s32 add_definition(const light_slot* def) {
    s32 slot = light_find_slot(FIND_OR_ALLOCATE, def->kind, def->id);
    if (slot < 0) return 0;
    light_slot& s = lights.slots[slot];
    s = *def;
    s.used = 1;
    // Zero counts as "not given"; the main light built in light_stage_setup relies on this.
    if (s.intensity == 0.0f) s.intensity = 1.0f;
    // Never shrinks: a replaced lower slot must not hide the slots above it
    // from the next search (which would then add a second slot for them).
    if (slot + 1 > lights.slot_count) lights.slot_count = slot + 1;
    return 1;
}

void stack_reset() {
    lights.stack_depth = 0;
    for (s32& e : lights.stack)
        e = -1;
}

} // namespace

// Loads black into all eight hardware lights so that none adds light before a group is loaded. The
// slots are not touched.
void light_init() {
    gx_light_obj black{};
    black.dir[2] = -1.0f;
    black.pos[2] = -1.0f;
    for (u32 i = 0; i < 8; ++i)
        GXLoadLightObjImm(&black, 1u << i);
    lights.current_group = -1;
    lights.last_key = -1;
    stack_reset();
}

void light_reset(s32 stage) {
    for (light_slot& s : lights.slots)
        slot_clear(&s);
    lights.slot_count = 0;
    // Runs first on an empty table so that the main light lands in slot 0, where the single-light
    // group looks for it.
    light_stage_setup(stage);
    for (const light_slot* row = light_stage_defaults; reinterpret_cast<const u8*>(row)[0] != 255;
         ++row) {
        if (row->stage_id == stage) add_definition(row);
    }
    s32 bg = bg_type_now();
    for (const light_bgtype_default* row = light_bgtype_defaults; row->bg_type != -1; ++row) {
        if (row->bg_type == bg) add_definition(&row->slot);
    }
}

// Picks parameters in rising order of priority: row 0, then the background's row if the stage is
// not 0, then a row for the stage itself. Adjustments are made on the copies in lights, leaving
// the tables as they are.
void light_stage_setup(s32 stage) {
    s32 bg = bg_type_now();
    const light_params* p = &light_bg_params[0];
    if (bg >= 0 && bg < LIGHT_BG_TYPES && stage != 0) p = &light_bg_params[bg];
    for (s32 i = 0; i < light_stage_param_count; ++i) {
        if (light_stage_params[i].stage_id == stage) p = &light_stage_params[i].params;
    }
    std::memcpy(lights.global_ambient, p->ambient, sizeof lights.global_ambient);
    std::memcpy(lights.model_colour, p->model_colour, sizeof lights.model_colour);
    std::memcpy(lights.main_colour, p->main_colour, sizeof lights.main_colour);
    lights.main_angle_x = p->main_angle_x;
    lights.main_angle_y = p->main_angle_y;
    lights.group_lists = p->group_lists;

    // A black main colour means the stage has no main light, so none is added.
    if (lights.main_colour[0] == 0.0f && lights.main_colour[1] == 0.0f &&
        lights.main_colour[2] == 0.0f) {
        return;
    }
    if (stage != 0) {
        // Unsigned subtraction makes this true for SMD_GAME_CONTINUE_INIT and the value after it;
        // smaller values wrap round to huge ones.
        if (u32(sub_mode) - SMD_GAME_CONTINUE_INIT <= 1) {
            lights.main_angle_x = 0;
            lights.main_angle_y = 16384;
        }
        if (bg == 3 && mode.players_in_play >= 2) {
            lights.global_ambient[0] = 0.4f;
            lights.global_ambient[1] = 0.6f;
            lights.global_ambient[2] = 0.9f;
        }
        // The cast wraps the result into 16 bits: 24576 becomes 4096, and the 16384 set above
        // would become 61440.
        if (bg == 16 && mode.course == 0) lights.main_angle_y = u16(lights.main_angle_y - 20480);
    }
    // The fixed pair (LIGHT_STAGE, 0) means a repeated setup replaces this light instead of adding
    // another.
    light_slot main{};
    main.kind = LIGHT_STAGE;
    main.id = 0;
    main.type = LIGHT_INFINITE;
    std::memcpy(main.colour, lights.main_colour, sizeof main.colour);
    main.angle_x = s16(lights.main_angle_x);
    main.angle_y = s16(lights.main_angle_y);
    add_definition(&main);
}

void light_stage_setup_grey(s32 stage) {
    light_stage_setup(stage);
    // Has to follow the setup, which copies the table's model colour over these values.
    // light_update passes on elements 1 to 3.
    lights.model_colour[0] = 0.0f;
    lights.model_colour[1] = lights.model_colour[2] = lights.model_colour[3] = 0.7f;
}

void light_update() {
    model_color_set(lights.model_colour[1], lights.model_colour[2], lights.model_colour[3]);
    model_color_apply();
    // Recounted from the used slots, so this is where the count can shrink after a slot has been
    // freed.
    lights.slot_count = 0;
    for (s32 i = 0; i < LIGHT_SLOT_COUNT; ++i) {
        if (!lights.slots[i].used) continue;
        light_prepare(&lights.slots[i]);
        lights.slot_count = i + 1;
    }
    stack_reset();
    lights.current_group = -1;
    // No group has the key -1, so the next load sends everything.
    lights.last_key = -1;
    lights.global_factor = 1.0f;
    light_groups_build();
    mtx_a_from_mtx_b();
    light_group_load(LIGHT_GROUP_DEFAULT);
}

void light_frame_reset() {
    lights.current_group = -1;
    lights.last_key = -1;
    mtx_a_from_mtx_b();
    light_group_load(LIGHT_GROUP_DEFAULT);
}

void light_group_load(s32 group) {
    if (!group_valid(group)) return;
    light_group& g = lights.groups[group];
    const light_group_attr& attr = light_group_table[group];
    lights.current_group = group;
    // Kept so that PopLightGroup can rebuild the group in the same space later.
    mtx_a_to_mtx(&g.matrix);
    bool key_differs = attr.key != lights.last_key;
    if (key_differs || (attr.flags & LIGHT_GROUP_REBUILD)) {
        g.enable_mask = 0;
        for (s32 i = 0; i < LIGHT_GROUP_SLOTS; ++i) {
            s16 id = g.slot_ids[i];
            if (id < 0 || id >= LIGHT_SLOT_COUNT || !lights.slots[id].used) continue;
            build_light_obj(group, &g, i, lights.slots[id]);
            g.enable_mask |= 1u << i;
        }
    }
    if (key_differs || (attr.flags & LIGHT_GROUP_RESEND_AMBIENT)) send_ambient(g.ambient);
    light_direction(g);
    lights.last_key = attr.key;
}

// Sends the objects built by the last load without transforming them again, and leaves the ambient
// alone. Unlike a load, it records an invalid group such as -1 as current.
void light_group_set(s32 group) {
    lights.current_group = group;
    if (!group_valid(group)) return;
    const light_group& g = lights.groups[group];
    const light_group_attr& attr = light_group_table[group];
    if (attr.key != lights.last_key || (attr.flags & LIGHT_GROUP_REBUILD)) {
        for (s32 i = 0; i < LIGHT_GROUP_SLOTS; ++i)
            if (g.enable_mask & (1u << i)) GXLoadLightObjImm(&g.objs[i], 1u << i);
    }
    light_direction(g);
    lights.last_key = attr.key;
}

s32 light_group_current() {
    return lights.current_group;
}

void PushLightGroup() {
    if (lights.stack_depth >= LIGHT_STACK_DEPTH) {
        OSReport("LIGHT ERROR!!! PushLightGroup() stack over.\n");
        return;
    }
    // Only the group number is stacked. The pop takes the matrix from the group's record, so a
    // load of that group in between changes what is restored.
    lights.stack[lights.stack_depth++] = lights.current_group;
}

void PopLightGroup() {
    if (lights.stack_depth <= 0) return;
    s32 group = lights.stack[--lights.stack_depth];
    if (!group_valid(group)) {
        lights.current_group = group;
        return;
    }
    // The reload needs the group's saved matrix in A; the caller's own is put back afterwards.
    mtx_a_push();
    mtx_a_from_mtx(&lights.groups[group].matrix);
    light_group_load(group);
    mtx_a_pop();
}

s32 light_add(const light_slot* def) {
    return add_definition(def);
}

// The pointer leads into the live table. A changed angle takes effect once light_update has
// prepared the slot again.
light_slot* light_find(s32 kind, s32 id) {
    s32 i = light_find_slot(FIND_ONLY, kind, id);
    return i < 0 ? nullptr : &lights.slots[i];
}

void light_set_ambient(f32 r, f32 g, f32 b) {
    lights.global_ambient[0] = r;
    lights.global_ambient[1] = g;
    lights.global_ambient[2] = b;
}

void light_group_set_ambient(s32 group, f32 r, f32 g, f32 b) {
    if (!group_valid(group)) return;
    f32* a = lights.groups[group].ambient;
    a[0] = r;
    a[1] = g;
    a[2] = b;
}

// With no valid current group the output is left unwritten, so callers should fill it beforehand.
void light_group_get_ambient(f32 out[3]) {
    if (!group_valid(lights.current_group)) return;
    std::memcpy(out, lights.groups[lights.current_group].ambient, 3 * sizeof(f32));
}

void light_group_apply_ambient() {
    if (!group_valid(lights.current_group)) return;
    send_ambient(lights.groups[lights.current_group].ambient);
}

// Bypasses the groups: nothing is stored, and the next load that sends an ambient replaces it.
void light_apply_ambient_rgb(f32 r, f32 g, f32 b) {
    const f32 a[3] = {r, g, b};
    send_ambient(a);
}

void light_set_global_factor(f32 factor) {
    lights.global_factor = factor;
}
