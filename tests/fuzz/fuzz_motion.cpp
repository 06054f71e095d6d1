// The motion target: one of the character animation files, picked by the
// input's first byte, loaded beside the demo disc's other animation files
// and then played as the game plays it: every clip of a clip table on a
// pose, every joint tree of a joint-tree table posed (mirrored too), a joint
// tree posed under the body and face clips, a motion list (the common or the
// extra one) built into a skeleton whose every node is requested and run.
#include "ball/motion_table.h"
#include "ball/pose.h"
#include "ball/skeleton.h"
#include "core/math/math_mtx.h"
#include "core/os/os.h"
#include "fuzz/fuzz_support.h"
#include "motion/ape_demo.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

enum motion_input : u8 {
    INPUT_CLIPS,       // ".mta"
    INPUT_JOINT_TREES, // "skel.ska"
    INPUT_JOINT_TREE,  // ".skl"
    INPUT_LIST,        // ".mal", the skeleton's own list
    INPUT_EXTRA_LIST,  // ".mal", added to a skeleton of the demo's list
    INPUT_KINDS
};

// Plays are capped so that a large but sound file stays within the time-out.
constexpr u32 MAX_CLIPS = 24;
constexpr u32 MAX_TREES = 24;
constexpr u32 MAX_MOTIONS = 24;
constexpr u32 MAX_NODES = 8;

const std::vector<u8>& demo_file(const std::string& name) {
    static const std::map<std::string, std::vector<u8>> files = [] {
        std::map<std::string, std::vector<u8>> m;
        for (auto& [n, bytes] : ape_demo_motion_files())
            m[n] = std::move(bytes);
        return m;
    }();
    auto it = files.find(name);
    if (it == files.end()) __builtin_trap();
    return it->second;
}

std::string kind0(const char* suffix) {
    return std::string(ape_kind_table[0].name) + suffix;
}

// A fresh copy of a demo file in console memory (loaders relocate in place).
u8* demo_image(const std::string& name, u32* size) {
    const std::vector<u8>& f = demo_file(name);
    *size = u32(f.size());
    u8* p = fuzz::place_file(f.data(), f.size());
    if (!p) __builtin_trap();
    return p;
}

motion_table* demo_table(const std::string& name, motion_table_kind kind) {
    u32 size;
    u8* image = demo_image(name, &size);
    return motion_table_load(name.c_str(), image, size, kind);
}

pose* pose_on(const void* tree, motion_table* clips) {
    const u32 joints = static_cast<const joint_tree_header*>(tree)->joint_count;
    auto* p = static_cast<pose*>(OSAllocFromHeap(OSGetCurrentHeap(), pose_block_size(joints)));
    if (!p) return nullptr;
    pose_create(p, pose_block_joints(p), tree);
    pose_set_table(p, clips);
    return p;
}

void play(pose* p) {
    if (!p) return;
    const u32 clips = std::min(motion_table_count(p->table), MAX_CLIPS);
    for (u32 c = 0; c < clips; ++c) {
        motion_find_by_name(p->table, motion_table_name(p->table, c));
        pose_start_motion(p, nullptr, c, 2, BLEND_CROSS_FADE);
        for (int i = 0; i < 4; ++i)
            pose_update(p);
        pose_update_between(p, 0, 9, 0.5f);
    }
}

void play_skeleton(skeleton* s) {
    const u32 motions = std::min<u32>(s->motion_count, MAX_MOTIONS);
    for (u32 m = 0; m < motions; ++m) {
        const u32 nodes = std::min<u32>(motion_get_entry(s, m)->node_count, MAX_NODES);
        for (u32 n = 0; n < nodes; ++n) {
            skel_motion_request(s, m, n);
            channel_blend b;
            for (int i = 0; i < 3; ++i) {
                skel_update(s);
                for (u32 c = 0; c < s->channel_count; ++c)
                    skel_channel_blend(s, c, &b);
            }
        }
    }
    const u32 extras = std::min<u32>(s->extra_motion_count, MAX_MOTIONS);
    for (u32 m = 0; m < extras; ++m) {
        skel_motion_request(s, s->extra_base + m, 0);
        skel_update(s);
    }
}

u16 first_letter(void*, const char* name) {
    return u16(u8(name[0]));
}

// A skeleton of the list as the ape's set-up makes it: joint trees, body
// clips, motions assigned, the extra list on top when given, channels
// resolved.
void run_skeleton(const char* name, u8* list, u32 list_size, const char* extra_name, u8* extra,
                  u32 extra_size) {
    motion_table* trees = demo_table("skel.ska", MOTION_TABLE_JOINT_TREES);
    motion_table* clips = demo_table(kind0("_main.mta"), MOTION_TABLE_CLIPS);
    skeleton* s = skel_instance_create(name, list, list_size);
    skel_set_joint_table(s, trees);
    skel_set_motion_table(s, clips);
    skel_motion_assign(s);
    skel_set_extra_base(s, 100);
    if (extra) skel_add_motion_list(s, extra_name, extra, extra_size);
    for (u32 c = 0; c < s->channel_count; ++c)
        skel_channel_resolve(s, c, first_letter, nullptr);
    play_skeleton(s);
    skel_free(s);
}

} // namespace

namespace fuzz {

void motion_target(const u8* data, size_t size) {
    if (size < 1) return;
    static const bool mtx_ready = (mtx_lib_init(), true);
    (void)mtx_ready;
    console_boot();
    OSSetCurrentHeap(OSCreateHeap(OSGetArenaLo(), OSGetArenaHi()));
    const u8 input = data[0] % INPUT_KINDS;
    const u32 file_size = u32(size - 1);
    u8* image = place_file(data + 1, file_size);
    if (!image) return;

    switch (input) {
    case INPUT_CLIPS: {
        motion_table* trees = demo_table("skel.ska", MOTION_TABLE_JOINT_TREES);
        motion_table* clips = motion_table_load("fuzz.mta", image, file_size, MOTION_TABLE_CLIPS);
        play(pose_on(motion_table_entry(trees, 0), clips));
        break;
    }
    case INPUT_JOINT_TREES: {
        motion_table* clips = demo_table(kind0("_main.mta"), MOTION_TABLE_CLIPS);
        motion_table* trees =
            motion_table_load("fuzz.ska", image, file_size, MOTION_TABLE_JOINT_TREES);
        const u32 n = std::min(motion_table_count(trees), MAX_TREES);
        for (u32 k = 0; k < n; ++k) {
            motion_find_by_name(trees, motion_table_name(trees, k));
            pose* p = pose_on(motion_table_entry(trees, k), clips);
            if (!p) continue;
            pose_set_mirror(p, hand_mirror_table, HAND_MIRROR_COUNT);
            p->flags |= POSE_MIRRORED;
            play(p);
        }
        break;
    }
    case INPUT_JOINT_TREE: {
        joint_tree_check("fuzz.skl", image, file_size);
        play(pose_on(image, demo_table(kind0("_main.mta"), MOTION_TABLE_CLIPS)));
        play(pose_on(image, demo_table(kind0("_face.mta"), MOTION_TABLE_CLIPS)));
        break;
    }
    case INPUT_LIST:
        run_skeleton("fuzz.mal", image, file_size, nullptr, nullptr, 0);
        break;
    case INPUT_EXTRA_LIST: {
        u32 list_size;
        const std::string name = kind0("_common.mal");
        u8* list = demo_image(name, &list_size);
        run_skeleton(name.c_str(), list, list_size, "fuzz.mal", image, file_size);
        break;
    }
    }
}

} // namespace fuzz
