/*
 * Runs streamed music and streamed effects on a fixed set of ports, where port n drives stream
 * slot n. A request only reserves a slot; soft_stream_frame, meant to run once a frame, issues the
 * real start on its second pass, takes back ports whose slot has emptied, moves the fades and
 * sends the volumes. Later calls name a stream by its table row or id, and get_smgr_port finds the
 * port. The loudest music fade sets se_master, which scales the streamed effects, so fades have to
 * advance before it is worked out.
 */
#include "sound/soft_stream.h"

#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "sound/sound_report.h"
#include "sound/sound_tables_music.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// A port is PREPARING while its slot is reserved and the countdown runs, ISSUED once the real
// start is given, and IDLE otherwise. Its handle is -1 when free and -2 between the request and
// the real start.
soft_stream_port soft_stream_ports[SOFT_STREAM_PORTS];
// The factor laid on streamed effects, from 0 to 1, with its value before the last update beside
// it.
f32 se_master = 1.0f, se_master_prev = 1.0f;
f32 bgm_scale = 1.0f, bgm_scale_prev = 1.0f;
// While set, music volumes come out as 0 and new streams on music ports start with a base level of
// 0.
u8 bgm_mute;
char soft_stream_name[64];
char soft_stream_se_name[64];

namespace {

// Free from the start, before the sound system is set up.
const struct ports_reset_at_start {
    ports_reset_at_start() { soft_stream_reset(); }
} ports_reset_at_start_instance;

constexpr f32 SE_STREAM_LENGTH = 60.0f;
constexpr u32 STREAM_RECORD_KIND = 96;

soft_stream_port& port_at(s32 p) {
    return soft_stream_ports[p];
}

bool valid_music_row(s32 row) {
    return row >= 0 && row < BGM_ROWS;
}

bool valid_se_row(s32 row) {
    return row >= 0 && row < SE_STREAM_ROWS;
}

// The text lives in a static buffer that the next call overwrites, so use or copy it at once.
const char* music_name(s32 id) {
    static char name[64];
    if (valid_music_row(id))
        std::snprintf(name, sizeof name, "SOFT_STRM_%s", bgm_table[id].label);
    else
        std::snprintf(name, sizeof name, "???");
    return name;
}

const char* se_name(s32 row) {
    static char name[64];
    std::snprintf(name, sizeof name, "SOFT_STRM_SE_%s",
                  valid_se_row(row) ? se_stream_table[row].label : "???");
    return name;
}

// Fade levels are percentages: 120 becomes 100 and -5 becomes 0.
s8 clamp_volume(s32 v) {
    return s8(std::clamp(v, 0, 100));
}

// Stops the slot while the handle is still known, then marks the port free. A music port's fade
// returns to rest at 100. The start state and the stored request are left as they were.
void release(soft_stream_port& p) {
    stream_slot_stop(p.handle);
    p.handle = -1;
    if (p.kind == SOFT_STREAM_MUSIC) {
        p.fade.current = 100;
        p.fade.total = 0;
    }
    p.kind = SOFT_STREAM_FREE;
    p.id = SOFT_STREAM_ID_FREE;
    p.effect = 0;
}

// A stream whose start is still being prepared or was only just issued cannot be stopped yet.
bool stoppable(s32 n) {
    return stream_slot_in_use(n) && port_at(n).start_state == SOFT_STREAM_IDLE;
}

// Fades run from wherever the level is now, so a new fade can replace one half done without a
// jump. From 80 to a target of 20 the stored delta is -60. The tick count is capped because total
// is signed.
void set_fade(soft_stream_port& p, u32 ticks, s8 target) {
    p.fade.total = s32(std::min<u32>(ticks, 0x7FFFFFFF));
    p.fade.done = 0;
    p.fade.start = p.fade.current;
    p.fade.delta = s8(target - p.fade.current);
}

// The file's place in its pack, for the record handed to the slot.
void fill_record(soft_stream_port& p, f32 length) {
    p.record = stream_record();
    // The record points at the port's own copy of the path, so the caller has to fill p.path first
    // and the port must not change it while the slot uses the record.
    p.record.path = p.path;
    p.record.kind = STREAM_RECORD_KIND;
    p.record.length = length;
    s32 pack = -1, index = -1;
    DVDConvPToE(p.path, 0, &pack, &index);
    p.record.pack = pack;
    p.record.entry = index;
}

// The music a start may take the player of: started, holding a player,
// and fading to silence (or silent with no fade).
bool leaving_music(s32 n) {
    const soft_stream_port& p = port_at(n);
    if (p.kind != SOFT_STREAM_MUSIC || p.id == SOFT_STREAM_ID_FREE || p.effect) return false;
    if (!stoppable(n) || !stream_slot_has_player(n)) return false;
    // The level the fade will end on: start 80 with delta -80 ends at 0 and counts as leaving,
    // while delta -60 ends at 20 and does not.
    const s32 target = p.fade.total != 0 ? s32(p.fade.start) + s32(p.fade.delta) : p.fade.current;
    return target <= 0;
}

// A tune asked while every stream player is held, some by music fading
// out, takes the player of the one furthest on its way out (the quietest):
// the last tune asked is the one heard, rather than dropped for the sake of
// tunes already leaving.
void make_room_for_tune(s32 self) {
    if (stream_slot_player_free()) return;
    s32 quietest = -1;
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        if (n == self || !leaving_music(n)) continue;
        // The strict comparison keeps the lowest port number when two are equally quiet.
        if (quietest < 0 || port_at(n).fade.current < port_at(quietest).fade.current) quietest = n;
    }
    if (quietest >= 0) release(port_at(quietest));
}

void send_music_volume(s32 n) {
    stream_slot_volume(n, soft_stream_volume_percent(port_at(n).fade.current));
}

} // namespace

// Marks each port free without stopping its slot, so a stream that is still playing would lose its
// port. A countdown of -1 means no start is waiting.
void soft_stream_reset() {
    for (soft_stream_port& p : soft_stream_ports) {
        p = soft_stream_port();
        p.handle = -1;
        p.id = SOFT_STREAM_ID_FREE;
        p.kind = SOFT_STREAM_FREE;
        p.fade = {0, 0, 100, 100, 0};
        p.countdown = -1;
        p.start_state = SOFT_STREAM_IDLE;
        p.pending_handle = -1;
    }
}

// Looks for the port that already has this kind and id. With find_only set a miss returns -1
// quietly; otherwise a free port whose slot is free too is offered, and a full set is reported.
s16 get_smgr_port(u8 kind, s32 id, u8 find_only, s32) {
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
        if (port_at(n).kind == kind && port_at(n).id == u16(id)) return s16(n);
    if (find_only) return -1;
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        const soft_stream_port& p = port_at(n);
        if (p.kind == SOFT_STREAM_FREE && p.id == SOFT_STREAM_ID_FREE && !stream_slot_in_use(n))
            return s16(n);
    }
    const char* name = kind != SOFT_STREAM_MUSIC ? se_name(id) : music_name(id);
    sound_report(SOUND_REPORT_ERROR, "get_smgr_port\n", "%s, port is FULL.\n", name);
    return -1;
}

// A stream that has started but not yet been refilled or looped does not count as running. The
// start functions rely on this to leave a fresh start alone instead of restarting it.
bool soft_stream_port_runs(s32 n) {
    return (stream_slot_refill_count(n) > 0 || stream_slot_looped(n)) &&
           stream_slot_is_playing(n);
}

// Serves both steps of a start: PREPARE reserves a slot and stores the request, and START_NOW,
// sent by soft_stream_prepared_start, opens the file on it. Returns the port, or -1 when nothing
// was started.
s16 SoftStreamStart(u8 mode, s32 id, s8 volume) {
    // The low four bits choose the step. SOFT_STREAM_EFFECT marks a streamed effect that uses a
    // music port; its id is the effect row plus SOFT_STREAM_SE_ON_MUSIC.
    const u8 m = mode & 15;
    const u8 effect = mode & SOFT_STREAM_EFFECT ? 1 : 0;
    if (m == SOFT_STREAM_REFUSED) return -1;
    // Ids come from callers' rows and background types: one without a row
    // is refused instead of reading past the tables.
    if (effect ? !valid_se_row(id - SOFT_STREAM_SE_ON_MUSIC) : !valid_music_row(id)) {
        sound_report(SOUND_REPORT_ERROR, "SoftStreamStart\n", "id %d has no %s row.\n", id,
                     effect ? "streamed-effect" : "music");
        return -1;
    }
    // Kept as given for the restart below and for an effect's base level, which has a range of 0
    // to 127 instead of the percentage.
    const s32 requested = volume;
    volume = clamp_volume(volume);
    s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    if (m != SOFT_STREAM_PREPARE && port < 0) return -1;
    if (port >= 0 && port_at(port).id != SOFT_STREAM_ID_FREE && m != SOFT_STREAM_START_NOW) {
        const soft_stream_port& p = port_at(port);
        // Asking again for something already on a port leaves an effect, a waiting start or a
        // fresh stream as it is. A tune that is really running is released and prepared anew,
        // which restarts it; the nested call no longer finds the released port.
        if (p.effect || p.start_state == SOFT_STREAM_PREPARING) return port;
        if (!soft_stream_port_runs(port)) return port;
        release(port_at(port));
        return SoftStreamStart(SOFT_STREAM_PREPARE, id, s8(requested));
    }
    char path[64];
    s32 base;
    f32 length;
    if (effect) {
        const se_stream_entry& row = se_stream_table[id - SOFT_STREAM_SE_ON_MUSIC];
        std::snprintf(path, sizeof path, SE_STREAM_PATH_FORMAT, row.file);
        base = std::clamp(requested, 0, 127);
        length = SE_STREAM_LENGTH;
    } else {
        const bgm_entry& row = bgm_table[id];
        std::snprintf(path, sizeof path, BGM_PATH_FORMAT, row.file);
        base = s32(row.volume);
        length = row.length;
    }
    if (bgm_mute) base = 0;
    if (m == SOFT_STREAM_PREPARE) {
        u8 slot_no = 0;
        // With no record and the ALLOCATE flag this only reserves a slot and reports its number,
        // which becomes the port number.
        const s32 h = stream_slot_start(nullptr, 0, 0, 0, &slot_no, 0, STREAM_SLOT_ALLOCATE);
        if (h == -1) {
            sound_report(SOUND_REPORT_ERROR, "SoftStreamStart\n", "%s can't start / PORT FULL!\n",
                         path);
            return -1;
        }
        soft_stream_port& p = port_at(slot_no);
        // The real handle waits here while handle reads -2, which makes soft_stream_update leave
        // the fade alone until the stream is started.
        p.pending_handle = h;
        p.handle = -2;
        p.id = u16(id);
        p.request = {u16(id), volume, 0, 0};
        p.start_state = SOFT_STREAM_PREPARING;
        // Two frame passes: the first lowers it to 1, the second to 0 and issues the start.
        p.countdown = 2;
        p.slot = s8(slot_no);
        p.kind = SOFT_STREAM_MUSIC;
        p.effect = effect;
        p.fade = {0, 0, volume, volume, 0};
        // Done now so that effects are scaled for the new tune before the next frame update.
        se_master_update();
        return s16(slot_no);
    }
    if (m != SOFT_STREAM_START_NOW) return -1;
    soft_stream_port& p = port_at(port);
    std::snprintf(p.path, sizeof p.path, "%s", path);
    fill_record(p, length);
    // Only a tune may push out music that is leaving; a streamed effect has to find a free player.
    if (!effect) make_room_for_tune(port);
    u8 slot_no = u8(p.slot);
    // Without the ALLOCATE flag the call uses the slot reserved earlier. The table level and the
    // percentage go in separately.
    stream_slot_start(&p.record, 0, u8(std::min(base, 127)), volume, &slot_no, 0, 0);
    p.handle = p.pending_handle;
    if (p.handle == -1) {
        sound_report(SOUND_REPORT_ERROR, "SoftStreamStart\n", "%s can't start. port is full.\n",
                     music_name(id));
        return -1;
    }
    return port;
}

// The effect counterpart of SoftStreamStart, with the same two steps but no result. Rows flagged
// NEVER are ignored, and rows flagged MUSIC_PORT are handed to SoftStreamStart, where they behave
// as music.
void SoftStreamSEReq(u8 mode, s32 row, s8 volume, s8 pan, s8 depth) {
    if (!valid_se_row(row)) {
        sound_report(SOUND_REPORT_ERROR, "SoftStreamSEReq\n", "row %d has no streamed effect.\n",
                     row);
        return;
    }
    se_stream_entry& entry = se_stream_table[row];
    if (mode == SOFT_STREAM_REFUSED || entry.flags & SE_STREAM_NEVER) return;
    if (entry.flags & SE_STREAM_MUSIC_PORT) {
        SoftStreamStart(SOFT_STREAM_EFFECT, row + SOFT_STREAM_SE_ON_MUSIC, volume);
        return;
    }
    volume = s8(std::clamp<s32>(volume, 0, 127));
    const s16 port = get_smgr_port(SOFT_STREAM_SE, row, 1, 0);
    if (mode != SOFT_STREAM_PREPARE && port < 0) return;
    if (port >= 0 && port_at(port).id != SOFT_STREAM_ID_FREE && mode != SOFT_STREAM_START_NOW) {
        // A waiting or fresh effect is left alone, and one that is running is stopped and prepared
        // again with the new settings.
        if (port_at(port).start_state == SOFT_STREAM_PREPARING) return;
        if (!soft_stream_port_runs(port)) return;
        soft_stream_se_stop(row);
        SoftStreamSEReq(SOFT_STREAM_PREPARE, row, volume, pan, depth);
        return;
    }
    char path[64];
    std::snprintf(path, sizeof path, SE_STREAM_PATH_FORMAT, entry.file);
    // Moves the signed values into 0 to 127: pan -64, 0 and 63 become 0, 64 and 127. Depth runs
    // the other way, so 63 becomes 0 and -64 becomes 127.
    const u8 slot_pan = u8(std::clamp(pan + 64, 0, 127));
    const u8 slot_depth = u8(std::clamp(63 - depth, 0, 127));
    if (mode == SOFT_STREAM_PREPARE) {
        u8 slot_no = 0;
        const s32 h = stream_slot_start_se(nullptr, 0, slot_pan, slot_depth, &slot_no,
                                           STREAM_SLOT_ALLOCATE);
        if (h == -1) {
            sound_report(SOUND_REPORT_ERROR, "SoftStreamSEReq\n", "%s can't start / PORT FULL!\n",
                         path);
            return;
        }
        soft_stream_port& p = port_at(slot_no);
        p.start_state = SOFT_STREAM_PREPARING;
        p.countdown = 2;
        p.pending_handle = h;
        p.handle = -2;
        p.id = u16(row);
        p.request = {u16(row), volume, pan, depth};
        p.slot = s8(slot_no);
        p.kind = SOFT_STREAM_SE;
        return;
    }
    if (mode != SOFT_STREAM_START_NOW) return;
    soft_stream_port& p = port_at(port);
    std::snprintf(p.path, sizeof p.path, "%s", path);
    fill_record(p, SE_STREAM_LENGTH);
    u8 slot_no = u8(p.slot);
    stream_slot_start_se(&p.record, u8(volume), slot_pan, slot_depth, &slot_no, 0);
    p.handle = p.pending_handle;
    if (p.handle == -1) {
        sound_report(SOUND_REPORT_ERROR, "SoftStreamSEReq\n", "%s can't start. port is full.\n",
                     se_name(row));
        return;
    }
    // The table row keeps the unscaled volume, because soft_stream_update works out the scaled one
    // from it each frame.
    entry.volume = u8(volume);
    if (dip_switch & DIP_SNDREQ_DISP)
        std::snprintf(soft_stream_se_name, sizeof soft_stream_se_name, "%s", se_name(row));
}

s16 soft_stream_start_vol(s32 id, s8 volume) {
    return SoftStreamStart(SOFT_STREAM_PREPARE, id, volume);
}
s16 soft_stream_start_bgm(s32 id) {
    return SoftStreamStart(SOFT_STREAM_PREPARE, id, 100);
}
s16 soft_stream_start_mode1(s32 id) {
    return SoftStreamStart(SOFT_STREAM_REFUSED, id, 0);
}
void soft_stream_se_start(s32 row, s8 volume, s8 pan, s8 depth) {
    SoftStreamSEReq(SOFT_STREAM_PREPARE, row, volume, pan, depth);
}

// Fades the port that has this id; with -1, or an id that is on no port, it covers them all. A
// paused stream is passed over.
void soft_stream_fade(s32 id, u32 ticks, s8 target) {
    target = clamp_volume(target);
    s32 first = 0, last = SOFT_STREAM_PORTS - 1;
    if (id != -1) {
        const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
        if (port >= 0) {
            if (stream_slot_is_paused(port)) return;
            first = last = port;
        }
    }
    // A total of 0 stands for no fade, and soft_stream_update divides by the total, so a fade of
    // no length is not set up.
    if (ticks == 0) return;
    bool carrier = false;
    for (s32 n = first; n <= last; ++n) {
        soft_stream_port& p = port_at(n);
        // The first free port met becomes a carrier, a fade with no stream behind it, starting
        // from 100. It lets the streamed effects follow the fade even when no music plays.
        if (p.id == SOFT_STREAM_ID_FREE) {
            if (carrier) continue;
            carrier = true;
            p.id = SOFT_STREAM_ID_CARRIER;
            p.kind = SOFT_STREAM_CARRIER;
            p.fade.current = 100;
            set_fade(p, ticks, target);
        } else if (p.kind == SOFT_STREAM_MUSIC && !stream_slot_is_paused(n)) {
            set_fade(p, ticks, target);
        }
    }
}

// One tick means the next update lands on the target, and a target of 0 then frees the port as
// well.
void soft_stream_fade_out(s32 id, s8 target) {
    soft_stream_fade(id, 1, target);
}

void soft_stream_se_volume(s32 row, s8 volume) {
    if (!valid_se_row(row)) return;
    se_stream_entry& entry = se_stream_table[row];
    if (entry.flags & SE_STREAM_NEVER) return;
    if (entry.flags & SE_STREAM_MUSIC_PORT) {
        // Of the effects on music ports only row 0 takes a volume here, as a one-tick fade; the
        // others ignore it.
        if (row == 0) soft_stream_fade(SOFT_STREAM_SE_ON_MUSIC, 1, volume);
        return;
    }
    const u8 v = u8(std::clamp<s32>(volume, 0, 127));
    const s16 port = get_smgr_port(SOFT_STREAM_SE, row, 1, 0);
    if (port >= 0) stream_slot_base_volume(port, v);
    // Stored even when the effect is not playing, since the per-frame scaling starts from the
    // table's volume.
    entry.volume = v;
}

// Does nothing for a start that is still waiting, so such a stream plays on unless it is stopped
// again later.
void soft_stream_port_stop(s32 n) {
    if (stoppable(n)) release(port_at(n));
}

void soft_stream_stop(s32 id) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    if (port >= 0) soft_stream_port_stop(port);
}

void soft_stream_se_stop(s32 row) {
    if (!valid_se_row(row)) return;
    const u16 flags = se_stream_table[row].flags;
    if (flags & SE_STREAM_NEVER) return;
    // Effects on music ports are filed as music under a shifted id, so the flag decides which kind
    // and id to look for.
    const s16 port = flags & SE_STREAM_MUSIC_PORT
                         ? get_smgr_port(SOFT_STREAM_MUSIC, row + SOFT_STREAM_SE_ON_MUSIC, 1, 0)
                         : get_smgr_port(SOFT_STREAM_SE, row, 1, 0);
    if (port >= 0) soft_stream_port_stop(port);
}

// Goes by kind, so it also stops streamed effects that sit on music ports; se_stream_stop_all
// leaves those running.
void bgm_stop_all() {
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
        if (port_at(n).kind == SOFT_STREAM_MUSIC) soft_stream_port_stop(n);
}

void se_stream_stop_all() {
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
        if (port_at(n).kind == SOFT_STREAM_SE) soft_stream_port_stop(n);
}

void soft_stream_pause(s32 id, u8 mark) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    if (port >= 0) stream_slot_pause(port, 1, mark);
}

void soft_stream_resume(s32 id) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    if (port >= 0) stream_slot_pause(port, 0, 0);
}

// The result is a port number, and 0 is a valid one, so compare it with -1.
s16 soft_stream_is_active(s32 id) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    return port >= 0 && soft_stream_port_runs(port) ? port : -1;
}

s16 soft_stream_se_is_active(s32 row) {
    const s16 port = get_smgr_port(SOFT_STREAM_SE, row, 1, 0);
    return port >= 0 && soft_stream_port_runs(port) ? port : -1;
}

u8 soft_stream_looped(s32 id) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    return port >= 0 ? stream_slot_looped(port) : 0;
}

s32 soft_stream_loop_count(s32 id) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    return port >= 0 ? stream_slot_loop_count(port) : 0;
}

void soft_stream_set_count_offset(s32 id, s8 offset) {
    const s16 port = get_smgr_port(SOFT_STREAM_MUSIC, id, 1, 0);
    if (port >= 0) stream_slot_set_count_offset(port, offset);
}

void soft_stream_se_prepared_start() {
    for (soft_stream_port& p : soft_stream_ports) {
        if (p.kind != SOFT_STREAM_SE || p.countdown == -1) continue;
        if (p.countdown > 0) --p.countdown;
        if (p.countdown == 0 && p.start_state == SOFT_STREAM_PREPARING) {
            SoftStreamSEReq(SOFT_STREAM_START_NOW, p.request.id, p.request.volume, p.request.pan,
                            p.request.depth);
            // Set whether or not the start worked, as SoftStreamSEReq returns nothing;
            // soft_stream_reap then frees the port if its slot turns out empty.
            p.start_state = SOFT_STREAM_ISSUED;
            p.countdown = -1;
        }
    }
}

void soft_stream_prepared_start() {
    for (soft_stream_port& p : soft_stream_ports) {
        if (p.kind != SOFT_STREAM_MUSIC || p.countdown == -1) continue;
        if (p.countdown > 0) --p.countdown;
        if (p.countdown == 0 && p.start_state == SOFT_STREAM_PREPARING) {
            // The effect flag has to be put back, or the id would be checked against the music
            // table.
            const u8 mode = p.effect ? (SOFT_STREAM_EFFECT | SOFT_STREAM_START_NOW)
                                     : SOFT_STREAM_START_NOW;
            // On failure the port stays PREPARING with a countdown of 0, so the start is tried
            // again on the next frame.
            if (SoftStreamStart(mode, p.request.id, p.request.volume) != -1) {
                p.start_state = SOFT_STREAM_ISSUED;
                p.countdown = -1;
            }
        }
    }
}

// A start that found no file or no player leaves its slot free: its port
// goes back too, instead of keeping its id and driving the effect master.
void soft_stream_reap() {
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        soft_stream_port& p = port_at(n);
        if (p.id == SOFT_STREAM_ID_FREE) continue;
        // Once the real handle is in place the port becomes stoppable, and the test below can see
        // whether the start took hold.
        if (p.start_state == SOFT_STREAM_ISSUED && p.handle != -2) p.start_state = SOFT_STREAM_IDLE;
        // Carriers are left out because they never own a slot and would be released at once.
        if ((p.kind == SOFT_STREAM_MUSIC || p.kind == SOFT_STREAM_SE) && !stream_slot_in_use(n) &&
            p.start_state == SOFT_STREAM_IDLE)
            release(p);
    }
}

s8 soft_stream_volume_percent(s8 current) {
    if (bgm_mute) return 0;
    // The overall music scale is applied to the fade level before the curve, not after it.
    const s32 c = s32(f32(current) * bgm_scale);
    // Turns the level into an angle with 65536 to a full turn. 100 would give 16400, just past the
    // quarter turn at 16384 where the sine peaks, so it is capped there.
    const s32 a = std::min(164 * c, 16384);
    const f64 turn = f64(a) * (2.0 * 3.14159265358979323846 / 65536.0);
    // The sine lifts the middle of the range: a level of 50 gives 8200, about 45 degrees, and
    // comes out as 70, while 0 and 100 stay put.
    return clamp_volume(s32(100.0 * std::sin(turn)));
}

void soft_stream_update() {
    // The debug pause stops fades; a pause menu's hold does not.
    const bool advance =
        !((debug_flags & DEBUG_FLAG_PAUSE) && !(debug_flags & DEBUG_FLAG_HOLD));
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        soft_stream_port& p = port_at(n);
        if (p.id == SOFT_STREAM_ID_FREE) continue;
        if (p.kind != SOFT_STREAM_MUSIC && p.kind != SOFT_STREAM_CARRIER) continue;
        // A carrier has no stream: its slot's pause is another port's.
        if (p.kind == SOFT_STREAM_MUSIC && (p.handle == -2 || stream_slot_is_paused(n))) continue;
        if (p.fade.total == 0) continue;
        if (advance && p.fade.done < p.fade.total) ++p.fade.done;
        // Worked out from the start each time, so rounding does not add up and the last tick lands
        // exactly on the target. Start 80, delta -80 and total 4 give 60, 40, 20, 0.
        p.fade.current =
            s8(s32(p.fade.start) + s32(p.fade.delta) * p.fade.done / p.fade.total);
        if (p.fade.done < p.fade.total) continue;
        p.fade.total = p.fade.done = 0;
        p.fade.start = p.fade.current;
        if (p.kind == SOFT_STREAM_CARRIER) {
            // There is no stream to stop, so the port is freed by hand instead of through release.
            p.id = SOFT_STREAM_ID_FREE;
            p.kind = SOFT_STREAM_FREE;
        } else if (p.fade.current <= 0 && stoppable(n)) {
            // Music that has faded to silence gives up its port and its stream.
            release(p);
        }
    }
    // Sent once, scaled: an unscaled send first could take a quiet stream
    // below the stop-for-quiet step and restart it from its start.
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n)
        if (port_at(n).kind == SOFT_STREAM_MUSIC && port_at(n).id != SOFT_STREAM_ID_FREE)
            send_music_volume(n);
    bgm_scale_prev = bgm_scale;
    // Placed after the fades and before the effects, so both use this frame's levels.
    se_master_update();
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        const soft_stream_port& p = port_at(n);
        if (p.kind != SOFT_STREAM_SE || !valid_se_row(p.id)) continue;
        const se_stream_entry& row = se_stream_table[p.id];
        if (row.flags & SE_STREAM_NO_MASTER) continue;
        // A row volume of 100 with se_master at 0.5 is sent as 50; the row itself is unchanged, so
        // the scaling does not build up from frame to frame.
        stream_slot_base_volume(n, u8(std::clamp(s32(f32(row.volume) * se_master), 0, 127)));
    }
}

// Takes the loudest fade among music and carriers: levels 30 and 60 with bgm_scale 1 give 0.6.
// With neither present, loudest stays -1 and bgm_scale alone counts. It is also called when a tune
// is requested, so the previous value is from the last call, not always the last frame.
void se_master_update() {
    s32 loudest = -1;
    for (const soft_stream_port& p : soft_stream_ports)
        if (p.id != SOFT_STREAM_ID_FREE &&
            (p.kind == SOFT_STREAM_MUSIC || p.kind == SOFT_STREAM_CARRIER))
            loudest = std::max(loudest, s32(p.fade.current));
    se_master_prev = se_master;
    se_master = loudest < 0 ? bgm_scale : bgm_scale * f32(loudest) / 100.0f;
    se_master = std::clamp(se_master, 0.0f, 1.0f);
}

// Jingles are not considered. A tie goes to the higher port, and with no music at all the answer
// is port 0, so the result alone does not prove that music is playing.
s16 bgm_loudest_port() {
    s16 best = 0;
    s32 loudest = -1;
    for (s32 n = 0; n < SOFT_STREAM_PORTS; ++n) {
        const soft_stream_port& p = port_at(n);
        if (p.kind != SOFT_STREAM_MUSIC || p.id == SOFT_STREAM_ID_FREE) continue;
        // Effects on music ports can have ids beyond the table, so the range is checked before the
        // row is read.
        if (p.id < BGM_ROWS && bgm_table[p.id].flags & BGM_FLAG_JINGLE) continue;
        if (p.fade.current >= loudest) {
            loudest = p.fade.current;
            best = s16(n);
        }
    }
    return best;
}

// The order matters: starts come first, so that reap can free a failed one in the same pass, and
// update follows, so that freed ports no longer weigh on se_master.
void soft_stream_frame() {
    soft_stream_se_prepared_start();
    soft_stream_prepared_start();
    soft_stream_reap();
    soft_stream_update();
    const s16 loudest = bgm_loudest_port();
    std::snprintf(soft_stream_name, sizeof soft_stream_name, "%s",
                  music_name(port_at(loudest).id));
}
