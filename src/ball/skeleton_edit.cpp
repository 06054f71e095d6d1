// The editing form of skeletons: nodes in linked lists and channel keys in
// binary trees by frame, edited in place, then converted to one node array
// and packed into a motion-list image. Nothing in the resident program edits
// skeletons; the loadable modules may.
#include "ball/skeleton.h"
#include "ball/skeleton_mem.h"
#include "core/math/math_float.h"
#include "core/os/os.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds and edits skeletons whose motions share one linked chain of nodes and whose channel keys
// form binary trees inside one key array. A new skeleton needs a channel count, nodes and key
// storage before keys can go in, and key edits apply to the current node of the current motion.
// Keys refer to each other by index, with KEY_NONE for no key. skel_to_array then copies chain,
// trees and names into a second skeleton with compact arrays, leaving the first as it was, and
// skel_pack writes such a skeleton out as one block of bytes.
constexpr u32 MAX_CHANNELS = 255;
char test_motion_name[] = "test";

// The current node's table entry for a channel, creating the table (every
// channel empty) when the node has none.
motion_channel* edit_channel(skeleton* s, u32 channel, bool create) {
    if (s->flags & SKEL_KEY_ARRAYS) return nullptr; // loaded keys are not edited
    motion_node* node = motion_get_node(s);
    if (!node || channel >= s->channel_count) return nullptr;
    if (!node->channels) {
        if (!create) return nullptr;
        node->channels = static_cast<motion_channel*>(
            skel_alloc(s->channel_count * u32(sizeof(motion_channel)), __LINE__));
        // The cleared block is not enough: 0 is a valid key index, so an empty channel must hold
        // KEY_NONE as its first key.
        for (u32 c = 0; c < s->channel_count; ++c)
            node->channels[c] = {0, 0, KEY_NONE};
    }
    return &node->channels[channel];
}

// Takes the next unused slot of the key array and fills it as a leaf. Slots are handed out in
// order and key_count only grows, so a deleted key's slot is not used again. On failure nothing
// has changed, which lets the caller link the key only after success.
bool take_key(skeleton* s, u32 channel, u32 target, u32 frame, f32 weight, u16* index) {
    if (!s->keys || s->key_count >= s->key_capacity) {
        OSReport("channel_key_insert: no room for key %u\n", s->key_count);
        return false;
    }
    *index = s->key_count++;
    motion_key& k = s->keys[*index];
    k = motion_key{};
    k.frame = u16(frame);
    // The fraction is cut off and the rest kept in 16 bits. skel_channel_blend divides weights by
    // 10000, so 10000 stands for 1.0.
    k.weight = s16(math_trunc_s32(weight));
    k.channel = u8(channel);
    k.target = u8(target);
    k.left = k.right = KEY_NONE;
    return true;
}

// The keys of a tree in frame order; at most limit of them.
void in_order(const motion_key* keys, u16 root, u32 limit, std::vector<u16>* out) {
    std::vector<u16> stack;
    u16 at = root;
    while ((at != KEY_NONE || !stack.empty()) && out->size() < limit) {
        while (at != KEY_NONE && stack.size() <= limit) {
            stack.push_back(at);
            at = keys[at].left;
        }
        if (stack.empty()) break;
        at = stack.back();
        stack.pop_back();
        out->push_back(at);
        at = keys[at].right;
    }
}

// An offset outside the block, or a skeleton without names, gives an empty string, so the caller
// can append the result without a check.
const char* name_at(const char* names, u32 size, u32 offset) {
    return names && offset < size ? names + offset : "";
}

} // namespace

// Starts in list form with tree keys, since the cleared block leaves flags at 0. Channel count,
// nodes and keys are zero or null as well, and the single motion is number 0, the current one, so
// motion_nodes_append works on it at once.
skeleton* skel_create_empty() {
    auto* s = static_cast<skeleton*>(skel_alloc(sizeof(skeleton), __LINE__));
    s->motions = static_cast<motion*>(skel_alloc(sizeof(motion), __LINE__));
    s->motions[0].name = test_motion_name;
    s->motion_count = 1;
    // Room for every channel an editor may add.
    u32 states = MAX_CHANNELS * u32(sizeof(motion_key));
    s->current_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    s->next_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    return s;
}

// Resets the node given, or allocates one for null. A reset also wipes its prev, next and channels
// pointers, so a node still in a chain or owning a key table must be unlinked and its table dealt
// with first.
motion_node* motion_node_init(motion_node* node, u8 byte) {
    if (!node) node = static_cast<motion_node*>(skel_alloc(sizeof(motion_node), __LINE__));
    std::memset(node, 0, sizeof *node);
    node->carried4 = byte;
    node->blend_frames = 10;
    node->start = 1;
    node->loop = 1;
    node->speed = 1.0f;
    node->carried24 = 0xffffffffu;
    return node;
}

// Adds n default nodes behind the last node of the current motion. Motions are runs within one
// chain, so the nodes go in at the end of the run, not of the chain: with A, B in this motion and
// C in the next, one new node N gives A, B, N, C. This keeps each run unbroken, which
// skel_to_array relies on.
void motion_nodes_append(skeleton* s, u32 n) {
    if ((s->flags & SKEL_NODE_ARRAY) || n == 0) return;
    motion* m = motion_get_entry(s, s->current_motion);
    if (!m) return;
    motion_node* after = m->first;
    // Bounded by the motion's own count, as next would lead on into the nodes of another motion.
    for (u32 i = 1; after && i < m->node_count && after->next; ++i)
        after = after->next;
    if (!m->first) {
        // A motion without nodes gets them at the end of the chain.
        after = s->nodes;
        while (after && after->next)
            after = after->next;
    }
    for (u32 i = 0; i < n; ++i) {
        motion_node* node = motion_node_init(nullptr, s->kind);
        if (after) {
            node->prev = after;
            node->next = after->next;
            if (after->next) after->next->prev = node;
            after->next = node;
        } else {
            s->nodes = node;
        }
        // A motion that had no nodes begins at the first one added; later rounds leave it alone.
        if (!m->first) m->first = node;
        after = node;
    }
    s->node_count = u16(s->node_count + n);
    m->node_count = u16(m->node_count + n); // the new nodes belong to the motion
}

// key_count is not touched, and new keys are written from that index on, so it must match what the
// array already holds: 0 for an unused one.
void skel_set_key_storage(skeleton* s, motion_key* keys, u16 capacity) {
    s->keys = keys;
    s->key_capacity = capacity;
}

// Descends the current node's tree by frame and adds a leaf where the search ends. A key already
// at that frame gets the new target and weight instead, which uses no slot and so works even when
// the channel or the array is full. Nothing rebalances the tree here; skel_to_array does that.
void channel_key_insert(skeleton* s, u32 channel, u32 target, u32 frame, f32 weight) {
    motion_channel* c = edit_channel(s, channel, true);
    if (!c) return;
    OSReport("Anim: %d, %d\n", c->key_count, c->first);
    if (c->key_count == 0 || c->first == KEY_NONE) {
        u16 index;
        if (!take_key(s, channel, target, frame, weight, &index)) return;
        c->first = index;
        c->key_count = 1;
        return;
    }
    for (u16 at = c->first;;) {
        motion_key& k = s->keys[at];
        if (k.frame == frame) {
            k.target = u8(target);
            k.weight = s16(math_trunc_s32(weight));
            return;
        }
        // A reference to the link itself, so the new index can be stored straight into the parent.
        // It stays valid across take_key, which never moves the array.
        u16& child = frame < k.frame ? k.left : k.right;
        if (child == KEY_NONE) {
            // The count is kept in a byte, and one more key would wrap it to 0.
            if (c->key_count == 255) {
                OSReport("channel_key_insert: channel %u is full\n", channel);
                return;
            }
            u16 index;
            if (!take_key(s, channel, target, frame, weight, &index)) return;
            child = index;
            ++c->key_count;
            return;
        }
        at = child;
    }
}

// Unlinks the key at exactly this frame; a frame without a key changes nothing. A neighbour in
// frame order takes the deleted key's place, so smaller frames stay left and larger ones right.
void channel_key_delete(skeleton* s, u32 channel, u32 frame) {
    motion_channel* c = edit_channel(s, channel, false);
    if (!c || c->key_count == 0) return;
    motion_key* keys = s->keys;
    // Tracks the link that leads to the key, be it the channel's first or a parent's left or
    // right, so the replacement is stored the same way in each case. Deleting a lone key thus
    // leaves KEY_NONE in first.
    u16* link = &c->first;
    u16 at = *link;
    while (at != KEY_NONE && keys[at].frame != frame) {
        link = frame < keys[at].frame ? &keys[at].left : &keys[at].right;
        at = *link;
    }
    if (at == KEY_NONE) return;
    motion_key& gone = keys[at];
    u16 replacement = KEY_NONE;
    if (gone.right != KEY_NONE) {
        // The in-order successor: leftmost key of the right subtree.
        u16* from = &gone.right;
        while (keys[*from].left != KEY_NONE)
            from = &keys[*from].left;
        replacement = *from;
        *from = keys[replacement].right;
        // The successor has already been cut from its old place, and that order matters when it is
        // the deleted key's direct right child. Deleting 10 with right child 20 and grandchild 30
        // first sets 10's right link to 30, which 20 then takes over; the other way round 20 would
        // point to itself.
        keys[replacement].left = gone.left;
        keys[replacement].right = gone.right;
    } else if (gone.left != KEY_NONE) {
        // The in-order predecessor: rightmost key of the left subtree.
        u16* from = &gone.left;
        while (keys[*from].right != KEY_NONE)
            from = &keys[*from].right;
        replacement = *from;
        *from = keys[replacement].left;
        keys[replacement].left = gone.left;
        keys[replacement].right = gone.right;
    }
    *link = replacement;
    gone.left = gone.right = KEY_NONE;
    --c->key_count;
}

u32 channel_keys_copy(skeleton* s, u32 channel, motion_key* out) {
    motion_channel* c = edit_channel(s, channel, false);
    if (!c || !s->keys) return 0;
    u32 count = 0;
    for (u32 i = 0; i < c->key_count && u32(c->first) + i < s->key_count; ++i) {
        out[count] = s->keys[c->first + i];
        // Links are indices into the skeleton's own array and would mean nothing in the caller's
        // copy.
        out[count].left = out[count].right = KEY_NONE;
        ++count;
    }
    return count;
}

// Needs keys sorted by frame and returns the root's index, or KEY_NONE for none. The middle key
// becomes the root and each half is built likewise: for four keys the root is 1, with 0 on its
// left and 2 on its right, and 3 to the right of 2. Links count from the start of keys, so a run
// inside a larger array must be shifted afterwards.
u16 key_tree_build(motion_key* keys, u32 n) {
    struct builder {
        motion_key* keys;
        u16 build(u32 first, u32 count) {
            if (count == 0) return KEY_NONE;
            u32 mid = first + (count - 1) / 2;
            keys[mid].left = build(first, mid - first);
            keys[mid].right = build(mid + 1, count - (mid - first) - 1);
            return u16(mid);
        }
    };
    return builder{keys}.build(0, n);
}

// Returns a new skeleton, or null if s is already in array form. The source is not freed. Clip
// table and joint trees are shared by pointer, while names, keys, nodes and channel tables are
// fresh copies. The body pose and the extra list are not carried over.
skeleton* skel_to_array(skeleton* s) {
    if (s->flags & SKEL_NODE_ARRAY) return nullptr;
    std::vector<motion_node*> order;
    // The cap matches the 16-bit node_count.
    for (motion_node* n = s->nodes; n && order.size() < 65535; n = n->next)
        order.push_back(n);

    // Names repacked: motion names, then each node's clip and status names.
    std::string names;
    auto add = [&](const char* text) {
        u32 at = u32(names.size());
        names += text;
        names += '\0';
        return at;
    };
    std::vector<u32> motion_names, clip_names, status_names;
    for (u32 i = 0; i < s->motion_count; ++i)
        motion_names.push_back(add(s->motions[i].name));
    for (motion_node* n : order) {
        clip_names.push_back(add(name_at(s->names, s->names_size, n->clip_name)));
        status_names.push_back(add(name_at(s->names, s->names_size, n->status_name)));
    }

    // Each channel's keys in frame order, consecutive, as a balanced tree.
    std::vector<motion_key> keys;
    std::vector<std::vector<motion_channel>> tables(order.size());
    for (u32 j = 0; j < order.size(); ++j) {
        if (!order[j]->channels) continue;
        tables[j].resize(s->channel_count);
        for (u32 c = 0; c < s->channel_count; ++c) {
            const motion_channel& old = order[j]->channels[c];
            std::vector<u16> run;
            // Only keys reachable from a root are gathered, so slots left behind by deleted keys
            // drop out here.
            if (s->keys && old.key_count) in_order(s->keys, old.first, old.key_count, &run);
            u32 first = u32(keys.size());
            for (u16 k : run)
                keys.push_back(s->keys[k]);
            u16 root = key_tree_build(keys.data() + first, u32(run.size()));
            for (u32 k = first; k < keys.size(); ++k) {
                // Shifts links from the run to the whole array. A run of three keys starting at 5
                // is built with root 1 and children 0 and 2, which become root 6 and children 5
                // and 7. KEY_NONE is no index and must stay as it is.
                if (keys[k].left != KEY_NONE) keys[k].left = u16(keys[k].left + first);
                if (keys[k].right != KEY_NONE) keys[k].right = u16(keys[k].right + first);
            }
            tables[j][c] = {0, u8(run.size()), root == KEY_NONE ? KEY_NONE : u16(root + first)};
        }
    }

    auto* t = static_cast<skeleton*>(skel_alloc(sizeof(skeleton), __LINE__));
    t->kind = s->kind;
    t->channel_count = s->channel_count;
    // Keys as trees: skel_free gives the new names, keys and tables back.
    t->flags = u16((s->flags | SKEL_NODE_ARRAY) & ~SKEL_KEY_ARRAYS);
    t->clips = s->clips;
    t->joint_trees = s->joint_trees;
    t->names_size = u32(names.size());
    auto* name_block = static_cast<char*>(skel_alloc(t->names_size, __LINE__));
    std::memcpy(name_block, names.data(), names.size());
    t->names = name_block;
    t->key_count = t->key_capacity = u16(keys.size());
    t->keys = static_cast<motion_key*>(skel_alloc(u32(keys.size() * sizeof(motion_key)), __LINE__));
    if (!keys.empty()) std::memcpy(t->keys, keys.data(), keys.size() * sizeof(motion_key));

    t->node_count = u16(order.size());
    t->nodes =
        static_cast<motion_node*>(skel_alloc(u32(order.size() * sizeof(motion_node)), __LINE__));
    for (u32 j = 0; j < order.size(); ++j) {
        motion_node& n = t->nodes[j];
        n = *order[j];
        n.clip_name = clip_names[j];
        n.status_name = status_names[j];
        n.prev = n.next = nullptr;
        // The struct copy brought along the source's table pointer. It is dropped so that two
        // skeletons never own one table.
        n.channels = nullptr;
        if (!tables[j].empty()) {
            u32 bytes = s->channel_count * u32(sizeof(motion_channel));
            n.channels = static_cast<motion_channel*>(skel_alloc(bytes, __LINE__));
            std::memcpy(n.channels, tables[j].data(), bytes);
        }
    }
    t->motion_count = s->motion_count;
    t->current_motion = s->current_motion;
    t->motions = static_cast<motion*>(skel_alloc(s->motion_count * u32(sizeof(motion)), __LINE__));
    for (u32 i = 0; i < s->motion_count; ++i) {
        const motion& old = s->motions[i];
        motion& m = t->motions[i];
        m.name = t->names + motion_names[i];
        m.node_count = old.node_count;
        m.current = old.current;
        m.first = nullptr;
        // Turns the pointer into the chain into one into the array. Only the first node needs
        // this, since motion_node_at reaches the others by index from it.
        for (u32 j = 0; j < order.size(); ++j) {
            if (order[j] == old.first) m.first = &t->nodes[j];
        }
        // With a count of 0, motion_node_at refuses each index instead of reaching through the
        // null first pointer.
        if (!m.first) m.node_count = 0;
    }
    u32 states = MAX_CHANNELS * u32(sizeof(motion_key));
    t->current_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    t->next_keys = static_cast<motion_key*>(skel_alloc(states, __LINE__));
    return t;
}

// Lays out header, node records, channel tables, keys and names back to back and returns the
// block, which the caller then owns. Offsets count from the start of the block. The tables form a
// grid of nodes by channels: with 3 channels, node 1 and channel 2 use entry 1 * 3 + 2 = 5.
void* skel_pack(skeleton* s, u32* size_out) {
    if (!(s->flags & SKEL_NODE_ARRAY)) return nullptr;
    u32 nodes = s->node_count, channels = s->channel_count;
    u32 node_at = sizeof(mal_header);
    u32 table_at = node_at + nodes * u32(sizeof(mal_node_record));
    u32 key_at = table_at + nodes * channels * u32(sizeof(motion_channel));
    u32 names_at = key_at + s->key_count * u32(sizeof(motion_key));
    u32 size = names_at + s->names_size;
    auto* image = static_cast<u8*>(skel_alloc(size, __LINE__));

    mal_header h{};
    h.one = 1.0f;
    h.node_count = u16(nodes);
    h.node_offset = node_at;
    h.channel_offset = table_at;
    h.key_count = s->key_count;
    h.key_offset = key_at;
    h.names_size = s->names_size;
    h.names_offset = names_at;
    h.kind = s->kind;
    h.channel_count = u8(channels);
    h.flags = s->flags;
    std::memcpy(image, &h, sizeof h);
    for (u32 j = 0; j < nodes; ++j) {
        const motion_node& n = s->nodes[j];
        mal_node_record r{n.flags, n.clip,      n.carried4,  n.blend_frames, n.carried6,
                          n.start, n.end,       n.loop,      n.carried14,    n.speed_threshold,
                          n.speed, n.carried24, n.clip_name, n.status_name};
        std::memcpy(image + node_at + j * sizeof r, &r, sizeof r);
        for (u32 c = 0; c < channels; ++c) {
            // A node without a table still fills its row with empty entries, otherwise the grid's
            // indexing would slip.
            motion_channel e = n.channels ? n.channels[c] : motion_channel{0, 0, KEY_NONE};
            // A loaded list reads each channel's keys from its first one:
            // for a tree over one run of keys, its leftmost key.
            if (!(s->flags & SKEL_KEY_ARRAYS) && e.key_count) {
                // Changes only the local copy, so the skeleton keeps its root. For a run at 5 to 7
                // with root 6 this writes 5.
                while (s->keys[e.first].left != KEY_NONE)
                    e.first = s->keys[e.first].left;
            }
            std::memcpy(image + table_at + (j * channels + c) * sizeof e, &e, sizeof e);
        }
    }
    if (s->key_count) std::memcpy(image + key_at, s->keys, s->key_count * sizeof(motion_key));
    if (s->names_size) std::memcpy(image + names_at, s->names, s->names_size);
    if (size_out) *size_out = size;
    return image;
}
