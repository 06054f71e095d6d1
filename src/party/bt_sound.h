// The party games' own sound service: one sound set (an effect-server bank
// pair and a MusyX bank) loaded and released by name, up to 32 streamed
// tracks on the disc-track player, a per-tick machine that switches, pauses,
// fades and stops them, and three one-line effect calls. Volumes run 0..255.
#pragma once
#include "core/math/math_types.h"
#include "platform/types.h"
#include "sound/GCDTKEmu.h"

constexpr s32 BT_SND_TRACKS = 32;
// The set's place among the pushed banks: clear of the resident groups'
// ids, whose first bank is 0.
constexpr u16 BT_SND_BANK_ID = 40;
// Ticks of the fade-out that bt_snd_stop starts.
constexpr s32 BT_SND_STOP_TICKS = 32;

enum : s32 {
    BT_STREAM_STOPPED = 0,
    BT_STREAM_PLAYING = 1,
    BT_STREAM_PAUSED = 2,
    BT_STREAM_STOPPING = 3,
};

struct bt_snd_state_t {
    u32 reserved_a;
    void* script;
    u32 reserved_b;
    void* samples;
    s32 track_count;
    s32 current_track;
    s32 queued_track;
    s32 second_queued_track;
    s32 stream_state;
    u8 pause_request;
    u8 queued_flag;
    s32 fade_counter;
    s32 fade_target;
    s32 fade_start;
    s32 fade_length;
    s32 volume_hold;
    u8 flush_done;
    u8 volume;
};
extern bt_snd_state_t bt_snd_state;
extern dtk_track bt_snd_tracks[BT_SND_TRACKS];
extern u32 bt_snd_track_words[BT_SND_TRACKS];

// What the service asks of the track player and the effect player, as a
// table so that a test can stand a recorder in for them.
struct bt_snd_ops_t {
    s32 (*queue_track)(const char* path, dtk_track* track, u32 event_mask, dtk_callback callback);
    void (*flush_tracks)(void (*done)());
    void (*set_state)(u32 state);
    u32 (*get_state)();
    void (*next_track)();
    void (*prev_track)();
    dtk_track* (*current_track)();
    s32 (*position)(u32* rate);
    s32 (*length)();
    void (*set_volume)(u8 left, u8 right);
    s32 (*start_se)(s32 id, s32 volume, s32 pan, s32 studio);
};
extern bt_snd_ops_t bt_snd_ops;
extern const bt_snd_ops_t bt_snd_ops_default;

void bt_snd_load(const char* name);
void bt_snd_load_game_lang(const char* name);
void bt_snd_stop_wait();
void bt_snd_stop_wait_b();
void bt_snd_flush_done();
s32 bt_snd_stream_add(const char* name, u32 word);
void bt_snd_queue(s32 track);
void bt_snd_update();
void bt_snd_fade(s32 level, s32 ticks);
void bt_snd_volume(s32 level);
void bt_snd_stop();
void bt_se(s32 id);
void bt_se_pan(s32 id, s32 volume, s32 pan);
void bt_se_at(s32 id, const vec3* position);

// The pan of a view-space point: 64 straight ahead or behind, toward 0 on
// the left and 128 on the right.
s32 bt_se_pan_of(f32 x, f32 z);
// The collection path of a set for a language value.
void bt_snd_collection_path(const char* name, s32 language, char* out, u32 size);
// Tests: the state as the program starts.
void bt_snd_reset_for_tests();
