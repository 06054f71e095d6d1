// The ten soft-stream ports: music (a music row) and long streamed effects
// (a streamed-effect row) from ADX files on disc. A port binds an id to the
// stream slot of the same number, carries a linear volume fade and starts in
// two phases: a request prepares the port and takes a slot, the real start
// follows two ticks later from the per-tick work. The ports also make the
// effect master `se_master`, with which sound effects follow the loudness of
// the music.
#pragma once
#include "platform/types.h"
#include "sound/stream_slot.h"

constexpr s32 SOFT_STREAM_PORTS = 10;
constexpr u16 SOFT_STREAM_ID_FREE = 0xFFFF;
constexpr u16 SOFT_STREAM_ID_CARRIER = 0xFFFE;
// Streamed effects on a music port carry their row plus this.
constexpr s32 SOFT_STREAM_SE_ON_MUSIC = 157;

enum : u8 {
    SOFT_STREAM_MUSIC = 0,
    SOFT_STREAM_SE = 1,
    SOFT_STREAM_CARRIER = 3,
    SOFT_STREAM_FREE = 255,
};
enum : u8 {
    SOFT_STREAM_IDLE = 0, // started or idle
    SOFT_STREAM_PREPARING = 2,
    SOFT_STREAM_ISSUED = 3, // until the slot is seen in use
};
enum : u8 {
    SOFT_STREAM_PREPARE = 0,
    SOFT_STREAM_REFUSED = 1,
    SOFT_STREAM_START_NOW = 2,
    SOFT_STREAM_EFFECT = 0x10,
};

struct soft_stream_fade_state {
    s32 total; // ticks; 0: no fade running
    s32 done;
    s8 start;
    s8 current; // 0-100
    s8 delta;   // target - start
};

struct soft_stream_request {
    u16 id;
    s8 volume;
    s8 pan;
    s8 depth;
};

struct soft_stream_port {
    s32 handle; // slot handle; -1 none, -2 while the start is pending
    u16 id;
    u8 kind;
    u8 effect; // a music port carrying an effect stream
    soft_stream_fade_state fade;
    s8 slot;
    soft_stream_request request;
    s8 countdown; // ticks until the delayed start; -1 none
    u8 start_state;
    s32 pending_handle;
    stream_record record;
    char path[64]; // what the record's path points at
};
extern soft_stream_port soft_stream_ports[SOFT_STREAM_PORTS];

// The effect master (0-1) and the music scale (0.01-1), with their values of
// the previous tick; the music-mute flag (only the loadable modules set it).
extern f32 se_master, se_master_prev;
extern f32 bgm_scale, bgm_scale_prev;
extern u8 bgm_mute;
// The last row names the debug menu shows.
extern char soft_stream_name[64];
extern char soft_stream_se_name[64];

// Every port free, no fades.
void soft_stream_reset();

s16 get_smgr_port(u8 kind, s32 id, u8 find_only, s32 unused);
s16 SoftStreamStart(u8 mode, s32 id, s8 volume);
void SoftStreamSEReq(u8 mode, s32 row, s8 volume, s8 pan, s8 depth);
s16 soft_stream_start_vol(s32 id, s8 volume);
s16 soft_stream_start_bgm(s32 id);
s16 soft_stream_start_mode1(s32 id);
void soft_stream_se_start(s32 row, s8 volume, s8 pan, s8 depth);

// Fades the music port of id (-1, or an id without a port: every port) to
// target (0-100) over ticks.
void soft_stream_fade(s32 id, u32 ticks, s8 target);
void soft_stream_fade_out(s32 id, s8 target);
void soft_stream_se_volume(s32 row, s8 volume);

void soft_stream_stop(s32 id);
void soft_stream_se_stop(s32 row);
void bgm_stop_all();
void se_stream_stop_all();
void soft_stream_pause(s32 id, u8 mark);
void soft_stream_resume(s32 id);

s16 soft_stream_is_active(s32 id);
u8 soft_stream_looped(s32 id);
s32 soft_stream_loop_count(s32 id);
void soft_stream_set_count_offset(s32 id, s8 offset);
s16 soft_stream_se_is_active(s32 row);

// The per-tick work: the delayed starts, the reaping, the fades and volumes.
void soft_stream_frame();
void soft_stream_se_prepared_start();
void soft_stream_prepared_start();
void soft_stream_reap();
void soft_stream_update();
void se_master_update();
s16 bgm_loudest_port();
// The volume percent (0-100) a music port at current volume plays at:
// trunc(100 sin(min(164 c, 16384) units of a 65536 turn)), c = trunc(current
// x bgm_scale), 0 while the music is muted.
s8 soft_stream_volume_percent(s8 current);
// Whether the port's stream runs: its slot has been refilled or has looped,
// and plays.
bool soft_stream_port_runs(s32 port);
// Releases the port (stops its slot) when its slot is in use and its start
// has happened.
void soft_stream_port_stop(s32 port);
