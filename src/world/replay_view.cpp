/*
 * Finds the shown player's replay slot; the mask keeps the index within the four entries.
 */
#include "world/replay_view.h"

replay_playback_record replay_playback;
replay_view_queries replay_view;

s32 replay_playback_slot() {
    return replay_playback.slot[replay_playback.player & 3];
}
