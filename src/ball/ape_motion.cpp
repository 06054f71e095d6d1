// Motion requests of an ape and the queries of what it plays. A request is
// stored in the record and applied by the next per-tick update.
#include "ball/ape.h"

#include "ball/motion_table.h"
#include "core/os/frame_clock.h"

#include <cstring>
#include <initializer_list>

namespace {

// A set number outside the map counts as 1, which sends the request to the extra list.
s32 set_map(s32 set) {
    return set >= 0 && set < APE_MOTION_SETS ? ape_motion_set_map[set] : 1;
}

// Only the request fields change here; the current motion, which the queries below read, stays as
// it is.
void store(ape* a, s32 set, s32 motion, s32 node) {
    a->request_set = u16(set);
    a->request_motion = motion;
    a->request_node = node;
}

// Stores the request, or its fall-back when the lists hold no such motion or
// node: motion 7 of the common set, node 2 (or bad_common_node for a bad
// node of the common set).
void request(ape* a, s32 set, s32 motion, s32 node, s32 bad_common_node) {
    // Without a skeleton nothing can be checked, so the call is dropped and the earlier request
    // stands.
    if (!a || !a->skel) return;
    skeleton* s = a->skel;
    if (set_map(set) != 0) {
        motion_node* n = nullptr;
        if (motion >= 0 && motion < s->extra_motion_count) {
            n = node >= 0 ? motion_node_at(s, u32(motion + APE_EXTRA_BASE), u32(node)) : nullptr;
        }
        if (!n) return store(a, 0, 7, 2);
        // Extra motions are stored with APE_EXTRA_BASE added, so motion 0 of such a set is kept as
        // APE_EXTRA_BASE itself. Code that reads the stored number must allow for that.
        return store(a, set, motion + APE_EXTRA_BASE, node);
    }
    if (motion < 0 || motion >= s->motion_count) return store(a, 0, 7, 2);
    if (node < 0 || !motion_node_at(s, u32(motion), u32(node))) {
        // A bad node in the common set is the one case where the two public setters differ:
        // ape_set_motion falls back to node 4, ape_set_motion_force to node 2.
        return store(a, 0, 7, bad_common_node);
    }
    store(a, set, motion, node);
}

const char* node_clip_name(const skeleton* s, const motion_node* n, bool extra) {
    const char* names = extra ? s->extra_names : s->names;
    u32 size = extra ? s->extra_names_size : s->names_size;
    // clip_name is an offset into the name block, checked against the block's size before use.
    return names && n->clip_name < size ? names + n->clip_name : "";
}

} // namespace

void ape_set_motion(ape* a, s32 set, s32 motion, s32 node) {
    request(a, set, motion, node, 4);
}

void ape_set_motion_force(ape* a, s32 set, s32 motion, s32 node) {
    request(a, set, motion, node, 2);
}

void ape_request_motion(ape* a, s32 set, s32 motion, s32 node) {
    ape_set_motion_force(a, set, motion, node);
}

void ape_set_motion_by_clip(ape* a, s32 set, const char* clip) {
    if (!a || !a->skel) return;
    if (set >= 44) set = 42;
    skeleton* s = a->skel;
    // Stays 0 when no clip matches or the name is null, so the first node is requested then. Among
    // equal names the first wins.
    s32 found = 0;
    if (motion* m = motion_get_entry(s, APE_EXTRA_BASE)) {
        for (u32 i = 0; i < m->node_count; ++i) {
            const motion_node* n = motion_node_at(s, APE_EXTRA_BASE, i);
            if (n && clip && std::strcmp(node_clip_name(s, n, true), clip) == 0) {
                found = s32(i);
                break;
            }
        }
    }
    // Motion 0 is passed without the base, because request adds it for sets that map to the extra
    // list.
    ape_set_motion_force(a, set, 0, found);
    // These clips start with a preset look, a unit vector mostly along -z and tilted down.
    // ape_head_look_at carries on turning from whatever look_dir holds.
    if (set == 30 && found == 3 && a->kind == 0)
        a->look_dir = {0.009232f, -0.338064f, -0.941078f, 0};
    if (set == 30 && found == 1 && a->kind == 4)
        a->look_dir = {0.480069f, -0.351745f, -0.803623f, 0};
    if (set == 31 && found == 12 && a->kind == 0)
        a->look_dir = {0.31503f, -0.243232f, -0.917385f, 0};
}

void ape_find_motion_index(ape* a, s32 set, const char* clip) {
    ape_set_motion_by_clip(a, set, clip);
}

void ape_set_motion_rate(ape* a, f32 rate) {
    if (!a) return;
    // At 50 ticks a second each tick must cover 60/50 of the frames, so a rate of 1 becomes 1.2
    // and the clip keeps its speed in real time.
    if (tick_rate == 50) rate *= 1.2f;
    for (pose* p : {a->body, a->hand_r, a->hand_l, a->tail})
        if (p) p->rate = rate;
}

void ape_set_motion_frame(ape* a, f32 frame) {
    // Moves only the body's first track; the hands and tail keep their own frames.
    if (a && a->body) a->body->track[0].frame = frame;
}

bool ape_motion_done(const ape* a) {
    if (!a || !a->body) return true;
    bool blending = a->body->blend_elapsed < a->body->blend_length;
    // False only while a blend is running and request_blend is negative. With 3 of 10 elapsed, a
    // request_blend of -1 gives false and 0 gives true. An ape without a body counts as done.
    return !(blending && a->request_blend < 0.0f);
}

bool ape_motion_flag8(const ape* a) {
    return a && a->body && (a->body->track[0].flags & TRACK_AT_END);
}

f32 ape_motion_speed(const ape* a) {
    return a && a->body ? a->body->track[0].speed : 0.0f;
}
f32 ape_motion_frame(const ape* a) {
    return a && a->body ? a->body->track[0].frame : 0.0f;
}
f32 ape_get_motion_rate(const ape* a) {
    return ape_motion_frame(a);
}
f32 ape_motion_length(const ape* a) {
    return a && a->body ? a->body->track[0].length : 0.0f;
}

f32 ape_node_clip_length(ape* a, bool extra, s32 motion, s32 node) {
    if (!a || !a->skel || !a->body_clips || motion < 0 || node < 0) return 0.0f;
    u32 number = u32(motion + (extra ? APE_EXTRA_BASE : 0));
    const motion_node* n = motion_node_at(a->skel, number, u32(node));
    if (!n) return 0.0f;
    // The length is read from the clip table by name, so the node need not be playing. A missing
    // node or clip gives 0.
    s32 clip = motion_find_by_name(a->body_clips,
                                   node_clip_name(a->skel, n, number >= a->skel->motion_count));
    if (clip < 0) return 0.0f;
    return f32(
        reinterpret_cast<const clip_header*>(motion_table_entry(a->body_clips, u32(clip)))->length);
}

bool ape_is_node(const ape* a, s32, s32 node) {
    // Only the node number is compared; the set argument is ignored, so the same node of another
    // motion also matches.
    return a && a->current_node == node;
}

bool ape_is_motion(const ape* a, s32 set, s32 motion) {
    // Adds the same base as request does. The set itself is not compared, so any two sets that map
    // to the extra list give the same answer.
    return a && a->current_motion == motion + (set_map(set) != 0 ? APE_EXTRA_BASE : 0);
}

// Joint 14 is the face pose's root; joint numbers past the body's joints
// answer its last joint.
mtx* ape_get_joint_matrix(ape* a, s32 joint) {
    if (!a) return nullptr;
    // An ape without a face pose falls through to the body's own joint 14, or its last joint if it
    // has fewer.
    if (joint == 14 && a->face && a->face->joint_count) return &a->face->joints[0].world;
    if (!a->body || !a->body->joint_count) return nullptr;
    if (joint < 0) joint = 0;
    // With 20 joints, a request for joint 25 gives joint 19. Null comes back only without an ape
    // or without body joints.
    if (u32(joint) >= a->body->joint_count) joint = s32(a->body->joint_count) - 1;
    return &a->body->joints[joint].world;
}
mtx* ape_joint12_matrix(ape* a) {
    return ape_get_joint_matrix(a, 12);
}
mtx* ape_joint8_matrix(ape* a) {
    return ape_get_joint_matrix(a, 8);
}

// --- Debug names ---------------------------------------------------------------------

const char* ape_face_name(const ape* a) {
    if (!a) return "null";
    // No target face is reported as face 0. The limit checked next depends on which of the two
    // name tables the kind uses.
    u32 t = a->face_target == APE_CLIP_NONE ? 0 : a->face_target;
    if (ape_kind_uses_face_b(a->kind)) return t < APE_FACE_NAMES_B ? ape_face_names_b[t] : "null";
    return t < APE_FACE_NAMES_A ? ape_face_names_a[t] : "null";
}

const char* ape_motion_set_name(const ape* a) {
    // This returns a null pointer, unlike the other name queries, which answer with the text
    // "null", so callers must check before printing.
    if (!a || a->current_set >= 43) return nullptr;
    if (a->current_motion < APE_EXTRA_BASE) return "common";
    return ape_motion_set_table[a->current_set];
}

const char* ape_motion_category_name(ape* a) {
    if (!a || !a->skel || a->current_motion < 0) return "null";
    // current_motion already includes the extra base, so it is looked up as it stands.
    motion* m = motion_get_entry(a->skel, u32(a->current_motion));
    return m && m->name ? m->name : "null";
}

const char* ape_motion_status_name(ape* a) {
    if (!a || !a->skel || a->current_motion < 0 || a->current_node < 0) return "null";
    const skeleton* s = a->skel;
    const motion_node* n = motion_node_at(a->skel, u32(a->current_motion), u32(a->current_node));
    if (!n) return "null";
    bool extra = a->current_motion >= APE_EXTRA_BASE;
    const char* names = extra ? s->extra_names : s->names;
    u32 size = extra ? s->extra_names_size : s->names_size;
    // status_name is an offset like clip_name, and it must be checked against the same block it is
    // read from, common or extra.
    return names && n->status_name < size ? names + n->status_name : "null";
}
