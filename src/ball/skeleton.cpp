// Building skeleton instances from motion lists, binding their tables and
// pose, and giving their memory back.
#include "ball/skeleton.h"

#include "ball/motion_table.h"
#include "ball/skeleton_mem.h"
#include "core/memory/alloc.h"
#include "core/os/os.h"
#include "core/util/image_reloc.h"

#include <cstdio>
#include <cstring>

// Turns a motion-list image into a skeleton instance, joins it to its joint trees, clips and pose,
// and gives the memory back. The image is checked before anything is allocated. Nodes and motions
// are copied out, while names, keys and channel tables stay inside the image, which must therefore
// outlive the skeleton. Both tables have to be set before skel_motion_assign, which builds the
// pose. An extra motion list belongs after the clip table, because its clip names are looked up as
// it is added. Flags tell skel_free which blocks the skeleton owns.
void* skel_alloc(u32 size, int line) {
    void* p = heap_alloc_or_panic(HEAP_CURRENT, (size + 31) & ~31u, "skeleton.cpp", line);
    std::memset(p, 0, size);
    return p;
}

void skel_release(void* p) {
    // The block returns to the heap that is current now, so the heap it was taken from must be
    // current again; null is accepted.
    if (p) OSFreeToHeap(OSGetCurrentHeap(), p);
}

namespace {

// A motion list, checked: every section inside the image, every index and
// names offset inside what it names.
struct mal_view {
    mal_header* head;
    mal_node_record* nodes;
    motion_channel* channels;
    motion_key* keys;
    const char* names;
    mal_motion_record* motions;
};

void check_name(const reloc_image* img, const mal_header* h, u32 offset, const char* what) {
    // Together with the check for a final zero byte, this means that an offset that passes starts
    // a terminated string. An empty block fails every offset, so a list with a motion, node or key
    // needs names.
    if (offset >= h->names_size) {
        reloc_fail(img, "%s at %u lies outside the names block (%u bytes)", what, offset,
                   h->names_size);
    }
}

mal_view mal_check(const char* name, void* image, u32 size) {
    reloc_image img;
    reloc_begin(&img, name, image, size);
    reloc_context(&img, "motion list");
    mal_view v;
    v.head = reloc_array<mal_header>(&img, 0, 1, "header");
    mal_header* h = v.head;
    if (!(h->flags & MAL_NODE_ARRAY)) {
        reloc_fail(&img, "flags 0x%x: the nodes are not one array", h->flags);
    }
    v.nodes = reloc_array<mal_node_record>(&img, h->node_offset, h->node_count, "node records");
    v.channels = reloc_array<motion_channel>(
        &img, h->channel_offset, u64(h->node_count) * h->channel_count, "channel tables");
    v.keys = reloc_array<motion_key>(&img, h->key_offset, h->key_count, "keys");
    v.names = reinterpret_cast<const char*>(
        reloc_span(&img, h->names_offset, h->names_size, 1, "names block"));
    if (h->names_size && v.names[h->names_size - 1] != '\0') {
        reloc_fail(&img, "the names block does not end its last name");
    }
    v.motions =
        reloc_array<mal_motion_record>(&img, h->motion_offset, h->motion_count, "motion list");
    // The sections lie apart, after the header: an offset that lost its
    // value reads one section as another.
    reloc_claim_span(&img, 0, sizeof(mal_header), "header");
    reloc_claim_span(&img, h->node_offset, u64(h->node_count) * sizeof(mal_node_record),
                     "node records");
    reloc_claim_span(&img, h->channel_offset,
                     u64(h->node_count) * h->channel_count * sizeof(motion_channel),
                     "channel tables");
    reloc_claim_span(&img, h->key_offset, u64(h->key_count) * sizeof(motion_key), "keys");
    reloc_claim_span(&img, h->names_offset, h->names_size, "names block");
    reloc_claim_span(&img, h->motion_offset, u64(h->motion_count) * sizeof(mal_motion_record),
                     "motion list");
    // What lies outside the sections is padding: a count or an offset that
    // lost its value leaves bytes of its section outside.
    for (u64 at = 0; at < size; ++at) {
        // One claimed bit stands for four bytes: byte 280 is word 70, which is bit 6 of
        // claimed[1].
        const u64 word = at / 4;
        if (!((img.claimed[word / 64] >> (word % 64)) & 1) && img.base[at] != 0) {
            reloc_fail(&img, "byte %llu lies in no section and is not padding: a count or an "
                       "offset of the header is damaged",
                       static_cast<unsigned long long>(at));
        }
    }
    for (u32 i = 0; i < h->motion_count; ++i) {
        reloc_context(&img, "motion %u", i);
        const mal_motion_record& m = v.motions[i];
        check_name(&img, h, m.name, "name");
        if (u32(m.first_node) + m.node_count > h->node_count) {
            reloc_fail(&img, "nodes %u to %u of %u", m.first_node,
                       u32(m.first_node) + m.node_count - 1, h->node_count);
        }
    }
    for (u32 j = 0; j < h->node_count; ++j) {
        reloc_context(&img, "node %u", j);
        check_name(&img, h, v.nodes[j].clip_name, "clip name");
        check_name(&img, h, v.nodes[j].status_name, "status name");
        if (v.nodes[j].flags & ~NODE_FLAGS) {
            reloc_fail(&img, "flags 0x%x, beyond the node flags 0x%x", v.nodes[j].flags,
                       NODE_FLAGS);
        }
        // The speed drives the clip's clock and the threshold picks the node
        // by the ball's speed: a NaN in either would stop or freeze the ape.
        reloc_numbers(&img, &v.nodes[j].speed_threshold, 1, "speed threshold");
        reloc_numbers(&img, &v.nodes[j].speed, 1, "speed");
        for (u32 c = 0; c < h->channel_count; ++c) {
            // Channel tables lie node by node: with 4 channels, node 2's channel 1 is entry 2 * 4
            // + 1 = 9.
            const motion_channel& ch = v.channels[j * h->channel_count + c];
            if (ch.key_count && u32(ch.first) + ch.key_count > h->key_count) {
                reloc_fail(&img, "channel %u: keys %u to %u of %u", c, ch.first,
                           u32(ch.first) + ch.key_count - 1, h->key_count);
            }
        }
    }
    for (u32 k = 0; k < h->key_count; ++k) {
        reloc_context(&img, "key %u", k);
        // Targets are name offsets only until skel_channel_resolve writes the resolver's results
        // over them, so an image has to be checked before its channels are resolved.
        check_name(&img, h, v.keys[k].target, "target");
    }
    return v;
}

motion_node* nodes_from(const mal_view& v) {
    const mal_header* h = v.head;
    auto* nodes =
        static_cast<motion_node*>(skel_alloc(h->node_count * sizeof(motion_node), __LINE__));
    for (u32 j = 0; j < h->node_count; ++j) {
        const mal_node_record& r = v.nodes[j];
        motion_node& n = nodes[j];
        n.flags = r.flags;
        n.clip = 0;
        n.carried4 = r.carried4;
        n.blend_frames = r.blend_frames;
        n.carried6 = r.carried6;
        n.start = r.start;
        n.end = r.end;
        n.loop = r.loop;
        n.carried14 = r.carried14;
        n.cleared = 0;
        n.speed_threshold = r.speed_threshold;
        n.speed = r.speed;
        n.clip_name = r.clip_name;
        n.carried24 = r.carried24;
        n.status_name = r.status_name;
        n.channels = v.channels + j * h->channel_count;
        n.prev = n.next = nullptr;
    }
    return nodes;
}

motion* motions_from(const mal_view& v, motion_node* nodes) {
    u32 count = v.head->motion_count;
    auto* motions = static_cast<motion*>(skel_alloc(count * sizeof(motion), __LINE__));
    for (u32 i = 0; i < count; ++i) {
        motions[i].name = v.names + v.motions[i].name;
        // The first-node number becomes a pointer into nodes, so the motions are valid only as
        // long as that array.
        motions[i].first = nodes + v.motions[i].first_node;
        motions[i].node_count = v.motions[i].node_count;
        motions[i].current = 0;
    }
    return motions;
}

u16 clip_of(const motion_table* clips, const char* names, u32 offset) {
    // A missing table and an unknown name both give clip 0, so a result of 0 does not prove that
    // the name was found.
    if (!clips) return 0;
    s32 clip = motion_find_by_name(clips, names + offset);
    return clip < 0 ? 0 : u16(clip);
}

// The clock starts a node's clip at its first frame and wraps it to its
// loop frame: both lie inside the clip. (The last frame may lie past the
// clip's end, which stands for the end: 999 in most lists.)
void check_node_frames(const char* file, const motion_table* clips, const motion_node& n,
                       u32 j) {
    if (!clips || n.clip >= motion_table_count(clips)) return;
    auto* head = reinterpret_cast<const clip_header*>(motion_table_entry(clips, n.clip));
    // A frame equal to the length still passes: for a 40-frame clip, 40 is accepted and 41 panics.
    if (n.start > head->length || n.loop > head->length) {
        OSPanicReason("skeleton.cpp", __LINE__,
                      "%s: motion list: node %u starts at frame %u and loops to frame %u, past "
                      "the %u frames of its clip \"%s\"",
                      file, j, n.start, n.loop, head->length, motion_table_name(clips, n.clip));
    }
}

// Only the motions and nodes are separate allocations; keys and names belong to the extra list's
// image and are just forgotten. Clearing the pointers makes a second call harmless. extra_base is
// kept.
void release_extras(skeleton* s) {
    skel_release(s->extra_motions);
    skel_release(s->extra_nodes);
    s->extra_motions = nullptr;
    s->extra_nodes = nullptr;
    s->extra_keys = nullptr;
    s->extra_names = nullptr;
    s->extra_names_size = 0;
    s->extra_motion_count = 0;
    s->extra_node_count = 0;
    s->extra_key_count = 0;
}

} // namespace

skeleton* skel_instance_create(const char* name, void* image, u32 size) {
    mal_view v = mal_check(name, image, size);
    const mal_header* h = v.head;
    auto* s = static_cast<skeleton*>(skel_alloc(sizeof(skeleton), __LINE__));
    s->kind = h->kind;
    s->channel_count = h->channel_count;
    s->node_count = h->node_count;
    s->key_count = h->key_count;
    s->motion_count = h->motion_count;
    s->names_size = h->names_size;
    // Marks names, keys and channel tables as part of the image, so skel_free leaves them alone.
    s->flags = h->flags | SKEL_KEY_ARRAYS;
    s->names = v.names;
    s->keys = h->key_count ? v.keys : nullptr;
    s->key_capacity = h->key_count;
    s->nodes = nodes_from(v);
    s->motions = motions_from(v, s->nodes);
    u32 states = h->channel_count * u32(sizeof(motion_key));
    s->current_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    s->next_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    std::snprintf(s->file, sizeof s->file, "%s", name);
    return s;
}

void skel_set_joint_table(skeleton* s, motion_table* joint_trees) {
    motion_table_fixup(joint_trees);
    s->joint_trees = joint_trees;
}

pose* skel_pose_alloc(skeleton* s, u32 kind) {
    // skel_motion_assign picks its tree by this kind, so the pose it later builds fits the block
    // sized here.
    s->kind = u8(kind);
    auto* tree = reinterpret_cast<const joint_tree_header*>(
        motion_table_entry_checked(s->joint_trees, kind, "joint tree"));
    s->body = static_cast<pose*>(skel_alloc(pose_block_size(tree->joint_count), __LINE__));
    // From here on the block is the caller's to release; skel_free leaves it alone.
    s->flags |= SKEL_POSE_NOT_OWNED;
    return s->body;
}

void skel_set_motion_table(skeleton* s, motion_table* clips) {
    motion_table_fixup(clips);
    s->clips = clips;
    if (!(s->flags & SKEL_NODE_ARRAY)) return;
    // Only the skeleton's own nodes get new clip numbers. An extra list takes its numbers when it
    // is added, so it must be added again after the table changes.
    for (u32 j = 0; j < s->node_count; ++j) {
        s->nodes[j].clip = clip_of(clips, s->names, s->nodes[j].clip_name);
        check_node_frames(s->file, clips, s->nodes[j], j);
    }
}

void skel_motion_assign(skeleton* s) {
    if (!s->joint_trees || !s->clips) {
        OSReport("Warning: Motion or Skeleton unassigned yet.\n");
        return;
    }
    auto* tree = motion_table_entry_checked(s->joint_trees, s->kind, "joint tree");
    // A block from skel_pose_alloc or an earlier call is used again; it must be large enough for
    // this kind's tree.
    if (!s->body) {
        u32 joints = reinterpret_cast<const joint_tree_header*>(tree)->joint_count;
        s->body = static_cast<pose*>(skel_alloc(pose_block_size(joints), __LINE__));
    }
    // The order matters: pose_create clears the table pointer, and pose_set_motion looks the clip
    // up in that table. The first node's clip plays over its full length, not over the node's own
    // frame range.
    pose_create(s->body, pose_block_joints(s->body), tree);
    pose_set_table(s->body, s->clips);
    pose_set_motion(s->body, nullptr, s->node_count ? s->nodes[0].clip : 0);
}

void skel_set_extra_base(skeleton* s, u32 base) {
    // Kept in 8 bits, so the base has to stay below 256. skel_add_motion_list raises it if it
    // falls among the skeleton's own motions.
    s->extra_base = u8(base);
}

void skel_add_motion_list(skeleton* s, const char* name, void* image, u32 size) {
    mal_view v = mal_check(name, image, size);
    const mal_header* h = v.head;
    // More channels than the skeleton's are accepted; fewer would leave a node's row shorter than
    // the skeleton's channel count.
    if (h->channel_count < s->channel_count) {
        OSPanicReason("skeleton.cpp", __LINE__, "%s: %u channels, the skeleton has %u", name,
                      h->channel_count, s->channel_count);
    }
    // There is room for one extra list, so a new one replaces the old, and only once it has passed
    // its checks.
    release_extras(s);
    s->extra_nodes = nodes_from(v);
    s->extra_motions = motions_from(v, s->extra_nodes);
    s->extra_keys = v.keys;
    s->extra_names = v.names;
    s->extra_names_size = h->names_size;
    s->extra_motion_count = h->motion_count;
    s->extra_node_count = h->node_count;
    s->extra_key_count = h->key_count;
    std::snprintf(s->extra_file, sizeof s->extra_file, "%s", name);
    // With 12 motions of its own, a base of 0 becomes 12 and a base of 20 stays, so extra numbers
    // do not overlap the skeleton's.
    if (s->extra_base < s->motion_count) s->extra_base = s->motion_count;
    if (!s->clips) OSReport("Warning: extra motions added before the clip table.\n");
    for (u32 j = 0; j < s->extra_node_count; ++j) {
        motion_node& n = s->extra_nodes[j];
        n.clip = clip_of(s->clips, s->extra_names, n.clip_name);
        check_node_frames(s->extra_file, s->clips, n, j);
    }
}

void skel_channel_resolve(skeleton* s, u32 channel, channel_resolver resolver, void* user) {
    struct list {
        motion_key* keys;
        u32 count;
        const char* names;
        u32 names_size;
    };
    const list lists[] = {{s->keys, s->key_count, s->names, s->names_size},
                          {s->extra_keys, s->extra_key_count, s->extra_names, s->extra_names_size}};
    for (const list& l : lists) {
        for (u32 k = 0; k < l.count; ++k) {
            motion_key& key = l.keys[k];
            if (key.channel != channel) continue;
            // A key resolved before holds an index, not a name.
            const char* target = key.target < l.names_size ? l.names + key.target : "";
            // The result replaces the name offset in the image itself, which must therefore be
            // writable.
            key.target = resolver(user, target);
        }
    }
}

void skel_free(skeleton* s) {
    // A linked list owns each node, its channels and the keys. An array without SKEL_KEY_ARRAYS
    // owns the channels, names and keys beside its single node block. With that flag only the node
    // block is released, because the rest lies in the image.
    if (!(s->flags & SKEL_NODE_ARRAY)) {
        for (motion_node* n = s->nodes; n;) {
            motion_node* next = n->next;
            skel_release(n->channels);
            skel_release(n);
            n = next;
        }
        skel_release(s->keys);
    } else {
        if (!(s->flags & SKEL_KEY_ARRAYS)) {
            for (u32 j = 0; j < s->node_count; ++j)
                skel_release(s->nodes[j].channels);
            skel_release(const_cast<char*>(s->names));
            skel_release(s->keys);
        }
        skel_release(s->nodes);
    }
    skel_release(s->motions);
    release_extras(s);
    s->extra_base = 0;
    skel_release(s->current_keys);
    skel_release(s->next_keys);
    // A pose made by skel_pose_alloc stays with its caller. The skeleton itself goes last, because
    // its fields are read up to this point.
    if (!(s->flags & SKEL_POSE_NOT_OWNED)) skel_release(s->body);
    skel_release(s);
}
