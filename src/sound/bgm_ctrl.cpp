/*
 * Turns music commands into starts, stops and fades on the soft stream ports. Play and release
 * name their row, while the other commands work on the loudest port or on the music ports
 * together. A change of tune goes through bgm_crossfade, which starts the new row silent before it
 * fades the others. Jingles share the ports but are left out of the fades that run over all music.
 */
#include "sound/bgm_ctrl.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "sound/MusyXEmu.h"
#include "sound/soft_stream.h"
#include "sound/sound_tables_music.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr u32 CROSSFADE_IN = 15;
constexpr u32 CROSSFADE_OUT = 30;
constexpr u32 RESUME_TICKS = 30;
constexpr u32 FADE_TO_TICKS = 60;

bool music_port(const soft_stream_port& p) {
    return p.kind == SOFT_STREAM_MUSIC && p.id != SOFT_STREAM_ID_FREE;
}

// The range test comes first because the id indexes bgm_table.
bool jingle_port(const soft_stream_port& p) {
    return p.id < BGM_ROWS && bgm_table[p.id].flags & BGM_FLAG_JINGLE;
}

// Capped before the narrowing: 200 gives 100, where a bare s8 cast would give -56.
s8 percent_of(u32 v) {
    return s8(std::min<u32>(v, 100));
}

} // namespace

// With 157 rows, 160 becomes row 3; if that is an alias the search steps down, ending at row 0 at
// the latest.
s32 bgm_command_row(u32 r) {
    s32 row = s32(r % u32(BGM_ROWS));
    while (row > 0 && bgm_table[row].flags & BGM_FLAG_ALIAS)
        --row;
    return row;
}

bool bgm_row_has_file(s32 row) {
    char path[64];
    std::snprintf(path, sizeof path, BGM_PATH_FORMAT, bgm_table[row].file);
    return DVDConvPToE(path, 0, nullptr, nullptr) >= 0;
}

void bgm_ctrl(u32 arg, s8 command) {
    sound_req_trace_music(SOUND_REQ_BGM_CTRL, arg, u8(command), 0);
    u32 v = arg & 0xFFFF;
    u32 r = v;
    if (command != BGM_CTRL_PLAY && command != BGM_CTRL_RELEASE) {
        // Here v is a time or a percentage, so the row comes from the loudest port. The id is
        // sign-extended before the modulo: 0xFFFF would give row 92.
        r = u32(s32(s16(soft_stream_ports[bgm_loudest_port()].id)));
        // A percentage of 0 becomes 1, so these two commands never ask for full silence.
        if ((command == BGM_CTRL_FADE_TO || command == BGM_CTRL_SCALE) && v == 0) v = 1;
    }
    const s32 row = bgm_command_row(r);
    switch (command) {
    case BGM_CTRL_SCALE:
        // Kept within 1-100 percent so that the effect master never passes 1.
        bgm_scale = std::clamp(0.01f * f32(v), 0.01f, 1.0f);
        break;
    case BGM_CTRL_FADE_TO:
        for (soft_stream_port& p : soft_stream_ports)
            if (music_port(p) && !jingle_port(p)) soft_stream_fade(p.id, FADE_TO_TICKS, percent_of(v));
        break;
    case BGM_CTRL_FADE_IN:
        soft_stream_fade(row, v, 100);
        break;
    case BGM_CTRL_FADE_OUT:
        soft_stream_fade(row, v, 0);
        break;
    case BGM_CTRL_RELEASE:
        soft_stream_stop(row);
        break;
    case BGM_CTRL_PLAY: {
        // Jingles count too, so a lone jingle leads to the crossfade, which leaves it playing. A
        // row whose port already runs is faded up instead of started again.
        s32 playing = 0;
        for (const soft_stream_port& p : soft_stream_ports)
            playing += music_port(p) ? 1 : 0;
        const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, row, 1, 0);
        if (port >= 0 && soft_stream_port_runs(port))
            soft_stream_fade(row, RESUME_TICKS, 100);
        else if (playing == 0)
            soft_stream_start_bgm(row);
        else
            bgm_crossfade(row, CROSSFADE_IN, CROSSFADE_OUT, 100, 0);
        break;
    }
    default:
        break;
    }
}

// Without a port it returns before any fade, so the music already playing carries on.
s16 bgm_crossfade(s32 row, u32 in_ticks, u32 out_ticks, s8 volume, s8 out_target) {
    const s16 port = SoftStreamStart(SOFT_STREAM_PREPARE, row, 0);
    if (port == -1) return -1;
    soft_stream_fade(row, in_ticks, volume);
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        const soft_stream_port& p = soft_stream_ports[n];
        if (n == port || !music_port(p) || jingle_port(p)) continue;
        soft_stream_fade(p.id, out_ticks, out_target);
    }
    return port;
}

s16 bgm_crossfade_alias(s32 row, u32 in_ticks, u32 out_ticks, s8 volume, s8 out_target) {
    return bgm_crossfade(row, in_ticks, out_ticks, volume, out_target);
}

// The record holds at most 255 ticks but the fade uses the full value: 300 is recorded as 255 and
// still takes 300.
void bgm_crossfade_default(s32 row, s32 out_ticks, s32 volume) {
    sound_req_trace_music(SOUND_REQ_BGM, u32(row), u8(std::clamp(out_ticks, 0, 255)), volume);
    bgm_crossfade(row, CROSSFADE_IN, u32(std::max(out_ticks, 0)), s8(std::clamp(volume, 0, 100)),
                  0);
}

// Starts directly at volume 100 and fades no other music; the first entry with the label wins.
void sound_jingle_play(u32 word) {
    const s16 label = s16(word & 0x7FF);
    for (const jingle_entry& j : jingle_table)
        if (j.label == label) {
            sound_req_trace_music(SOUND_REQ_JINGLE, j.row, 0, 100);
            SoftStreamStart(SOFT_STREAM_PREPARE, j.row, 100);
            return;
        }
}

// Each music port is sent its current fade level again, so a fade under way keeps its place.
void sound_output_mode_set(s32 mode) {
    if (mode == -1) mode = OSGetSoundMode();
    if (mode == OSGetSoundMode()) return;
    OSSetSoundMode(mode);
    mxeSetOutputMode(mode == 1 ? 2 : 0);
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
        if (music_port(soft_stream_ports[n]))
            stream_slot_volume(n, soft_stream_volume_percent(soft_stream_ports[n].fade.current));
}
