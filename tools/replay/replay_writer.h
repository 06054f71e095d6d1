// Writes and reads replay blocks in stored form (address words as offsets
// from the block's start), for tests, fuzz seeds and the demo disc's
// replays; and the demo disc's replays themselves, rolled along paths on
// our own floors.
#pragma once
#include "platform/types.h"
#include "save/replay_block.h"

#include <cstring>
#include <string>
#include <vector>

// Stores v at byte at of a block being written (the block is sized first).
template <class T> void replay_writer_put(std::vector<u8>& b, u32 at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A writer's track lists as the layout's plan: the arrays the plan points
// into live here, so the plan is good while this record is.
struct replay_writer_tracks {
    std::vector<u32> a_groups, b_groups, b_sizes;
    replay_track_plan plan;
    template <class A, class B> replay_writer_tracks(const std::vector<A>& a, const std::vector<B>& b) {
        for (const A& t : a)
            a_groups.push_back(t.group);
        for (const B& t : b) {
            b_groups.push_back(t.group);
            b_sizes.push_back(t.state_size);
        }
        plan.a_count = u16(a.size());
        plan.b_count = u16(b.size());
        plan.a_groups = a_groups.data();
        plan.b_groups = b_groups.data();
        plan.b_state_sizes = b_sizes.data();
    }
    replay_writer_tracks(const replay_writer_tracks&) = delete;
    replay_writer_tracks& operator=(const replay_writer_tracks&) = delete;
};

struct replay_desc_track_a {
    u32 group = 0;
    s16 base_frame = 0;
    std::vector<u8> codes; // one per frame of the capacity
};

struct replay_desc_track_b {
    u32 group = 0;
    u32 state_size = 4;
    std::vector<u8> states; // state_size per frame of the capacity
};

// A block as its fields: frames are stored as given, frame k at index k.
struct replay_desc {
    u16 flags = 0;
    u16 stage_id = 331;
    u8 course = 0;
    u8 floor = 0;
    u8 character = 0;
    char name[4] = {};
    f32 demo_priority = 0.0f;
    s16 time_limit = 3000;
    s16 recorded = 0; // 0: the frame count
    s16 end_clock = 0;
    u16 goal_index = 0;
    u16 goal_group = 0;
    f32 goal_velocity[3] = {0, 0, 0};
    u32 stage_frame = 0;
    u32 capacity = 0; // 0: the frame count
    s32 head = -1;    // -1: behind the last frame (0 when that fills the capacity)
    s32 count = -1;   // -1: the frame count
    std::vector<replay_ball_frame> ball;
    std::vector<replay_tilt_frame> tilt; // as many as ball, or none (zeros)
    std::vector<replay_desc_track_a> tracks_a;
    std::vector<replay_desc_track_b> tracks_b;
};

std::vector<u8> replay_write(const replay_desc& d);
// The fields of a stored block; false (why set) when replay_block_check
// refuses it.
bool replay_read(const std::vector<u8>& bytes, replay_desc* out, std::string* why);

// The file name the debug save gives a replay: "%03X%1X.%04X" of stage,
// number and flags.
std::string replay_file_name(u16 stage, u32 number, u16 flags);

// The demo disc's replays: rolls from start to goal (and one off the edge)
// on the demo course's floors, at 50 ticks a second; file name and bytes.
struct replay_demo_file {
    std::string name;
    std::vector<u8> bytes;
};
std::vector<replay_demo_file> replay_demo_files();
