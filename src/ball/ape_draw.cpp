// Drawing an ape: its part models from the kind's model set, skinned to the
// body, face, hand and tail poses or hung rigidly on a body joint, with ears
// that turn and twitch, eyes that blink or smile, and props shown by the
// game's prop words. Translucent apes go through the depth-sorted list.
#include "ball/ape.h"

#include "ball/ape_parts.h"
#include "core/debug/debug_mode.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "core/util/util_report.h"
#include "render/common_sets.h"
#include "render/draw_sync.h"
#include "render/gs_texture.h"
#include "render/light.h"
#include "render/line3d.h"
#include "render/model_helpers.h"
#include "render/model_disp.h"
#include "render/ordering_table.h"
#include "render/qedisp.h"
#include "render/qeload.h"
#include "render/world_draw.h"
#include "world/ball_record.h"
#include "world/view_frustum.h"

#include <cstdio>
#include <cstring>

// Turns an ape's poses and state into draw calls. ape_parts_bind looks up the part, eye, face and
// hand models by name, and the draw later reads them by the same indices. Each frame ape_draw
// rejects hidden apes, then either calls ape_draw_model at once or queues a record that calls it
// when the sorted list is drawn. ape_draw_model starts every part from one root matrix, skins it
// or hangs it on a joint, and swaps in the eye, face or hand model that fits the ape's state.
// Models are shared by a kind, so a replaced body texture is reset after the parts are drawn.
u32 ape_draw_layer = APE_DRAW_LAYER_BIT;

namespace {

// Angle units per degree, 65536 to a full turn: 90 degrees becomes 16384.
constexpr f32 DEG = 182.04445f;
// Set while the world draw draws the pass cut by the stage's clip planes.
constexpr u32 APE_CLIP_PLANE_PASS = 0x4;

s16 angle_of(f32 degrees) {
    // Going through s32 lets large angles wrap instead of overflowing the float conversion: 270
    // degrees is 49152, which as s16 is -16384, the same direction.
    return s16(s32(degrees * DEG));
}

// The skinning matrices of a part, one per entry of its list. The model
// display keeps 32-bit addresses, so they live in console memory: the
// ordering table's pool, which lasts until the view is flushed.
mtx* skin_slots(const s8* list) {
    // The list ends at -1, so {3, 5, -1} needs two matrices. An empty list or a full pool gives
    // null, and the caller then draws the part at rest.
    u32 n = 0;
    while (list[n] != -1 && n < 255)
        ++n;
    if (!n) return nullptr;
    auto* r = ot_alloc(n * u32(sizeof(mtx)));
    if (!r) return nullptr;
    auto* m = reinterpret_cast<mtx*>(r);
    for (u32 i = 0; i < n; ++i)
        mtx_identity(&m[i]);
    return m;
}

// One queued ape. head has to stay the first member, because the list hands back an ot_request
// pointer that is cast to this type. who is a plain pointer, so the ape must live until the list
// has been drawn.
struct deferred_draw {
    ot_request head;
    ape* who;
    s32 light_group;
    f32 alpha;
};

// Runs when the sorted list is drawn, by which time another light group may be current. The group
// noted at queueing is used for this ape, then the former one is put back for the entries after
// it.
void ape_draw_deferred(ot_request* r) {
    auto* d = reinterpret_cast<deferred_draw*>(r);
    s32 previous = light_group_current();
    if (d->light_group >= 0) light_group_set(d->light_group);
    ape_draw_model(d->who, d->alpha);
    if (previous >= 0) light_group_set(previous);
}

// Joint numbers in a part's skin list count in the part's own pose, so the list must be paired
// with the right one; a kind without a pose of its own uses the body's.
const pose* source_pose(const ape* a, u8 part) {
    switch (part) {
    case APE_PART_HAND_R:
        return a->hand_r;
    case APE_PART_HAND_L:
        return a->hand_l;
    case APE_PART_FACE:
        return a->face;
    case APE_PART_TAIL:
        return a->tail;
    default:
        return a->body;
    }
}

bool is_face_or_hand(u8 part) {
    return part == APE_PART_FACE || part == APE_PART_HAND_L || part == APE_PART_HAND_R;
}

} // namespace

gcmf_model* ape_low_hand(const ape* a, bool left) {
    u16 clip = left ? a->hand_l_clip : a->hand_r_clip;
    u16 flags = left ? a->hand_l_flags : a->hand_r_flags;
    f32 mix = left ? a->hand_l_mix : a->hand_r_mix;
    gcmf_model* fist = a->hand_models[left ? 0 : 2];
    gcmf_model* open = a->hand_models[left ? 1 : 3];
    gcmf_model* m;
    // With flag 2 set the mix is ignored: the open hand shows only for the open-hand clip,
    // otherwise the fist. Without it the mix decides, 0.5 still giving the fist and 0.6 the open
    // hand. The result is null if the model set lacks that hand.
    if (clip == a->open_hand_clip && (flags & 2)) {
        m = open;
    } else {
        m = mix <= 0.5f || (flags & 2) ? fist : open;
    }
    return m;
}

s16 ape_twitch_turn(s32 t) {
    if (t <= 0) return 0;
    // Rises over the first 8 steps and falls over the next 8: t = 4 gives 910, 8 gives 1820 (about
    // ten degrees), 12 gives 910 and 16 gives 0. Beyond 16 the turn goes negative.
    f32 k = t >= 8 ? 1.0f - f32(t - 8) / 8.0f : f32(t) / 8.0f;
    return s16(s32(1820.0f * k));
}

// For most kinds a nonzero eye_state takes precedence over the blink. Kind 0 knows only the blink,
// and kind 13 only the shared cycle, so all apes of kind 13 show the same step. The chosen table
// entry may itself be null, which the caller must test.
gcmf_model* ape_eye_pick(const ape* a, gcmf_model* model) {
    s32 b = a->blink;
    if (a->kind == 0) {
        return b > 0 && b < s32(APE_EYE_MODELS) ? a->eye_models[b] : model;
    }
    if (a->kind == 13) {
        const ape_eye_cycle_state& c = ape_eye_cycle;
        if (c.list && c.counter >= 0 && c.counter < c.length) {
            u8 i = c.list[c.counter];
            return i < APE_EYE_MODELS ? a->kind_eye_models[i] : model;
        }
        return model;
    }
    if (a->eye_state != 0) {
        // The mix is a percentage spread over entries 0 to 14: 50 gives 7 and 100 gives 14. State
        // 3 goes straight to the last entry.
        s32 i = a->eye_state == 3 ? 14 : s32(14.0f * a->face_mix100 / 100.0f);
        // A mix outside 0..1 must not pick a model past the table.
        if (i < 0) i = 0;
        if (i >= s32(APE_EYE_MODELS)) i = APE_EYE_MODELS - 1;
        return a->kind_eye_models[i];
    }
    return b > 0 && b < s32(APE_EYE_MODELS) ? a->eye_models[b] : model;
}

namespace {

// The ear's own angle is in degrees and used as given; the twitch is already in angle units and
// takes the sign, so the two ears twitch in opposite directions.
void ear_turn(const ape* a, f32 angle, s32 sign) {
    mtx_a_rotate_z(angle_of(angle));
    if (a->twitch_timer > 0) mtx_a_rotate_z(s16(sign * ape_twitch_turn(a->twitch_timer)));
}

// The first body part's model, or null when the ape has no part table or that part was not found.
// The texture functions work on this model alone.
gcmf_model* body_model(const ape* a) {
    if (!a->parts) return nullptr;
    for (u32 i = 0; i < a->parts->count && i < APE_PART_MODELS; ++i)
        if (a->parts->entries[i].kind == APE_PART_BODY) return a->part_models[i];
    return nullptr;
}

void draw_number(const ape* a) {
    if (!common_gma) return;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", a->slot);
    mtx_a_from_mtx_b();
    mtx_a_translate_v(&a->position);
    mtx_a_translate(0, a->scale, 0);
    // Turned by the camera's yaw so that the digits face the viewer.
    mtx_a_rotate_y(ape_draw_camera_yaw);
    mtx_a_scale_uniform(0.5f * a->scale);
    const f32 x[2] = {-1.595f, -1.155f};
    for (s32 i = 0; i < 2; ++i) {
        // The digit models follow one another from number 88 in the common set, so slot 7, printed
        // as "07", draws models 88 and 95.
        gcmf_model* m = common_model(88 + u32(digits[i] - '0'));
        if (!m) continue;
        mtx_a_push();
        mtx_a_translate(x[i], -3.9f, 0);
        mtx_load_current();
        model_draw_culled(m);
        mtx_a_pop();
    }
}

} // namespace

// The three prop words do not read alike. Bits of word A hide a part, bits of words B and C show
// one, and kind 10 is seen only while the whole of word B is zero. With B = 6, kinds 11 and 12
// show and kind 10 does not.
bool ape_part_shown(const ape* a, const ape_part_entry* e) {
    const u32 pa = a->props[0], pb = a->props[1], pc = a->props[2];
    if ((a->flags & APE_FLAG_BODY_FACE_ONLY) && e->kind >= 2) return false;
    switch (e->kind) {
    case APE_PART_HAIR:
        return !(a->flags & APE_FLAG_HEAD_HIDDEN);
    case 10:
        return pb == 0;
    case 11:
        return (pb & 2) != 0;
    case 12:
        return (pb & 4) != 0;
    case 13:
        return (pb & 8) != 0;
    case 14:
        return !(pa & 2);
    case 15:
        return (pc & 0x20) != 0;
    case 16:
        return (pc & 0x40) != 0;
    case 17:
        return !(pa & 4);
    case 18:
        return !(pa & 8);
    case 19:
        return !(pa & 0x10);
    case 20:
        return (pc & 2) != 0;
    case 21:
        return (pc & 4) != 0;
    case 22:
        return (pc & 8) != 0;
    case 23:
        return (pc & 0x10) != 0;
    default:
        return true;
    }
}

// The first model whose name contains name; one whose name is exactly as
// long is preferred.
gcmf_model* ape_model_find(const gma_model_set* set, const char* name) {
    if (!set || !name) return nullptr;
    size_t n = std::strlen(name);
    gcmf_model* first = nullptr;
    const gma_entry* entries = set->entries.get();
    for (u32 i = 0; i < set->count; ++i) {
        gcmf_model* m = entries[i].model.get();
        const char* mn = entries[i].name.get();
        if (!m || !mn || !std::strstr(mn, name)) continue;
        // A name that contains the wanted one and has its length is equal to it, so the search can
        // stop. Without this test "EYE" could end up as "EYE00" or "EYE_SMILE", whichever came
        // first.
        if (std::strlen(mn) == n) return m;
        if (!first) first = m;
    }
    return first;
}

// Fills every model table of the ape from its model set. With a null set all entries become null
// and nothing is drawn, which is allowed; the panic below is kept for a set that is there but
// matches no part.
void ape_parts_bind(ape* a) {
    const gma_model_set* set = a->models;
    std::memset(a->part_models, 0, sizeof a->part_models);
    if (a->parts) {
        u32 found = 0;
        for (u32 i = 0; i < a->parts->count && i < APE_PART_MODELS; ++i) {
            // Entry i of part_models belongs to entry i of the part table, and the draw relies on
            // that pairing.
            a->part_models[i] = ape_model_find(set, a->parts->entries[i].name);
            if (a->part_models[i]) ++found;
        }
        // A kind may lack some parts, never all: a file without any has lost
        // its models (its count damaged), and the ape would be invisible.
        if (set && found == 0 && a->parts->count > 0) {
            const char* file = qeModelSetName(set);
            OSPanicReason("ape_draw.cpp", __LINE__,
                          "%s: none of the ape's %u parts (\"%s\" first) is in the file's %u "
                          "models",
                          file ? file : "the ape's model file", a->parts->count,
                          a->parts->entries[0].name, set->count);
        }
    }
    // Indexed by the blink value. The names climb to EYE06 at 7 and 8 and come back down, so
    // counting up or down looks the same; at 0 the draw keeps the part's own model.
    static const char* const blink[APE_EYE_MODELS] = {"EYE",   "EYE00", "EYE01", "EYE02", "EYE03",
                                                      "EYE04", "EYE05", "EYE06", "EYE06", "EYE05",
                                                      "EYE04", "EYE03", "EYE02", "EYE01", "EYE00"};
    // Indexed by the scaled face mix. A mix of 35 gives entry 4, EYE03, and 36 gives entry 5,
    // where the smile begins.
    static const char* const smile12[APE_EYE_MODELS] = {
        "EYE",       "EYE00",     "EYE01",     "EYE02",     "EYE03",
        "EYE_SMILE", "EYE_SMILE", "EYE_SMILE", "EYE_SMILE", "EYE_SMILE",
        "EYE_SMILE", "EYE_SMILE", "EYE_SMILE", "EYE_SMILE", "EYE_SMILE"};
    static const char* const smile3[APE_EYE_MODELS] = {
        "EYE",         "EYE00",       "EYE01",       "EYE02",       "EYE03",
        "EYE_SMILE00", "EYE_SMILE01", "EYE_SMILE02", "EYE_SMILE02", "EYE_SMILE03",
        "EYE_SMILE03", "EYE_SMILE03", "EYE_SMILE03", "EYE_SMILE03", "EYE_SMILE03"};
    // Kind 13 reaches this table through the steps of its eye cycle; entry 1 alone differs from
    // the rest.
    static const char* const rob[APE_EYE_MODELS] = {"EYE", "EYE01", "EYE", "EYE", "EYE",
                                                    "EYE", "EYE",   "EYE", "EYE", "EYE",
                                                    "EYE", "EYE",   "EYE", "EYE", "EYE"};
    static const char* const other[APE_EYE_MODELS] = {"EYE00", "EYE01", "EYE02", "EYE03", "EYE04",
                                                      "EYE05", "EYE06", "EYE06", "EYE06", "EYE05",
                                                      "EYE04", "EYE03", "EYE02", "EYE01", "EYE00"};
    const char* const* kind_eyes = other;
    if (a->kind == 1 || a->kind == 2) kind_eyes = smile12;
    if (a->kind == 3) kind_eyes = smile3;
    if (a->kind == 13) kind_eyes = rob;
    for (u32 i = 0; i < APE_EYE_MODELS; ++i) {
        a->eye_models[i] = ape_model_find(set, blink[i]);
        a->kind_eye_models[i] = ape_model_find(set, kind_eyes[i]);
    }
    // Indexed by face_target. The last four entries reuse earlier models, and the tenth place of
    // face_models stays null, which is why the draw tests for less than 9.
    static const char* const faces[9] = {"FACE",        "FACE_SMILE",   "FACE_SOB",
                                         "FACE_DISSUT", "FACE_PISTOFF", "FACE",
                                         "FACE_SMILE",  "FACE_SOB",     "FACE_PISTOFF"};
    std::memset(a->face_models, 0, sizeof a->face_models);
    for (u32 i = 0; i < 9; ++i)
        a->face_models[i] = ape_model_find(set, faces[i]);
    // The order is fixed by ape_low_hand, which takes 0 and 1 for the left hand and 2 and 3 for
    // the right.
    static const char* const hands[4] = {"HANDL_GHA", "HANDL_PHA", "HANDR_GHA", "HANDR_PHA"};
    for (u32 i = 0; i < 4; ++i)
        a->hand_models[i] = ape_model_find(set, hands[i]);
}

void ape_draw(ape* a) {
    if (!a) return;
    // camera_hide has eight bits, so only cameras 0 to 7 are looked up: a value of 2 hides the ape
    // in camera 1 alone.
    if (ape_draw_camera >= 0 && ape_draw_camera < 8 && (a->camera_hide & (1u << ape_draw_camera))) {
        return;
    }
    if (a->flags & APE_FLAG_HIDDEN) return;
    // In the pass cut by the stage's clip plane, an ape behind the plane
    // would show through the surface it lies under.
    if ((draw_pass_flags & APE_CLIP_PLANE_PASS) && plane_dist_b(&a->position) < 0.0f) return;
    // An ape whose slot is outside the registry counts as opaque.
    f32 alpha = a->slot >= 0 && a->slot < APE_SLOTS ? ape_slot_alpha[a->slot] : 1.0f;
    if (alpha >= 1.0f && !(a->flags & APE_FLAG_TRANSLUCENT)) {
        ape_draw_model(a, 1.0f);
        return;
    }
    // The sort key is worked out with the plain B matrix in place, and the push and pop keep the
    // caller's matrix A intact.
    mtx_a_push();
    mtx_a_from_mtx_b();
    ot_request* header = ot_key_of_point(&a->position);
    mtx_a_pop();
    auto* d = reinterpret_cast<deferred_draw*>(ot_alloc(sizeof(deferred_draw)));
    // With the pool used up the ape is left out of this view.
    if (!d) return;
    d->head.set_draw(ape_draw_deferred);
    d->who = a;
    d->light_group = light_group_current();
    d->alpha = alpha;
    ot_insert(header, &d->head);
}

// Saves matrix A and restores it on every path after the push. The colour, blend, depth bias and
// body texture it changes are shared draw state, so each is set back before returning.
void ape_draw_model(ape* a, f32 alpha) {
    if (!a || !a->parts || !(ape_draw_layer & APE_DRAW_LAYER_BIT)) return;
    mtx_a_push();
    // 1. The root.
    mtx_a_from_mtx_b();
    mtx_a_translate_v(&a->position);
    mtx_a_scale_uniform(a->scale);
    mtx_a_mul_quat(&a->facing);
    // Applied after the scale and turn, so the shift follows the ape's own axes and size: at scale
    // 0.5 it is 0.06 in the world.
    if (a->kind <= 3 && !(a->flags & APE_FLAG_NO_BODY_OFFSET)) mtx_a_translate(0, -0.12f, 0);
    mtx root;
    mtx_a_to_mtx(&root);

    // 2. Out of view.
    if (!(a->flags & APE_FLAG_NO_VIEW_TEST) && a->kind != 14 && a->body && a->body->joint_count) {
        // Joint 0's position, taken from row 3 of its matrix, stands for the whole ape in the view
        // test, with 0.5 as the extent at the ape's scale. Kind 14 skips the test.
        const mtx& w = a->body->joints[0].world;
        vec3 c{w[3][0], w[3][1], w[3][2]};
        if (!view_point_visible(&c, 0.5f, a->scale)) {
            mtx_a_pop();
            return;
        }
    }

    // 3. The replacement body texture.
    gcmf_model* body = body_model(a);
    ape_kind_cache& cache = ape_cache[a->kind];
    bool replaced = false;
    if (a->replace_texture > 0 && cache.replace_textures && body) {
        // Replacement numbers start at 1 because 0 means none, so number 3 is picture 2 of the
        // file.
        const u32 index = u32(a->replace_texture - 1);
        if (const tpl_entry* shape = qeGetTextureEntry(cache.replace_textures, index)) {
            replaced = true;
            if (!qedisp_model_set_mesh_texture(body, 5, cache.replace_textures + shape->offset,
                                               *shape) &&
                !cache.replace_warned) {
                // Once per file: the body keeps its own picture every frame.
                cache.replace_warned = 1;
                char text[128];
                std::snprintf(text, sizeof text,
                              "%s_rep.tpl: picture %u is not the size and format of the body's "
                              "texture; the body keeps its own",
                              ape_kind_table[a->kind].name, index);
                UtilWarning("ape_draw.cpp", __LINE__, text);
            }
        } else if (!cache.replace_warned) {
            // A picture the file lacks (its count damaged): once per file too.
            cache.replace_warned = 1;
            u32 count = 0;
            std::memcpy(&count, cache.replace_textures, 4);
            char text[128];
            std::snprintf(text, sizeof text,
                          "%s_rep.tpl: picture %u asked of a file of %u pictures; the body keeps "
                          "its own",
                          ape_kind_table[a->kind].name, index, count);
            UtilWarning("ape_draw.cpp", __LINE__, text);
        }
    }
    // 4.
    if (a->flags & APE_FLAG_TRANSLUCENT) model_disp_set_color(1, 1, 1, alpha);

    // 5. Where the ape looks.
    if ((dip_switch & DIP_APE_FACEDIR) && nowball) {
        line3d_mode_set(24);
        line3d_color_set(1, 1, 1, 0);
        const vec3 from = nowball->look_point;
        const vec3 to = nowball->ape_ptr ? nowball->ape_ptr->position : a->position;
        line3d_point p0{from.x, from.y, from.z, 0, 255, 255, 255};
        line3d_point p1{to.x, to.y, to.z, 255, 0, 255, 255};
        line3d_draw(&p0, &p1);
    }

    // 6. The parts.
    for (u32 i = 0; i < a->parts->count && i < APE_PART_MODELS; ++i) {
        const ape_part_entry& e = a->parts->entries[i];
        gcmf_model* model = a->part_models[i];
        if (!model || !ape_part_shown(a, &e)) continue;
        // The part before has moved matrix A to its own joint, so each one starts again from the
        // root.
        mtx_a_from_mtx(&root);
        // Joint 0, or a number past the body's joints, leaves the part hanging on the root.
        if (e.joint > 0 && a->body && e.joint < a->body->joint_count) {
            mtx_a_mul_right(&a->body->joints[e.joint].world);
        }
        // The offset and the turns about Z, Y and X work in the joint's frame, so a prop moves
        // along with its joint.
        mtx_a_translate(e.offset[0], e.offset[1], e.offset[2]);
        mtx_a_rotate_z(angle_of(e.rot[2]));
        mtx_a_rotate_y(angle_of(e.rot[1]));
        mtx_a_rotate_x(angle_of(e.rot[0]));
        if (e.skin) {
            const pose* src = source_pose(a, e.kind);
            // From level 2 on, faces and hands are not skinned: their models are drawn with rest
            // matrices, which saves the pose work.
            if (a->lod >= 2 && is_face_or_hand(e.kind)) {
                qedisp_copy_rest_matrices(model, nullptr);
            } else if (mtx* m = src ? skin_slots(e.skin) : nullptr) {
                pose_skin_matrices(src, e.skin, m);
                qedisp_set_mesh_matrices(model, m);
            } else {
                qedisp_copy_rest_matrices(model, nullptr);
            }
        } else {
            switch (e.kind) {
            case APE_PART_FACE:
                // At the low levels an expression is a whole model swapped in for the part's own;
                // a missing one leaves the part as it is.
                if (a->lod >= 2 && a->face_target < 9 && a->face_models[a->face_target]) {
                    model = a->face_models[a->face_target];
                }
                break;
            case APE_PART_HAND_L:
            case APE_PART_HAND_R:
                if (a->lod >= 2) {
                    if (gcmf_model* h = ape_low_hand(a, e.kind == APE_PART_HAND_L)) model = h;
                }
                break;
            case APE_PART_EAR_L:
                ear_turn(a, a->ear_l_angle, 1);
                break;
            case APE_PART_EAR_R:
                ear_turn(a, a->ear_r_angle, -1);
                break;
            case APE_PART_EYE:
                if (gcmf_model* m = ape_eye_pick(a, model)) model = m;
                break;
            default:
                break;
            }
            qedisp_copy_rest_matrices(model, nullptr);
        }
        // Set for this part only and set back after its draw, so the next part is not blended by
        // accident.
        if (e.flags & APE_PART_BLEND) model_disp_set_blend(1, 3, 0);
        mtx_load_current();
        if (e.kind == APE_PART_PLAIN && a->kind == 1) {
            model_draw(model);
        } else if ((e.flags & APE_PART_SORTED) && !(a->flags & APE_FLAG_UNSORTED)) {
            // Four bits of the part's flags give a bias of 0 to 15, divided by 3.1 and scaled with
            // the ape: a field of 6 at scale 0.5 gives about 0.97.
            ot_set_depth_bias(f32((e.flags >> APE_PART_BIAS_SHIFT) & 15) / 3.1f * a->scale);
            // A translucent ape sent through ape_draw is already being drawn from the sorted list,
            // so its parts are drawn directly and not queued a second time.
            if (a->flags & APE_FLAG_TRANSLUCENT) {
                model_draw(model);
            } else {
                model_draw_sorted(model);
            }
            ot_set_depth_bias(0.0f);
        } else {
            model_draw(model);
        }
        if (e.flags & APE_PART_BLEND) model_disp_set_blend(1, 3, 1);
    }

    // 7.
    if (a->flags & APE_FLAG_TRANSLUCENT) model_disp_set_color(1, 1, 1, 1);
    // Runs even when the picture was refused, and only after the last part, so other apes of the
    // kind get the body's own texture back.
    if (replaced) qedisp_model_reset_mesh_texture(body, 5);

    // 8. The slot number.
    if (dip_switch & DIP_APE_NUMBER) draw_number(a);
    mtx_a_pop();
}

// Works only on an ape that has a replacement number, and on the body model it shares with its
// kind, so the picture stays until ape_body_texture_reset or another reset of that model.
bool ape_body_texture_set(ape* a, const texture_object* texture) {
    if (!a || a->replace_texture <= 0 || !texture) return false;
    gcmf_model* body = body_model(a);
    const void* image = GsTexGetData(texture);
    if (!body || !image) return false;
    // Describes the live texture in the form of a file entry, so that it passes the same size and
    // format check as a picture from the replacement file. The offset stays zero because the image
    // is passed by pointer.
    tpl_entry shape = {};
    shape.format = GsTexGetFormat(texture);
    shape.width = u16(GsTexGetWidth(texture));
    shape.height = u16(GsTexGetHeight(texture));
    shape.levels = u16(gs_tex_obj_levels(texture));
    return qedisp_model_set_mesh_texture(body, 5, image, shape);
}

void ape_body_texture_reset(ape* a) {
    // The same test as in ape_body_texture_set, so an ape that could not set a picture does not
    // reset the shared model either.
    if (!a || a->replace_texture <= 0) return;
    if (gcmf_model* body = body_model(a)) qedisp_model_reset_mesh_texture(body, 5);
}
