// Writes compact replays in stored form (address words as offsets) and the
// card's replay data file around them (file header, 24-byte head, packed
// replay), for tests, fuzz seeds and benchmarks.
#pragma once
#include "platform/types.h"

#include <string>
#include <vector>

struct creplay_desc_tick {
    f32 position[3] = {0, 0, 0}; // where the ball truly was
    s16 rotation[3] = {0, 0, 0};
    s8 normal[3] = {0, 127, 0};
    s8 impact = 0;
    u32 flags = 0; // the ball's flag word (the 16-bit delta bit is added)
    s16 tilt[2] = {0, 0};
};

struct creplay_desc_track_a {
    u16 group = 0;
    s16 base_frame = 0;
    std::vector<u8> codes; // one per tick
};

struct creplay_desc_track_b {
    u16 group = 0;
    u16 state_size = 4;
    std::vector<u8> states; // state_size per tick
};

struct creplay_desc {
    u16 flags = 0x2000 | 0x1; // 50 ticks a second, goal
    u16 stage_id = 331;
    u8 course = 0;
    u8 floor = 1;
    u8 character = 0;
    u8 ball_colour = 0; // the shell colour index + 1; 0: not kept
    char name[4] = {};
    s32 score_gain = 100;
    s16 time_limit = 3000;
    s16 end_clock = 0;
    u16 goal_index = 0;
    u16 goal_group = 0;
    f32 goal_velocity[3] = {0, 0, 0};
    f32 start[3] = {0, 0, 0};
    u32 stage_frame = 0;
    u32 capacity = 0; // 0: the tick count
    std::vector<creplay_desc_tick> ticks;
    std::vector<creplay_desc_track_a> tracks_a;
    std::vector<creplay_desc_track_b> tracks_b;
};

// The block: positions stored as 16-bit deltas from a running position that
// adds back what each delta decodes to, as the recorder does.
std::vector<u8> creplay_write(const creplay_desc& d);
// The card's data file of a replay: header (kind 2, comment, CRC over the
// card size), the 24-byte head from the block and the packed block.
std::vector<u8> creplay_card_file(const std::vector<u8>& block, const std::string& comment);
// A rolled floor: ticks of a ball running a curving path, for fixtures.
creplay_desc creplay_rolled(u32 ticks, u32 seed);
