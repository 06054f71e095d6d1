// The editing form: key trees under a seeded random run of inserts and
// deletes checked against a sorted model after every step, balanced trees,
// nodes appended to a motion, and conversion and packing back to a list the
// loader reads.
#include "ball/motion_fixture.h"
#include "ball/skeleton.h"

#include <map>
#include <random>

namespace {

// Builds skeletons in the editing form and flattens a channel's key tree into a plain frame list,
// so a test can compare the tree with a sorted model.
class SkeletonEdit : public MotionTest {
  protected:
    // The key storage comes from the test heap at 16 bytes a key and passes to the skeleton:
    // skel_free must give it back, as the heap count of the packing test shows. One node is
    // appended because keys are stored on the current node, which an empty skeleton lacks.
    skeleton* editing(u8 channels, u16 capacity) {
        skeleton* s = skel_create_empty();
        s->channel_count = channels;
        auto* keys = static_cast<motion_key*>(OSAllocFromHeap(heap, capacity * 16u));
        skel_set_key_storage(s, keys, capacity);
        motion_nodes_append(s, 1);
        return s;
    }

    // Walks the channel's tree: frames in order, every key between its
    // bounds; returns the frames.
    static std::vector<u16> tree_frames(const skeleton* s, u16 root) {
        std::vector<u16> out;
        struct walker {
            const motion_key* keys;
            std::vector<u16>* out;
            void walk(u16 at, int lo, int hi) {
                if (at == KEY_NONE) return;
                const motion_key& k = keys[at];
                EXPECT_GT(int(k.frame), lo);
                EXPECT_LT(int(k.frame), hi);
                walk(k.left, lo, k.frame);
                out->push_back(k.frame);
                walk(k.right, k.frame, hi);
            }
        };
        // The bounds are exclusive, so -1 and 65536 admit the whole u16 range, 0 and 65535
        // included. A frame stored twice would break the strict comparisons in walk.
        walker{s->keys, &out}.walk(root, -1, 65536);
        return out;
    }
};

TEST_F(SkeletonEdit, KeyTreesFollowARandomRunOfInsertsAndDeletes) {
    skeleton* s = editing(2, 2000);
    // The fixed seed repeats the same run each time, so the step number printed on a failure can
    // be reached again. With 60 frames over 600 steps, inserts often hit an occupied frame and
    // deletes an empty one.
    std::mt19937 rng(0x5eed);
    std::map<u16, s16> model;
    motion_node* node = motion_get_node(s);
    ASSERT_NE(node, nullptr);
    for (int step = 0; step < 600; ++step) {
        u16 frame = u16(rng() % 60);
        if (rng() % 3 && model.size() < 200) {
            // The half checks the rounding: -10000.5 must be stored as -10000 and 9998.5 as 9998,
            // cut toward zero as in the model.
            f32 weight = f32(rng() % 20000) - 10000.5f;
            channel_key_insert(s, 1, 7, frame, weight);
            model[frame] = s16(s32(weight));
        } else {
            // The frame may hold no key; the delete must then leave the tree as it is, just as
            // erase does on the map.
            channel_key_delete(s, 1, frame);
            model.erase(frame);
        }
        // A node without a channel array can hold no keys, so the model must agree before the
        // array is read below.
        if (!node->channels) {
            ASSERT_TRUE(model.empty());
            continue;
        }
        const motion_channel& c = node->channels[1];
        ASSERT_EQ(c.key_count, model.size()) << step;
        std::vector<u16> frames = tree_frames(s, model.empty() ? KEY_NONE : c.first);
        std::vector<u16> expected;
        for (auto& [f, w] : model)
            expected.push_back(f);
        ASSERT_EQ(frames, expected) << step;
        if (model.empty()) continue;
        // The tree walk finds the keys the array rule names: the last key at
        // or before the frame (else the last), the first after it (else the
        // first).
        pose body{};
        // The half frame lies between keys: 20.5 counts a key at 20 as already reached. Frames up
        // to 63.5 pass the highest key frame, 59, so the wrap to the first key is tried too.
        body.track[0].frame = f32(rng() % 64) + 0.5f;
        s->body = &body;
        u16 probe = u16(body.track[0].frame);
        // With keys at 10 and 30, probe 20 wants next 30 and current 10; probes 5 and 35 both want
        // next 10 and current 30.
        auto after = model.upper_bound(probe);
        u16 want_next = after == model.end() ? model.begin()->first : after->first;
        u16 want_current = after == model.begin() ? model.rbegin()->first : std::prev(after)->first;
        const motion_key* next = channel_key_next(s, 1);
        const motion_key* current = channel_key_current(s, 1);
        // The pose lives on the stack of this loop pass, so the skeleton must let go of it before
        // the pass ends and before skel_free.
        s->body = nullptr;
        ASSERT_EQ(next->frame, want_next) << step;
        ASSERT_EQ(current->frame, want_current) << step;
        ASSERT_EQ(current->weight, model[current->frame]);
    }
    EXPECT_EQ(node->channels[0].key_count, 0);
    skel_free(s);
}

// The root of n keys is index (n - 1) / 2: seven keys give 3, then the halves 0 to 2 and 4 to 6
// give 1 and 5. With an even count the spare key falls on the right.
TEST_F(SkeletonEdit, BalancedTreesTakeTheMiddleKeyAsRoot) {
    motion_key keys[7];
    EXPECT_EQ(key_tree_build(keys, 0), KEY_NONE);
    EXPECT_EQ(key_tree_build(keys, 7), 3);
    EXPECT_EQ(keys[3].left, 1);
    EXPECT_EQ(keys[3].right, 5);
    EXPECT_EQ(keys[1].left, 0);
    EXPECT_EQ(keys[1].right, 2);
    EXPECT_EQ(keys[5].left, 4);
    EXPECT_EQ(keys[6].left, KEY_NONE);
    EXPECT_EQ(key_tree_build(keys, 2), 0); // (2 - 1) / 2
    EXPECT_EQ(keys[0].right, 1);
    EXPECT_EQ(keys[0].left, KEY_NONE);
}

TEST_F(SkeletonEdit, AnEmptySkeletonHasOneTestMotionAndTakesNodes) {
    skeleton* s = skel_create_empty();
    EXPECT_STREQ(motion_get_entry(s, 0)->name, "test");
    EXPECT_EQ(motion_get_node(s), nullptr);
    motion_nodes_append(s, 3);
    EXPECT_EQ(s->node_count, 3);
    EXPECT_EQ(motion_get_entry(s, 0)->node_count, 3);
    motion_node* n = motion_node_at(s, 0, 2);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->blend_frames, 10);
    // A fresh node has its end before its start, so code that reads the range must not expect
    // start <= end until both are set.
    EXPECT_EQ(n->start, 1);
    EXPECT_EQ(n->end, 0);
    EXPECT_EQ(n->carried24, 0xffffffffu);
    EXPECT_FLOAT_EQ(n->speed, 1.0f);
    EXPECT_EQ(motion_node_at(s, 0, 1)->next, n);
    EXPECT_EQ(n->prev, motion_node_at(s, 0, 1));
    skel_free(s);
}

TEST_F(SkeletonEdit, AConvertedSkeletonPacksIntoAListTheLoaderReads) {
    s32 before = OSCheckHeap(heap);
    skeleton* s = editing(2, 64);
    motion_nodes_append(s, 1);
    // Makes the second node current, so the inserts, the delete and the speed below go to node 1
    // and node 0 stays without keys.
    motion_get_entry(s, 0)->current = 1;
    for (u16 f : {30, 10, 50, 20, 40})
        channel_key_insert(s, 0, f / 10, f, f * 100.0f);
    // Removing a key from the middle shows that packing follows the tree and not the order or
    // number of inserts.
    channel_key_delete(s, 0, 30);
    motion_get_node(s)->speed = 2.5f;

    skeleton* a = skel_to_array(s);
    ASSERT_NE(a, nullptr);
    // Each step accepts one form: converting an array skeleton gives null, and so does packing one
    // that is still in the editing form.
    EXPECT_EQ(skel_to_array(a), nullptr);
    EXPECT_TRUE(a->flags & SKEL_NODE_ARRAY);
    u32 size = 0;
    auto* image = static_cast<u8*>(skel_pack(a, &size));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(skel_pack(s, nullptr), nullptr);

    skeleton* loaded = skel_instance_create("packed.mal", image, size);
    EXPECT_EQ(loaded->node_count, 2);
    EXPECT_EQ(loaded->motion_count, 0); // the packer writes no motion list
    EXPECT_FLOAT_EQ(loaded->nodes[1].speed, 2.5f);
    const motion_channel& c = loaded->nodes[1].channels[0];
    ASSERT_EQ(c.key_count, 4);
    for (u32 i = 0; i < 4; ++i) {
        const motion_key& k = loaded->keys[c.first + i];
        // Frame 30 was deleted, so indices 0 to 3 hold 10, 20, 40 and 50: from i = 2 on, the
        // formula skips one step.
        EXPECT_EQ(k.frame, u16(10 * (i < 2 ? i + 1 : i + 2)));
        EXPECT_EQ(k.weight, s16(k.frame * 100));
        EXPECT_EQ(k.target, u32(k.frame / 10));
    }
    EXPECT_EQ(loaded->nodes[0].channels[0].key_count, 0);
    motion_key copy[8];
    EXPECT_EQ(channel_keys_copy(s, 1, copy), 0u);

    // The image belongs to the caller and outlives the skeleton loaded from it. The converted copy
    // and its source are freed separately, since neither owns the other.
    skel_free(loaded);
    OSFreeToHeap(heap, image);
    skel_free(a);
    skel_free(s);
    EXPECT_EQ(OSCheckHeap(heap), before);
}

} // namespace
