// Poses built from joint trees and clip tables that the tests write.
#pragma once
#include "ball/motion_fixture.h"
#include "ball/motion_table.h"
#include "ball/pose.h"
#include "core/math/math_mtx.h"

#include <initializer_list>
#include <utility>

// Turns joint and curve lists into a ready pose: make_pose() builds and checks the tree, creates
// the pose and attaches the clip table. No clip is playing yet; tests choose one with
// pose_set_motion() before updating.
class PoseTest : public MotionTest {
  protected:
    void SetUp() override {
        MotionTest::SetUp();
        mtx_lib_init();
    }

    // The vector dies on return, so the table lives in the memory load() gave, not in the vector.
    motion_table* clips(const std::vector<mta_clip>& list) {
        std::vector<u8> file = mta_build(list);
        return motion_table_load("test.mta", load(file), u32(file.size()), MOTION_TABLE_CLIPS);
    }
    pose* make_pose(const std::vector<skl_joint>& joints, const std::vector<mta_clip>& list) {
        std::vector<u8> skl = skl_build(joints);
        u8* tree = load(skl);
        joint_tree_check("test.skl", tree, u32(skl.size()));
        // One block holds the pose and its joints, so its size depends on the joint count. The
        // memory is raw until pose_create() runs.
        auto* p = static_cast<pose*>(OSAllocFromHeap(heap, pose_block_size(u32(joints.size()))));
        pose_create(p, pose_block_joints(p), tree);
        pose_set_table(p, clips(list));
        return p;
    }

  public:
    // A constant curve, and a linear ramp between two frames.
    static std::vector<mta_key> hold(f32 v) { return {{1, 0, v}}; }
    // Flag 1 makes the segment linear: ramp(0, 0, 10, 10) gives 1 at frame 1.
    static std::vector<mta_key> ramp(u16 f0, f32 v0, u16 f1, f32 v1) {
        return {{1, f0, v0}, {1, f1, v1}};
    }
    // Channels: 0-2 scale, 3-5 rotation (degrees), 6-8 translation.
    static mta_joint curves(std::initializer_list<std::pair<int, std::vector<mta_key>>> list) {
        mta_joint j;
        for (const auto& [channel, keys] : list)
            j.curves[channel] = keys;
        return j;
    }
};

// The arguments are evaluated repeatedly, so they must have no side effects.
#define EXPECT_ROW(m, row, x, y, z)                                                                \
    do {                                                                                           \
        EXPECT_NEAR((m)[row][0], x, 1e-4f);                                                        \
        EXPECT_NEAR((m)[row][1], y, 1e-4f);                                                        \
        EXPECT_NEAR((m)[row][2], z, 1e-4f);                                                        \
    } while (0)
