// Until the loaders have fuzz targets: files from the writers with a few
// bytes changed at seeded random places either load and play (every clip,
// every node) without fault, or stop with a message naming the file.
#include "ball/pose_fixture.h"
#include "ball/skeleton.h"

#include <cstdlib>
#include <random>

namespace {

// Each test adds the loop index to its own base seed (100, 200 or 300). With 12 mutants the ranges
// stay apart, and the seed printed on failure is enough to rebuild the file.
constexpr int MUTANTS = 12;

// Takes the file by value, so the caller's bytes stay intact for the next mutant. The file must
// not be empty, because its size is the divisor that picks a position.
std::vector<u8> mutate(std::vector<u8> f, u32 seed) {
    std::mt19937 rng(seed);
    u32 n = 1 + rng() % 4;
    // One to four writes. Positions can repeat and a new byte can equal the old one, so fewer
    // bytes may differ than n says.
    for (u32 i = 0; i < n; ++i)
        f[rng() % f.size()] = u8(rng());
    return f;
}

// Exit status 0 with nothing said, or 1 with the file named.
bool played_or_refused(int status) {
    // WIFEXITED is false when a signal ends the child, so a segmentation fault or an abort fails
    // the test whatever was printed.
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}
// Matched against the child's stderr: either empty, or containing a name such as "mutant.mta: ".
// The intact files are loaded under other names, so a message blaming one of them does not match.
constexpr const char* SAID = "^$|mutant\\.[a-z]+: ";

class Mutants : public PoseTest {
  protected:
    std::vector<u8> clips_file() {
        mta_clip a{"a",
                   30,
                   {curves({{RZ_, {{0, 0, 0, 0, 3}, {0, 15, 45}, {1, 30, 0}}}}),
                    curves({{TX_, hold(1)}, {SX_, ramp(0, 1, 30, 2)}})}};
        mta_clip b{"b", 10, {mta_joint{}, curves({{RX_, {{2, 0, 5}, {0, 5, 5}}}})}};
        return mta_build({a, b});
    }
    // A chain of three joints, the count ClipTables passes to pose_block_size.
    std::vector<u8> tree_file() {
        skl_joint arm{"arm", 0, JOINT_BEND_POSITIVE};
        arm.offset = {1, 0, 0};
        skl_joint hand{"hand", 1, JOINT_CHAIN_END};
        hand.offset = {1, 0, 0};
        return motion_table_build({{"k0", skl_build({{"root"}, arm, hand})}});
    }
    // The nodes name clips "a" and "b" from clips_file. The second node is a copy, so it keeps end
    // 30 although clip b is built with 10.
    std::vector<u8> list_file() {
        mal_node n;
        n.clip = "a";
        n.status = "s";
        n.end = 30;
        n.blend_frames = 3;
        n.channels = {{{0, 5, 0, "x"}, {2, 20, 5000, "y"}}, {{0, 0, 10000, "x"}}};
        mal_node m = n;
        m.clip = "b";
        m.flags = NODE_PINNED | NODE_CROSS_FADE;
        return mal_build({0, 2, {{"one", {n, m}}, {"two", {m}}}});
    }

    // The pose needs its table set first. The clip count comes from the loaded table, so a changed
    // count that the loader accepts is followed here too.
    static void play(pose* p) {
        for (u32 c = 0; c < motion_table_count(p->table); ++c) {
            pose_start_motion(p, nullptr, c, 2, BLEND_CROSS_FADE);
            for (int i = 0; i < 4; ++i)
                pose_update(p);
            pose_update_between(p, 0, 9, 0.5f);
        }
    }
    // Counts are read from the skeleton, and the blends are computed only to exercise the reads;
    // their values are not checked. Frees the skeleton, so the caller must not use it afterwards.
    void play_skeleton(skeleton* s) {
        for (u32 m = 0; m < s->motion_count; ++m) {
            for (u32 n = 0; n < motion_get_entry(s, m)->node_count; ++n) {
                skel_motion_request(s, m, n);
                channel_blend b;
                for (int i = 0; i < 3; ++i) {
                    skel_update(s);
                    for (u32 c = 0; c < s->channel_count; ++c)
                        skel_channel_blend(s, c, &b);
                }
            }
        }
        skel_free(s);
    }

    static constexpr u32 RX_ = 3, RZ_ = 5, TX_ = 6, SX_ = 0;
};

TEST_F(Mutants, ClipTables) {
    std::vector<u8> tree = tree_file(), clips = clips_file();
    motion_table* trees =
        motion_table_load("trees.ska", load(tree), u32(tree.size()), MOTION_TABLE_JOINT_TREES);
    for (int i = 0; i < MUTANTS; ++i) {
        std::vector<u8> f = mutate(clips, 100 + i);
        u8* image = load(f);
        // The block runs in a child process, so a crash or exit there leaves the parent free to
        // try the next seed. It must end in an exit, since falling out of the block fails the
        // test.
        EXPECT_EXIT(
            {
                motion_table* t =
                    motion_table_load("mutant.mta", image, u32(f.size()), MOTION_TABLE_CLIPS);
                auto* p = static_cast<pose*>(OSAllocFromHeap(heap, pose_block_size(3)));
                pose_create(p, pose_block_joints(p), motion_table_entry(trees, 0));
                pose_set_table(p, t);
                play(p);
                std::exit(0);
            },
            played_or_refused, SAID)
            << "seed " << 100 + i;
    }
}

TEST_F(Mutants, JointTrees) {
    std::vector<u8> tree = tree_file(), clips = clips_file();
    motion_table* t =
        motion_table_load("clips.mta", load(clips), u32(clips.size()), MOTION_TABLE_CLIPS);
    for (int i = 0; i < MUTANTS; ++i) {
        std::vector<u8> f = mutate(tree, 200 + i);
        u8* image = load(f);
        EXPECT_EXIT(
            {
                motion_table* trees =
                    motion_table_load("mutant.ska", image, u32(f.size()), MOTION_TABLE_JOINT_TREES);
                for (u32 k = 0; k < motion_table_count(trees); ++k) {
                    u8* tree_image = motion_table_entry(trees, k);
                    u32 joints = reinterpret_cast<joint_tree_header*>(tree_image)->joint_count;
                    // The block is sized from the joint count in the mutated header, not from the
                    // three joints originally written.
                    auto* p = static_cast<pose*>(OSAllocFromHeap(heap, pose_block_size(joints)));
                    pose_create(p, pose_block_joints(p), tree_image);
                    pose_set_table(p, t);
                    pose_set_mirror(p, hand_mirror_table, HAND_MIRROR_COUNT);
                    p->flags |= POSE_MIRRORED;
                    play(p);
                }
                std::exit(0);
            },
            played_or_refused, SAID)
            << "seed " << 200 + i;
    }
}

TEST_F(Mutants, MotionLists) {
    std::vector<u8> tree = tree_file(), clips = clips_file(), list = list_file();
    motion_table* trees =
        motion_table_load("trees.ska", load(tree), u32(tree.size()), MOTION_TABLE_JOINT_TREES);
    motion_table* t =
        motion_table_load("clips.mta", load(clips), u32(clips.size()), MOTION_TABLE_CLIPS);
    for (int i = 0; i < MUTANTS; ++i) {
        std::vector<u8> f = mutate(list, 300 + i);
        u8* image = load(f);
        u8* extra = load(list);
        // The intact extra list joins only if the mutated one has at most two channels. The
        // resolver turns a name into its first character's code, so "x" gives 120.
        EXPECT_EXIT(
            {
                skeleton* s = skel_instance_create("mutant.mal", image, u32(f.size()));
                s->kind = 0;
                skel_set_joint_table(s, trees);
                skel_set_motion_table(s, t);
                skel_motion_assign(s);
                skel_set_extra_base(s, 100);
                if (s->channel_count <= 2)
                    skel_add_motion_list(s, "extra.mal", extra, u32(list.size()));
                skel_channel_resolve(
                    s, 0, [](void*, const char* n) { return u16(n[0]); }, nullptr);
                play_skeleton(s);
                std::exit(0);
            },
            played_or_refused, SAID)
            << "seed " << 300 + i;
    }
}

} // namespace
