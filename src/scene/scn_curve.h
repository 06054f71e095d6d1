// Key curves of the scene objects: each node carries up to ten channels
// (alpha, position, rotation, scale) bound to the scene file's key arrays and
// evaluated with a cursor that only moves forward, so a tick costs one
// comparison per channel plus one step per key passed.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"

struct scn_channel {
    u16 count; // 0: the channel is absent
    u16 index;
    const u16* time;
    const u8* kind;
    const f32* values;
};

enum : u32 {
    SCN_CH_ALPHA = 0,
    SCN_CH_POS_X = 1,
    SCN_CH_ROT_X = 4,
    SCN_CH_SCALE_X = 7,
    SCN_CHANNELS = 10,
};

enum : u32 {
    SCN_NODE_CREATED = 0x20000,
    SCN_NODE_EVAL_CLEAR = 0x4000 | 0x8000,
};

struct scn_node_state {
    u32 flags; // 0 marks the entry after the last node
    scn_channel channels[SCN_CHANNELS];
    f32 alpha;
    vec3 position;
    vec3 rotation; // radians
    mtx rotation_mtx;
    vec3 scale;
    mtx second;
};

// The cursor over a node block's arrays while channels are bound.
struct scn_bind_cursor {
    const u16* map;
    const u16* counts;
    const u16* times;
    const u8* kinds;
    const f32* values;
};

struct scn_node_block;
scn_bind_cursor scn_bind_cursor_of(const scn_node_block* block);

void scnplay_channel_bind(scn_bind_cursor* cursor, scn_channel* channel);
void scnplay_channels_setup(scn_node_state* nodes, scn_bind_cursor* cursor);

f32 scn_key_eval(scn_channel* channel, f32 t);
void scn_node_eval_position(scn_node_state* node, f32 t);
void scn_node_eval_rotation(scn_node_state* node, f32 t);
void scn_node_eval_scale(scn_node_state* node, f32 t);
void scn_nodes_eval(scn_node_state* nodes, f32 t);

// Alpha 1.0 within 2^-23 shows an object; anything else hides it.
bool scn_alpha_shown(f32 alpha);

// What the world backgrounds ask of the running scene.
void scnplay_status_bg(u8 out[2]);
bool scnplay_status_event();
f32 scnplay_status_progress();
