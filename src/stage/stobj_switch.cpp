// Switches: a button that a ball presses to set the play state of the
// collision groups with its animation id. It springs up, sinks while its
// groups are in its play state and rises again when they leave it.
#include "render/qeload_format.h"
#include "stage/coli_shapes.h"
#include "stage/stage_coli_impl.h"
#include "stage/stage_event.h"
#include "stage/stcoli_format.h"
#include "stage/stobj_types.h"

#include <cmath>

using namespace coli_detail;

namespace {

// The high byte of state holds these flags and the low byte holds the step, so a collision can set
// a flag without disturbing the step.
constexpr s16 SWITCH_APPLIED = 0x100; // the play state was set this press
constexpr s16 SWITCH_PRESSED = 0x200; // a ball pushed it down this tick
constexpr f32 SWITCH_TRAVEL = 0.1f;

const stage_switch* entry_of(const stobj* obj) {
    return static_cast<const stage_switch*>(obj->source);
}

// The offset lies along the switch's own axes, so it is rotated before it is added to home. A
// tilted switch therefore sinks along its own y.
void place_on_offset(stobj* obj) {
    mtx m;
    frame_zyx(m, vec3{0, 0, 0}, obj->rot);
    obj->position = vec3_add(obj->home, from_local_dir(m, obj->offset));
}

} // namespace

void stobj_switch_init(stobj* obj) {
    const stage_switch* e = entry_of(obj);
    // The remainder keeps the model index within 0 to 4: a play state of 7 shows model 2. The main
    // method works with the full value.
    u32 play = e ? e->play_state % 5u : 0u;
    gcmf_model* m = stobj_button_models[play];
    obj->state = 0;
    obj->flags |= STOBJ_FLAG_COLLIDE | STOBJ_FLAG_LOOK;
    // The press sound is held back until this has counted down, so a switch that goes down in its
    // first ticks stays silent.
    obj->timer = 60;
    obj->model = m;
    obj->radius = (m ? m->radius : 0.5f) * obj->scale.x;
    obj->centre_offset = m ? vec3{m->centre[0], m->centre[1], m->centre[2]} : vec3{0, 0, 0};
    obj->position = obj->home;
    obj->draw_scale = obj->scale;
    obj->offset = {0, 0, 0};
    obj->offset_speed = {0, 0, 0};
    obj->look_point = {0, 0.3f, 0};
    obj->look_strength = 1.0f;
}

// Steps run 0 (reset), 1 (up), 2 (apply, one tick), 3 (down), then 0 again once the groups leave
// the play state.
void stobj_switch_main(stobj* obj) {
    const stage_switch* e = entry_of(obj);
    s32 anim = e ? e->anim_id : -1;
    u32 play = e ? e->play_state : 0u;
    if (obj->timer > 0) obj->timer--;
    s16 state = s16(obj->state & 0xFF);
    s16 bits = s16(obj->state & 0xFF00);
    // The reset carries on into step 1 in the same tick. Clearing both flags is what lets the next
    // press apply the play state again.
    if (state == 0) {
        state = 1;
        bits = s16(bits & ~(SWITCH_APPLIED | SWITCH_PRESSED));
        obj->look_strength = 1.0f;
    }
    f32& y = obj->offset.y;
    f32& v = obj->offset_speed.y;
    switch (state) {
    case 1:
        // A damped spring towards 0. A hit that leaves v = -0.05 at y = 0 gives v = y = -0.0475,
        // which is past the -0.025 needed below to count as a press.
        v = (v + 0.1f * -y) * 0.95f;
        y += v;
        if (y < -SWITCH_TRAVEL) {
            y = -SWITCH_TRAVEL;
            if (v < 0.0f) v *= -0.8f;
        } else if (y > SWITCH_TRAVEL) {
            y = SWITCH_TRAVEL;
            if (v > 0.0f) v *= -0.8f;
        }
        // The switch also goes down without a ball when its groups are already in its play state.
        if (stage_group_find(anim, play) || ((bits & SWITCH_PRESSED) && y < -0.025f)) state = 2;
        break;
    case 2:
        state = 3;
        obj->look_strength = 0.01f;
        if (!(bits & SWITCH_APPLIED)) {
            bits = s16(bits | SWITCH_APPLIED);
            stage_group_set_state(anim, play);
            if (obj->timer < 1) stobj_sound_request |= 1;
        }
        break;
    case 3:
        if (!stage_group_find(anim, play)) {
            state = 0;
            break;
        }
        // The spring now rests at -0.1, the lower stop, so the button stays down until the groups
        // change.
        v = (v + 0.1f * (-SWITCH_TRAVEL - y)) * 0.9f;
        y += v;
        if (y < -SWITCH_TRAVEL) {
            y = -SWITCH_TRAVEL;
            if (v < 0.0f) v *= -0.8f;
        } else if (y > 0.0f) {
            y = 0.0f;
            if (v > 0.0f) v *= -0.8f;
        }
        break;
    default:
        break;
    }
    obj->state = s16(bits | state);
    place_on_offset(obj);
}

void stobj_switch_collide(stobj* obj, ball_contact* rec) {
    f32 h = 0.3f * obj->scale.y;
    // The cylinder's radius comes from the bounding sphere: radius 0.5 and h = 0.3 give sqrt(0.25
    // - 0.09) = 0.4. A negative difference is taken as 0 before the root.
    f32 r2 = obj->radius * obj->radius - h * h;
    stage_cylinder cyl{};
    put(cyl.centre, obj->centre);
    cyl.radius = std::sqrt(r2 > 0.0f ? r2 : 0.0f);
    cyl.height = h;
    cyl.rot[0] = obj->rot[0];
    cyl.rot[1] = obj->rot[1];
    cyl.rot[2] = obj->rot[2];
    // The test runs on a copy, so the ball's own record changes only if this hit proves harder
    // than the one it already holds.
    ball_contact copy = *rec;
    copy.impact_speed = 0.0f;
    coli_ball_cylinder(&copy, &cyl);
    if (!(copy.impact_speed < 0.0f)) return;
    mtx m;
    frame_zyx(m, vec3{0, 0, 0}, obj->rot);
    vec3 n = from_local_dir(m, copy.contact_normal);
    obj->offset_speed.y = 0.5f * copy.impact_speed * n.y;
    obj->state = s16(obj->state | SWITCH_PRESSED);
    if (std::fabs(copy.impact_speed) > std::fabs(rec->impact_speed)) *rec = copy;
}
