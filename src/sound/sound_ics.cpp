/*
 * Starts, updates and stops a three-layer looping sound for a player slot, all through
 * SoundIcsReq. The first call with a positive volume and input starts the layers, later ones
 * adjust level, pan and depth on the same handles, and a zero volume or input stops them. Each
 * layer's level is the request volume scaled by its keyframe curve and by the slot's surround
 * attenuation. Levels are copied into sound_voice_table, which the by-row sound controls share.
 */
#include "sound/sound_ics.h"

#include "core/math/math_keyframe.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "sound/MusyXEmuSe.h"
#include "sound/sound.h"
#include "sound/sound_report.h"
#include "sound/sound_request.h"
#include "sound/sound_surround.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>

sound_ics_slot sound_ics[8];

namespace {

constexpr s32 ICS_ROWS[ICS_LAYERS] = {82, 83, 84};
// The outer layers rise smoothly with speed; the middle one stays full.
constexpr keyframe_row RISING[] = {{0, 0.0f, 0, 0}, {127, 127.0f, 0, 0}, {KEYFRAME_END, 0, 0, 0}};
constexpr keyframe_row FULL[] = {{0, 127.0f, 0, 0}, {127, 127.0f, 0, 0}, {KEYFRAME_END, 0, 0, 0}};

struct place {
    s32 pan;
    s32 depth;
    f32 attenuation;
};

// The slot's Auto Surround values, or none while nobody plays.
place surround_of(s32 p) {
    place at = {0, 0, 1.0f};
    if (mode.players_in_play == 0 || sub_mode == SMD_TEST_SOUND_MAIN || sound_commend_active()) return at;
    if (surround_pan[p] != SURROUND_NONE) at.pan = surround_pan[p];
    if (surround_depth[p] != SURROUND_NONE) at.depth = surround_depth[p];
    // -1.0f marks an unset attenuation and is compared exactly; any other value replaces the
    // neutral 1.0.
    if (surround_attenuation[p] != -1.0f) at.attenuation = surround_attenuation[p];
    return at;
}

bool surround_applies() {
    return mode.players_in_play != 0 && sub_mode != SMD_TEST_SOUND_MAIN;
}

// Reads the low 7 bits as a signed number: 0x3F gives 63, 0x40 gives -64 and 0x7F gives -1.
s32 sign7(u32 bits) {
    return s32((bits & 0x7F) ^ 0x40) - 0x40;
}

// Runs during static initialisation, because zeroed slots would hold handle 0 and row 0 instead of
// -1 and the layers' table rows.
[[maybe_unused]] const bool ics_cleared = [] {
    sound_ics_reset();
    return true;
}();

} // namespace

void sound_ics_reset() {
    for (sound_ics_slot& s : sound_ics) {
        s.active = 0;
        for (s32 l = 0; l < ICS_LAYERS; ++l)
            s.layers[l] = {-1, ICS_ROWS[l]};
    }
}

f32 sound_ics_level(s32 layer, u8 input) {
    return keyframe_lookup(layer == 1 ? FULL : RISING, f32(std::min<u8>(input, 127)));
}

void SoundIcsReq(u32 word, u8 input, s32 volume) {
    const s32 n = s32(word & SOUND_REQ_LABEL_MASK);
    // The slot indexes arrays of eight.
    if (n >= SOUND_SLOTS) {
        sound_report(SOUND_REPORT_ERROR, "SoundIcsReq", "slot %d is not a player slot\n", n);
        sound_req_player = -1;
        return;
    }
    s32 p = 0;
    if (sound_req_player >= 0 && sound_req_player < SOUND_SLOTS) {
        p = sound_req_player;
    } else if (nowball) {
        p = nowball->player & 7;
    } else {
        sound_report(SOUND_REPORT_ERROR, "SoundIcsReq\n",
                     "\"nowball\" is NULL !! %s for Auto Surround\n",
                     sound_table[ICS_ROWS[0]].name);
    }
    // The player counts for one request only, then is forgotten.
    sound_req_player = -1;
    sound_req_trace_ics(word, input, volume, p);
    // Raised by half and capped: 60 becomes 90, and 85 or more becomes 127.
    const s32 v = s8(std::min(s32(1.5f * f32(volume)), 127));
    sound_ics_slot& slot = sound_ics[n];
    const bool running = event_get_state(EVENT_SOUND) == STAT_NORMAL;
    if (!slot.active && running) {
        if (v <= 0 || input == 0) return;
        const place at = surround_of(p);
        // With volume 100 and attenuation 0.5, v is 127 and loud is 63.5, so the full middle layer
        // starts at 63.
        const f32 loud = f32(v) * at.attenuation;
        for (s32 l = 0; l < ICS_LAYERS; ++l) {
            ics_layer& layer = slot.layers[l];
            const s32 row = layer.row;
            const u8 level = u8(std::clamp(s32(loud / 127.0f * sound_ics_level(l, input)), 0, 127));
            layer.handle = sound_start_effect(sound_table[row].effect, 127, at.pan + 64, nullptr);
            mxeSetSeParam(layer.handle, 7, level);
            sound_voice_table[n][row] = {layer.handle, level};
        }
        slot.active = 1;
        return;
    }
    if (v <= 0 || input == 0) {
        for (ics_layer& layer : slot.layers) {
            mxeStopSe(layer.handle);
            layer.handle = -1;
            sound_voice_table[n][layer.row].volume = 0;
        }
        slot.active = 0;
        return;
    }
    for (s32 l = 0; l < ICS_LAYERS; ++l) {
        ics_layer& layer = slot.layers[l];
        f32 level = f32(v) / 127.0f * sound_ics_level(l, input);
        s32 pan = sign7(word >> 18), depth = sign7(word >> 25);
        if (surround_applies()) {
            const place at = surround_of(p);
            // Clamped so that both parameters sent below stay within 0 to 127: pan + 64 rises with
            // pan, while 63 - depth falls as depth rises.
            pan = std::clamp(pan + at.pan, -64, 63);
            depth = std::clamp(depth + at.depth, -64, 63);
            level *= at.attenuation;
        }
        const u8 volume_byte = u8(std::clamp(s32(level), 0, 127));
        mxeSetSeParam(layer.handle, 7, volume_byte);
        mxeSetSeParam(layer.handle, 10, pan + 64);
        mxeSetSeParam(layer.handle, 131, 63 - depth);
        sound_voice_table[n][layer.row].volume = volume_byte;
    }
}
