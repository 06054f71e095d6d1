// Switching a skeleton's nodes, the per-tick update of its body pose and
// channel keys, and the queries the ape runtime reads.
#include "ball/skeleton.h"

#include "core/os/frame_clock.h"
#include "core/math/math_float.h"
#include "core/os/os.h"

namespace {

// Switches a skeleton between nodes and derives the state of its channels from the frame the body
// pose has reached. A request checks the motion and node and may wait for a pinned node before
// starting the new one on the pose. Each update then advances the pose and copies the keys around
// its frame into the per-channel states, which skel_channel_blend reads, so the blend reflects the
// last update's keys. The current motion number decides both which node and which key array the
// lookups use.
const motion_key default_key{};

// Keys of the list the current motion belongs to.
const motion_key* key_array(const skeleton* s) {
    return s->current_motion >= s->motion_count ? s->extra_keys : s->keys;
}

const motion_channel* current_channel(skeleton* s, u32 channel) {
    if (channel >= s->channel_count) return nullptr;
    motion_node* node = motion_get_node(s);
    return node && node->channels ? &node->channels[channel] : nullptr;
}

// Cuts the fraction off and treats a missing body or a negative frame as 0. At 7.9 the frame is 7,
// so a key at 8 is still the next one.
u32 track_frame(const skeleton* s) {
    f32 f = s->body ? s->body->track[0].frame : 0.0f;
    s32 frame = math_trunc_s32(f);
    return frame > 0 ? u32(frame) : 0;
}

// Tree form: from the root, earlier frames to the left.
const motion_key* tree_key(const motion_key* keys, u16 root, u32 frame, bool next) {
    if (root == KEY_NONE) return nullptr;
    const motion_key* found = nullptr;
    for (u16 at = root; at != KEY_NONE;) {
        const motion_key* k = &keys[at];
        if (frame < k->frame) {
            if (next) found = k;
            at = k->left;
        } else {
            if (!next) found = k;
            at = k->right;
        }
    }
    if (found) return found;
    // Fall-backs: the last key for the current one, the first for the next.
    u16 at = root;
    // Wraps around the clip: with keys at 1, 10 and 20, frame 25 has 1 as its next key and frame 0
    // has 20 as its current one.
    for (;;) {
        u16 child = next ? keys[at].left : keys[at].right;
        if (child == KEY_NONE) return &keys[at];
        at = child;
    }
}

// Leaves channel and tree links alone, as a state is not part of a tree. The flags are overwritten
// too, KEY_LOCKED among them.
void copy_state(motion_key* state, const motion_key* key) {
    state->flags = key->flags;
    state->target = key->target;
    state->frame = key->frame;
    state->weight = key->weight;
}

} // namespace

// The common list is tried first. With an extra base of 200 and 10 extra motions, 203 gives extra
// entry 3 and 210 gives null.
motion* motion_get_entry(skeleton* s, u32 number) {
    if (number < s->motion_count) return &s->motions[number];
    if (s->extra_motions && number >= s->extra_base &&
        number - s->extra_base < s->extra_motion_count) {
        return &s->extra_motions[number - s->extra_base];
    }
    return nullptr;
}

motion_node* motion_node_at(skeleton* s, u32 number, u32 i) {
    motion* m = motion_get_entry(s, number);
    if (!m || i >= m->node_count) return nullptr;
    // Array nodes have null next pointers and can only be reached by index.
    if (s->flags & SKEL_NODE_ARRAY) return &m->first[i];
    motion_node* n = m->first;
    while (n && i--)
        n = n->next;
    return n;
}

motion_node* motion_current_node_at(skeleton* s, u32 i) {
    return motion_node_at(s, s->current_motion, i);
}

motion_node* motion_get_node(skeleton* s) {
    motion* m = motion_get_entry(s, s->current_motion);
    return m ? motion_node_at(s, s->current_motion, m->current) : nullptr;
}

void skel_current_motion_info(skeleton* s, s32* number, s32* node) {
    motion* m = s->motion_count ? motion_get_entry(s, s->current_motion) : nullptr;
    if (!m) {
        *number = -1;
        *node = 0;
        return;
    }
    *number = s->current_motion;
    *node = m->current;
}

// Starts the node at once, even if it is already playing or a pinned one is unfinished;
// skel_motion_request makes those checks. Without a body nothing changes, not even the current
// motion. At 50 ticks a speed of 1.0 becomes 1.2, which keeps 60 frames per second.
void skel_node_start(skeleton* s, u32 number, u32 node) {
    motion* m = motion_get_entry(s, number);
    motion_node* n = motion_node_at(s, number, node);
    if (!m || !n || !s->body) return;
    s->current_motion = u16(number);
    m->current = u16(node);
    clip_range range{0, n->start, n->end, n->loop};
    pose_start_motion(s->body, &range, n->clip, n->blend_frames,
                      n->flags & (NODE_KEEP_PHASE | NODE_CROSS_FADE));
    // Node speeds are frames per update at 60 updates per second.
    s->body->rate = tick_rate == 50 ? n->speed * 1.2f : n->speed;
    if (n->flags & NODE_HOLD) s->body->track[0].flags |= TRACK_HOLD;
}

void skel_motion_request(skeleton* s, u32 number, u32 node) {
    motion* m = motion_get_entry(s, number);
    if (!m || node >= m->node_count) {
        // The runtime asks for what its lists hold, else for a fall-back the
        // common list holds: a list without it has lost its counts.
        const bool extra = number >= s->motion_count && number >= s->extra_base;
        const char* file = extra ? s->extra_file : s->file;
        OSPanicReason("skeleton_motion.cpp", __LINE__,
                      "%s: motion %u, node %u asked of a list of %u motions",
                      file[0] ? file : "a motion list", extra ? number - s->extra_base : number,
                      node, extra ? u32(s->extra_motion_count) : u32(s->motion_count));
    }
    // Asking for the running node on each tick must not rewind it.
    if (number == s->current_motion && m->current == node) return;
    motion_node* current = motion_get_node(s);
    if (current && (current->flags & NODE_PINNED) && s->body) {
        const pose_track& t = s->body->track[0];
        // A holding track is done once it is held at its end, any other once it has looped.
        bool done = t.flags & TRACK_HOLD ? (t.flags & TRACK_HELD) != 0 : t.loop_count != 0;
        if (!done) return; // the runtime asks again next tick
    }
    skel_node_start(s, number, node);
}

const motion_key* channel_key_current(skeleton* s, u32 channel) {
    const motion_channel* ch = current_channel(s, channel);
    const motion_key* keys = key_array(s);
    if (!ch || !keys || !ch->key_count) return nullptr;
    u32 frame = track_frame(s);
    if (!(s->flags & SKEL_KEY_ARRAYS)) return tree_key(keys, ch->first, frame, false);
    // Here first is the start of a run sorted by frame, not a tree root.
    const motion_key* k = &keys[ch->first];
    const motion_key* found = nullptr;
    for (u32 i = 0; i < ch->key_count; ++i) {
        if (k[i].frame <= frame) found = &k[i];
    }
    return found ? found : &k[ch->key_count - 1];
}

const motion_key* channel_key_next(skeleton* s, u32 channel) {
    const motion_channel* ch = current_channel(s, channel);
    const motion_key* keys = key_array(s);
    if (!ch || !keys || !ch->key_count) return nullptr;
    u32 frame = track_frame(s);
    if (!(s->flags & SKEL_KEY_ARRAYS)) return tree_key(keys, ch->first, frame, true);
    const motion_key* k = &keys[ch->first];
    for (u32 i = 0; i < ch->key_count; ++i) {
        if (k[i].frame > frame) return &k[i];
    }
    return &k[0];
}

void skel_update(skeleton* s) {
    // The pose moves first, because the key lookups below read its new frame.
    if (s->body) pose_update(s->body);
    for (u32 c = 0; c < s->channel_count; ++c) {
        const motion_key* next = channel_key_next(s, c);
        // Both lookups fail under the same conditions, so a next key means there is a current one
        // too.
        const motion_key* current = next ? channel_key_current(s, c) : &default_key;
        if (!next) next = &default_key;
        // A locked state keeps its key while the next state still follows the clip.
        if (!(s->current_keys[c].flags & KEY_LOCKED)) copy_state(&s->current_keys[c], current);
        copy_state(&s->next_keys[c], next);
    }
}

void skel_channel_blend(skeleton* s, u32 channel, channel_blend* out) {
    if (channel >= s->channel_count) {
        *out = channel_blend{0, 0, 0.0f, 0};
        return;
    }
    const motion_key& cur = s->current_keys[channel];
    const motion_key& next = s->next_keys[channel];
    out->current_target = u16(cur.target);
    out->next_target = u16(next.target);
    f32 d = f32(next.frame) - f32(cur.frame);
    // With a single key both states normally match, so the weights below cancel the mix whatever
    // the divisor.
    if (d == 0.0f) d = 1.0f;
    f32 frame = s->body ? s->body->track[0].frame : 0.0f;
    f32 mix = (frame - f32(cur.frame)) / d;
    // With the same target on both sides the mix becomes a strength. From weight 2000 at frame 10
    // to 8000 at frame 20, frame 12.5 gives a mix of 0.25, so 3500 / 10000 = 0.35. With different
    // targets the 0.25 itself is returned.
    if (out->current_target == out->next_target) {
        mix = (f32(cur.weight) + mix * (f32(next.weight) - f32(cur.weight))) / 10000.0f;
    }
    out->mix = mix;
    out->next_flags = next.flags;
}
