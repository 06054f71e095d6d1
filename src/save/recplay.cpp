// The replay code of the saves subsystem fills this in; until then no replay
// is ever held or recorded.
#include "save/recplay.h"

#include "save/replay_demo.h"

void recplay_init() {}
void recplay_main() {}
void recplay_dest(s32) {}

void replay_free_all() {}

void replay_module_init() {}

void replay_free(s32) {}

replay_playback_record replay_playback;

f32 replay_stage_frame(s32, f32) {
    return 0.0f;
}

void replay_get_counter(s32, s32, f32 out[2], f32) {
    out[0] = 0.0f;
    out[1] = 0.0f;
}

void replay_get_object(s32, s32, s32, void* out) {
    *static_cast<f32*>(out) = 0.0f;
}

void replay_get_tilt(s32, s16 out[2], f32) {
    out[0] = 0;
    out[1] = 0;
}

void replay_get_ball(s32, replay_ball_frame*, f32) {}

f32 replay_frame_count(s32 slot) {
    if (replay_fed_slots && slot >= 0 && slot < replay_fed_count)
        return replay_fed_slots[slot].frames;
    return 0.0f;
}
