// Requests by label and by row: the label search with character variants,
// the player slot, the pre-checks and the preparation of the word, then the
// cue (or a start at once).
#include "sound/sound_request.h"

#include "core/debug/debug_mode.h"
#include "core/mode/mode.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmuSe.h"
#include "sound/sound.h"
#include "sound/sound_report.h"
#include "sound/sound_surround.h"
#include "world/ape_calls.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cstdio>

// A ring of requests: first is the oldest entry, count the number held, and dropped the number
// overwritten.
sound_req_log sound_req_record;
// Player slot for the next request, -1 for none; select_slot and sound_req_take_player set it back
// to -1 once they read it.
s32 sound_req_player = -1;
s32 sound_req_variant = -1;
// Row whose flags govern the request while another row may supply the sound, -1 for none;
// SoundReqID sets it around its call.
s16 sound_label_row = -1;
u8 sound_reverb_send, sound_chorus_send;
sound_voice sound_voice_table[SOUND_SLOTS][SOUND_ROWS];
sound_cue_entry sound_cue[SOUND_CUE_SIZE];
// A value above 0 refuses further exclusive requests of that group in that slot, except in
// billiards.
s8 sound_group_timers[SOUND_SLOTS][SOUND_GROUPS_PER_SLOT];
s8 sound_volume_offsets[SOUND_ROWS];
void (*sound_trace_request_hook)(u32 label, s32 variant, s32 player);
bool (*sound_commend_active_hook)();

bool sound_commend_active() {
    return sound_commend_active_hook && sound_commend_active_hook();
}
void (*sound_trace_start_hook)(u64 audio_frames, s32 label, s32 row, s32 effect, s32 volume);

namespace {

// Nothing plays and the cue is empty before the first SOUND start.
[[maybe_unused]] const bool sound_state_cleared = [] {
    // Zeroed memory would read as handle 0 in use and as row 0 waiting in every cue entry, so both
    // get their empty marks.
    for (auto& slot : sound_voice_table)
        for (sound_voice& v : slot)
            v = {-1, 0};
    for (sound_cue_entry& e : sound_cue)
        e.sound_row = 0xFFFF;
    return true;
}();

constexpr char NOWBALL_MESSAGE[] = "\"nowball\" is NULL !! %s for Auto Surround\n";
constexpr s8 PITCH_BY_SLOT[SOUND_SLOTS] = {0, 1, -1, 2, -2, 3, -3, 4};

// The slot the last request was filed under, for the record (-1: it ended
// before one was chosen).
s32 request_slot = -1;

// Once the log is full the new entry replaces the oldest and first moves on, so reading from first
// still goes from oldest to newest.
void log_push(const sound_req_entry& e) {
    sound_req_log& log = sound_req_record;
    if (log.count < SOUND_REQ_LOG_SIZE) {
        log.entries[(log.first + log.count) % SOUND_REQ_LOG_SIZE] = e;
        ++log.count;
        return;
    }
    log.entries[log.first] = e;
    log.first = (log.first + 1) % SOUND_REQ_LOG_SIZE;
    ++log.dropped;
}

s32 sign7(u32 bits) {
    return s32((bits & 0x7F) ^ 0x40) - 0x40;
}

bool row_valid(s32 row) {
    return row >= 0 && row < SOUND_ROWS;
}

// Rows from callers are checked: bits 0-10 reach 2047 and the by-row
// controls take 16 bits.
bool row_checked(s32 row, const char* where) {
    if (row_valid(row)) return true;
    sound_report(SOUND_REPORT_ERROR, where, "row %d is not in the sound table\n", row);
    return false;
}

// The slot for a deciding row: slot 0 for rows filed there, else the
// caller's player, else the current ball's.
s32 select_slot(s32 row, const char* where) {
    // Returns before the player is taken, so sound_req_player is still set; SoundReqID clears it
    // at its end.
    if (sound_table[row].flags & SOUND_FLAG_SLOT0) return 0;
    if (sound_req_player >= 0) {
        const s32 p = sound_req_player;
        sound_req_player = -1;
        if (p < SOUND_SLOTS) return p;
        sound_report(SOUND_REPORT_ERROR, where, "player %d is not a slot\n", p);
        return 0;
    }
    if (nowball) return nowball->player & 7;
    char function[32];
    std::snprintf(function, sizeof function, "%s\n", where);
    sound_report(SOUND_REPORT_ERROR, function, NOWBALL_MESSAGE, sound_table[row].name);
    return 0;
}

// First rule that applies; false refuses.
bool pre_check(s32 slot, s32 label_row) {
    const u16 flags = sound_table[label_row].flags;
    sound_voice& v = sound_voice_table[slot][label_row];
    if (flags & SOUND_FLAG_MARKER) return false;
    if (flags & SOUND_FLAG_ONE) return v.handle == -1;
    if (flags & SOUND_FLAG_RESTART) {
        if (v.handle != -1) {
            mxeStopSe(v.handle);
            v.handle = -1;
        }
        return true;
    }
    // Stops the voices, in every slot, of rows that carry exactly the same flag word, this row
    // included; sharing only this one bit is not enough.
    if (flags & SOUND_FLAG_STOP_SAME) {
        for (s32 r = 0; r < SOUND_ROWS; ++r) {
            if (sound_table[r].flags != flags) continue;
            for (s32 s = 0; s < SOUND_SLOTS; ++s) {
                sound_voice& o = sound_voice_table[s][r];
                if (o.handle == -1) continue;
                mxeStopSe(o.handle);
                o.handle = -1;
            }
        }
    }
    return true;
}

struct prepared {
    s32 volume;
    s32 pan;
    s32 depth;
    s32 pitch;
};

f32 slot_attenuation(s32 slot) {
    const f32 a = surround_attenuation[slot];
    return a == -1.0f || sound_commend_active() ? 1.0f : a;
}

s32 slot_offset(s8 value) {
    return value == SURROUND_NONE || sound_commend_active() ? 0 : value;
}

// Unpacks the word's signed 7-bit fields: volume from bit 11, pan from 18, depth from 25. A volume
// field of -27 gives 127 - 27 = 100 for a plain row and 127 - 54 = 73 for a positional one, which
// an attenuation of 0.5 lowers to 36.
prepared prepare(u32 word, s32 slot, s32 label_row) {
    const u16 flags = sound_table[label_row].flags;
    const bool positional = (flags & SOUND_FLAG_POSITIONAL) != 0;
    const s32 v = sign7(word >> 11);
    const bool reset = (dip_switch & DIP_SE_VOL_RESET) != 0;
    const s32 base = reset ? 127 : positional ? 127 + 2 * v : 127 + v;
    prepared p = {0, sign7(word >> 18), sign7(word >> 25), 0};
    if (!positional) p.volume = std::clamp(base, 0, 127);
    // With nobody in play a positional row leaves here with volume 0, since its volume is only
    // worked out below.
    if (mode.players_in_play == 0) return p;
    if (positional) {
        p.pan = sign7(u32(p.pan + slot_offset(surround_pan[slot])));
        p.depth = sign7(u32(p.depth + slot_offset(surround_depth[slot])));
        // With the switch on, the level still follows the listeners.
        p.volume = std::clamp(s32(f32(base) * slot_attenuation(slot)), 0, 127);
        if (mode.players_in_play >= 2) p.pitch = PITCH_BY_SLOT[slot];
    }
    return p;
}

// A governing row with no flags at all has no rules to give, so the sounding row's own are used.
s32 label_row_of(s32 row) {
    const s32 label_row = sound_label_row >= 0 ? sound_label_row : row;
    return sound_table[label_row].flags == 0 ? row : label_row;
}

s32 with_offset(s32 volume, s32 row) {
    return std::clamp(volume + sound_volume_offsets[row], 0, 127);
}

// The label search; in a request the ranking screen has no character.
s32 search(s32 label, bool request, const char* where) {
    // Counts the rows of this label from 1, while the variant or character kind counts from 0:
    // kind 2 takes the third matching row. A match without the variant flag is returned at once.
    s32 count = 0;
    for (s32 r = 0; r < SOUND_ROWS; ++r) {
        const sound_entry& e = sound_table[r];
        if (e.label != label) continue;
        if (!(e.flags & SOUND_FLAG_VARIANT)) return r;
        if (request && sub_mode == SMD_ADV_RANKING_MAIN) return -1;
        ++count;
        s32 kind;
        if (sound_req_variant >= 0) {
            kind = sound_req_variant;
            if (count != kind + 1) continue;
            sound_req_variant = -1;
            return r;
        }
        kind = nowball ? ape_kind_of(nowball->ape_ptr) : -1;
        if (kind < 0) {
            char function[32];
            std::snprintf(function, sizeof function, "%s\n", where);
            sound_report(SOUND_REPORT_ERROR, function, NOWBALL_MESSAGE, e.name);
            return -1;
        }
        if (count == kind + 1) return r;
    }
    return -1;
}

} // namespace

s32 sound_req_take_player() {
    s32 p = sound_req_player;
    sound_req_player = -1;
    if (p >= 0 && p < SOUND_SLOTS) return p;
    return nowball ? nowball->player & 7 : 0;
}

s32 SoundSearch(s32 label) {
    return search(label, false, "SoundSearch");
}

// Files a request in the cue rather than starting it. Returns the governing row, or -1 when a rule
// refuses it or the cue is full.
s32 SoundReq(u32 word) {
    const s32 row = s32(word & SOUND_REQ_LABEL_MASK);
    if (!row_checked(row, "SoundReq")) return -1;
    const s32 label_row = label_row_of(row);
    const s32 slot = select_slot(label_row, "SoundReq");
    request_slot = slot;
    // May already have stopped voices, which stay stopped even if the timer or a full cue refuses
    // the request below.
    if (!pre_check(slot, label_row)) return -1;
    const u16 flags = sound_table[label_row].flags;
    const s32 group = flags & SOUND_FLAG_GROUP;
    if ((flags & SOUND_FLAG_EXCLUSIVE) && group != 0 && mode.game_kind != GAME_KIND_BILLIARDS &&
        sound_group_timers[slot][group] > 0)
        return -1;
    sound_cue_entry* entry = nullptr;
    for (sound_cue_entry& e : sound_cue)
        if (e.sound_row == 0xFFFF) {
            entry = &e;
            break;
        }
    if (!entry) {
        sound_label_row = -1;
        sound_report(SOUND_REPORT_ERROR, "SoundReq", "%s cue over.", sound_table[row].name);
        return -1;
    }
    const prepared p = prepare(word, slot, label_row);
    s32 volume = p.volume;
    if (mode.game_kind == GAME_KIND_TARGET && sound_target_setting == 0) volume = 127;
    // Replaces both the word's volume and the attenuation. The row's offset is still added
    // afterwards: 80 with an offset of -10 is filed as 70.
    if (mode.game_kind == GAME_KIND_FIGHT) volume = 80;
    // Set only now, so that a request refused for lack of a cue entry does not block its group.
    if (flags & SOUND_FLAG_EXCLUSIVE)
        sound_group_timers[slot][group] = s8(sound_table[label_row].group_time);
    sound_label_row = -1;
    *entry = {u16(row),  u16(label_row), s8(with_offset(volume, row)),
              s8(p.pan), s8(p.depth),    s8(p.pitch),
              slot};
    return label_row;
}

// Same slot choice, checks and preparation as SoundReq, but it starts the sound at once and uses
// neither the group timers nor the fixed volumes of single game kinds.
s32 SoundReqDirect(u32 word) {
    const s32 row = s32(word & SOUND_REQ_LABEL_MASK);
    if (!row_checked(row, "SoundReqDirect")) return -1;
    const s32 label_row = label_row_of(row);
    const s32 slot = select_slot(label_row, "SoundReqDirect");
    request_slot = slot;
    if (!pre_check(slot, label_row)) return -1;
    const prepared p = prepare(word, slot, label_row);
    sound_label_row = -1;
    sound_cue_entry entry = {u16(row),  u16(label_row), s8(with_offset(p.volume, row)),
                             s8(p.pan), s8(p.depth),    s8(p.pitch),
                             slot};
    // The entry is local, so its pointer is good only during this call.
    sound_cue_start(&entry);
    return label_row;
}

// Turns a label into a row and requests it: kinds 0 and 2 go to the cue, 1 and 3 start at once,
// and others give -1. Refused requests are logged and traced too.
s32 SoundReqID(u32 word, s32 mode_kind) {
    const u32 label = word & SOUND_REQ_LABEL_MASK;
    // Copied first, because search clears sound_req_variant before the trace hook needs it.
    const s32 variant = sound_req_variant;
    request_slot = -1;
    s32 result = -1;
    if (mode_kind >= 0 && mode_kind <= 3) {
        s32 row = search(s32(label), true, "SoundReqID");
        if (row >= 0) {
            sound_label_row = s16(row);
            // Steps back to the nearest earlier row that has an effect: if rows 12 and 11 have
            // none, a label found at row 12 sounds row 10, with row 12 kept as the governing row.
            // The walk ends at row 0.
            while (row > 0 && sound_table[row].effect == SOUND_NO_EFFECT)
                --row;
            // The label bits give way to the row, while the volume, pan and depth bits above them
            // are kept.
            const u32 by_row = (word & ~SOUND_REQ_LABEL_MASK) | u32(row);
            result = mode_kind == 0 || mode_kind == 2 ? SoundReq(by_row) : SoundReqDirect(by_row);
            sound_label_row = -1;
        }
    }
    // What the caller set for this request never carries over to the next.
    const s32 slot = request_slot >= 0 ? request_slot : sound_req_take_player();
    sound_req_player = -1;
    sound_req_variant = -1;
    log_push({u8(mode_kind == 1 || mode_kind == 3 ? SOUND_REQ_ID_DIRECT : SOUND_REQ_ID), word, 0, 0,
              s8(slot), mixer_frames_done()});
    if (sound_trace_request_hook) sound_trace_request_hook(label, variant, slot);
    return result;
}

s32 SoundReqID(u32 word) {
    return SoundReqID(word, 0);
}

s32 sound_req_id_direct(u32 word) {
    return SoundReqID(word, 1);
}

void sound_req_trace_music(u8 kind, u32 word, u8 input, s32 volume) {
    log_push({kind, word, input, volume, -1, mixer_frames_done()});
}

void sound_req_trace_ics(u32 word, u8 input, s32 volume, s32 slot) {
    log_push({SOUND_REQ_ICS, word, input, volume, s8(slot), mixer_frames_done()});
}

// --- Controls of playing sounds ---

namespace {

// Gives null when the chosen slot has no voice of this row. The slot comes from select_slot, so
// for rows not filed in slot 0 a player set beforehand picks it and is used up, even by a mere
// state check.
sound_voice* control_voice(s32 row, const char* where) {
    if (row < 0) return nullptr;
    const s32 slot = select_slot(row, where);
    sound_voice& v = sound_voice_table[slot][row];
    return v.handle == -1 ? nullptr : &v;
}

sound_voice* by_label(s32 label, const char* where) {
    return control_voice(SoundSearch(label), where);
}

sound_voice* by_row(s32 row, const char* where) {
    // Keeps 16 bits, so -1 becomes 65535 and is judged by row_checked instead of being passed over
    // as in control_voice.
    row &= 0xFFFF;
    return row_checked(row, where) ? control_voice(row, where) : nullptr;
}

void set_volume(sound_voice* v, u8 volume) {
    if (v) mxeSetSeParam(v->handle, 7, volume);
}

void set_pan(sound_voice* v, s8 pan, s8 depth) {
    if (!v) return;
    mxeSetSeParam(v->handle, 10, pan + 64);
    mxeSetSeParam(v->handle, 131, 63 - depth);
}

s32 stop(sound_voice* v) {
    if (!v) return 0;
    mxeStopSe(v->handle);
    v->handle = -1;
    return 1;
}

} // namespace

bool SoundCheckStateID(s32 label) {
    return by_label(label, "SoundCheckStateID") != nullptr;
}
void SoundVolID(s32 label, u8 volume) {
    set_volume(by_label(label, "SoundVolID"), volume);
}
void SoundPanID(s32 label, s8 pan, s8 depth) {
    set_pan(by_label(label, "SoundPanID"), pan, depth);
}
s32 SoundOffID(s32 label) {
    return stop(by_label(label, "SoundOffID"));
}
// The reverb and chorus controls choose a slot and change nothing.
void SoundChoID(s32 label, s32) {
    by_label(label, "SoundChoID");
}
void SoundRevID(s32 label, s32) {
    by_label(label, "SoundRevID");
}
void SoundVol(s32 row, u8 volume) {
    set_volume(by_row(row, "SoundVol"), volume);
}
void SoundPan(s32 row, s8 pan, s8 depth) {
    set_pan(by_row(row, "SoundPan"), pan, depth);
}
s32 SoundOff(s32 row) {
    return stop(by_row(row, "SoundOff"));
}
void SoundCho(s32 row, s32) {
    by_row(row, "SoundCho");
}
void SoundRev(s32 row, s32) {
    by_row(row, "SoundRev");
}
void SoundDop(s32 row, s32) {
    by_row(row, "SoundDop");
}
void SoundPitch(s32 row, s32) {
    by_row(row, "SoundPitch");
}

void sound_set_sends(u8 reverb, u8 chorus) {
    // 255 leaves a send as it is, so one can be set without the other.
    if (reverb != 255) sound_reverb_send = reverb;
    if (chorus != 255) sound_chorus_send = chorus;
}

// --- The record ---

void sound_req_log_clear() {
    sound_req_player = -1;
    sound_req_variant = -1;
    // Entries are left in place; a count of 0 is enough to hide them from sound_req_log_at.
    sound_req_record.count = 0;
    sound_req_record.first = 0;
    sound_req_record.dropped = 0;
}

// Index 0 is the oldest entry held, and the modulo follows the ring past its end. The pointer
// refers to the log itself, so later requests can overwrite what it shows.
const sound_req_entry* sound_req_log_at(s32 i) {
    const sound_req_log& log = sound_req_record;
    if (i < 0 || i >= log.count) return nullptr;
    return &log.entries[(log.first + i) % SOUND_REQ_LOG_SIZE];
}

// The label argument is masked, so a whole request word can be passed.
s32 sound_req_log_count(u8 kind, u32 label) {
    s32 n = 0;
    for (s32 i = 0; i < sound_req_record.count; ++i) {
        const sound_req_entry* e = sound_req_log_at(i);
        if (e->kind == kind && sound_req_label(e->word) == (label & SOUND_REQ_LABEL_MASK)) ++n;
    }
    return n;
}
