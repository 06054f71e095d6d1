// The SOUND event: starts the cue once per tick, keeps the volumes of the
// playing voices in step with the effect master and with each other, and
// runs the ambience and Auto Surround.
#include "sound/sound.h"

#include "core/debug/debug_mode.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmu.h"
#include "sound/MusyXEmuSe.h"
#include "sound/soft_stream.h"
#include "sound/sound_ambience.h"
#include "sound/sound_group.h"
#include "sound/sound_ics.h"
#include "sound/sound_report.h"
#include "sound/sound_request.h"
#include "sound/sound_surround.h"
#include "sound/sound_tables_music.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Turns queued cue entries into mixer voices and tracks them in sound_voice_table, one handle per
// slot and row, with -1 for none. SoundEffectInit clears the cue, timers and sends.
// sound_event_main then drops ended voices and refreshes volumes before it starts new cues, and
// sound_event_dest stops or lets go of what is left. Starting and refreshing both scale by
// sound_ducking, which reads the same voice table. The group functions at the end unload and
// reload the resident sound groups around heap-layout changes.
s8 se_volume_setting = 100;
// Starts equal to the setting, so mxeSetSeVolume is first called when the setting moves away from
// 100.
s8 se_volume_applied = 100;
u8 sound_effect_ready;

namespace {

constexpr s32 EFFECT_BUFFER_BYTES = 131072;
// In bowling, the effect that rings while the music is held low stays barely
// audible; effect 406 is silenced whenever the master changes.
constexpr s32 SILENCED_EFFECT = 406;
constexpr s32 BOWLING_KEPT[] = {605, 3007};

struct se_param {
    u8 controller;
    u16 value;
};
struct se_param_list {
    u8 count;
    se_param* pairs;
};

bool game_paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

// Truncates before clamping: 0.9 gives 0 and 130.7 gives 127.
u8 clamp_volume(f32 v) {
    return u8(std::clamp(s32(v), 0, 127));
}

// The voice must hold a live handle. exceptions is true only when a master change causes the
// refresh; the bowling rule comes last and so overrides the silenced effect.
void refresh_voice(s32 slot, s32 row, bool exceptions) {
    sound_voice& v = sound_voice_table[slot][row];
    const sound_entry& e = sound_table[row];
    const f32 factor = sound_ducking(slot, row);
    f32 volume = f32(v.volume) * factor;
    if (!(e.flags & SOUND_FLAG_NO_MASTER)) volume *= se_master;
    if (exceptions) {
        if (e.effect == SILENCED_EFFECT) volume = 0;
        if (mode.game_kind == GAME_KIND_BOWLING && std::fabs(bgm_scale - 0.25f) < FLT_EPSILON)
            for (s32 id : BOWLING_KEPT)
                if ((v.handle >> 16) == id) volume = 1;
    }
    mxeSetSeParam(v.handle, 7, clamp_volume(volume));
}

} // namespace

// The asking slot is left out, so a voice never quiets itself. Two other voices at volume 127 give
// 1 - 0.5 x 2/8 x 1 = 0.875.
f32 sound_ducking(s32 slot, s32 row) {
    s32 n = 0, sum = 0;
    for (s32 s = 0; s < SOUND_SLOTS; ++s) {
        if (s == slot || sound_voice_table[s][row].handle == -1) continue;
        ++n;
        sum += sound_voice_table[s][row].volume;
    }
    if (n == 0) return 1.0f;
    const f32 mean = f32(sum) / f32(n);
    return 1.0f - 0.5f * (f32(n) / 8.0f) * (mean / 127.0f);
}

s32 sound_start_effect(s32 effect, s32 volume, s32 pan, void* params) {
    // Nothing answers before the first bank is pushed.
    if (!mxe_state || mxe_state->bank_list.IsEmpty()) return -1;
    return mxeStartSe(effect, volume, pan, 0, params);
}

void sound_cue_start(sound_cue_entry* entry) {
    // Pan is a signed 7-bit offset moved to 0-127: 0 becomes 64, -64 becomes 0 and 63 becomes 127.
    const s32 pan = (s32(entry->pan) & 0x7F) ^ 0x40;
    // Sign-extends the low seven bits: 0x7F becomes 0x3F, then -1. The result is -64 to 63, so 63
    // - depth below stays within 0-127.
    const s32 depth = ((s32(entry->depth) & 0x7F) ^ 0x40) - 0x40;
    const s32 label_row = entry->label_row;
    // A label row with no flags set takes its flags from the sound row; the voice is still filed
    // under the label row.
    const s32 row = sound_table[label_row].flags ? label_row : entry->sound_row;
    const u16 flags = sound_table[row].flags;
    f32 v = f32(entry->volume);
    if (!(flags & SOUND_FLAG_NO_MASTER)) v *= se_master;
    // A loud request under a master above 1 must not wrap to a quiet one.
    const u8 u = clamp_volume(v);
    if (u == 0) return;
    // Four is the exact maximum: one depth pair, one optional pitch pair and two sends. Another
    // controller needs a larger array.
    se_param pairs[4];
    u8 count = 0;
    pairs[count++] = {131, u16(63 - depth)};
    // Pitch 0 sends no pair. Pitch 1 gives 10240, and pitch 4 would give 16384, so it is held at
    // 16383.
    if (entry->pitch != 0)
        pairs[count++] = {128, u16(std::clamp(8192 + 2048 * entry->pitch, 0, 16383))};
    if (!(flags & SOUND_FLAG_NO_SENDS)) {
        pairs[count++] = {91, sound_reverb_send};
        pairs[count++] = {93, sound_chorus_send};
    }
    se_param_list params = {count, pairs};
    const s32 d = s8(u8(f32(u) * sound_ducking(entry->slot, label_row)));
    if (d < 64) return;
    const s32 effect = sound_table[entry->sound_row].effect;
    if (sound_trace_start_hook)
        sound_trace_start_hook(mixer_frames_done(), sound_table[label_row].label, label_row, effect,
                               d);
    sound_voice& voice = sound_voice_table[entry->slot & 7][label_row];
    voice.handle = sound_start_effect(effect, d, pan, &params);
    // Keeps the volume from before ducking, so a later refresh applies a new factor instead of
    // stacking it on the old one.
    voice.volume = u;
}

void sound_se_volume_refresh() {
    for (s32 s = 0; s < SOUND_SLOTS; ++s)
        for (s32 r = 0; r < SOUND_ROWS; ++r)
            if (sound_voice_table[s][r].handle != -1) refresh_voice(s, r, false);
}

void SoundEffectInit() {
    surround_single = 0;
    if (!sound_effect_ready) {
        // Only checks for free room and allocates nothing; on failure the flag stays 0 and the
        // next init checks again.
        if (OSCheckHeap(MainHeap) >= EFFECT_BUFFER_BYTES)
            sound_effect_ready = 1;
        else
            sound_report(SOUND_REPORT_WARNING, "SoundEffectInit\n",
                         "Sound effecter disable at this scene.\nUunable to allocate buffer.\n");
    }
    sound_reverb_send = 0;
    sound_chorus_send = 0;
    for (sound_cue_entry& e : sound_cue)
        e = {0xFFFF, 0, 0, 0, 0, 0, 0};
    for (auto& slot : sound_group_timers)
        std::fill(std::begin(slot), std::end(slot), s8(0));
    sound_req_variant = -1;
    sound_req_player = -1;
    stage_ambience_select();
}

void sound_event_main() {
    const bool master_moved = se_master != se_master_prev;
    for (s32 s = 0; s < SOUND_SLOTS; ++s) {
        // Slot 0 is checked every tick, the others only while the ball_pool record of the same
        // index has a nonzero status.
        if (s > 0 && ball_pool[s].status == 0) continue;
        for (s32 r = 0; r < SOUND_ROWS; ++r) {
            sound_voice& v = sound_voice_table[s][r];
            if (v.handle == -1) continue;
            // The handle is renewed before the refresh, so an ended voice turns to -1 and gets no
            // volume change.
            v.handle = mxeCheckSe(v.handle);
            if (v.handle != -1 && master_moved && !(sound_table[r].flags & SOUND_FLAG_NO_MASTER))
                refresh_voice(s, r, true);
        }
    }
    if (se_volume_setting != se_volume_applied) {
        // Scales 0-100 to 0-127 in integers: 50 gives 63.
        mxeSetSeVolume(std::clamp(127 * se_volume_setting / 100, 0, 127));
        se_volume_applied = se_volume_setting;
        // The voices already playing take the new volume too.
        sound_se_volume_refresh();
    }
    stage_ambience_frame();
    sound_surround_update();
    // A pause holds the timers and leaves queued cues waiting, while the voice, volume, ambience
    // and surround work above goes on.
    if (game_paused()) return;
    for (auto& slot : sound_group_timers)
        for (s8& t : slot)
            if (t > 0) --t;
    for (sound_cue_entry& e : sound_cue) {
        // The first free entry ends the cue, so entries must be packed from the front. Freeing
        // each one after its start keeps it from playing again next tick.
        if (e.sound_row == 0xFFFF) break;
        sound_cue_start(&e);
        e.sound_row = 0xFFFF;
    }
}

void sound_event_dest(s32) {
    for (auto& slot : sound_voice_table)
        for (s32 r = 0; r < SOUND_ROWS; ++r) {
            // A voice flagged to be kept plays on, but its handle is forgotten below, so this
            // table can no longer refresh or stop it.
            if (slot[r].handle != -1 && !(sound_table[r].flags & SOUND_FLAG_KEEP))
                mxeStopSe(slot[r].handle);
            slot[r].handle = -1;
        }
    sound_ics_reset();
    bgm_scale = 1.0f;
    stage_ambience_stop();
    for (s32 p = 0; p < SOFT_STREAM_PORTS; ++p) {
        soft_stream_port& port = soft_stream_ports[p];
        // The id check keeps the bgm_table lookup in range, as a port's id need not be a music
        // row. Ports whose start is still pending are passed over.
        if (port.kind != SOFT_STREAM_MUSIC || port.id >= BGM_ROWS || port.start_state != 0)
            continue;
        if (bgm_table[port.id].flags & BGM_FLAG_JINGLE) soft_stream_port_stop(p);
    }
}

void sound_effect_flag_clear() {
    sound_effect_ready = 0;
}

namespace {
constexpr s32 resident_sound_groups[] = {1, 15, 21, 26};
} // namespace

// Every temporary group (four fit above the resident ones) goes first: a
// temporary group's samples lie in the heaps the layout change rebuilds.
void sound_resident_groups_unload() {
    for (int i = 0; i < SOUND_GROUP_STACK - SOUND_GROUP_RESIDENT; ++i)
        sound_group_pop_temp();
    // Must follow the loop above: sound_group_pop works only once the stack is down to the
    // resident groups.
    for (int i = 0; i < SOUND_GROUP_RESIDENT; ++i)
        sound_group_pop();
}

void sound_resident_groups_reload() {
    // Loads go into the current heap, so the caller must have selected the right one first.
    for (s32 group : resident_sound_groups)
        sound_group_load(group);
}
