/*
 * Loads a named sound set, steers the streamed tracks and starts effects. load_set pushes the
 * banks and resets the stream fields; tracks are added after it, and the index an add returns is
 * what bt_snd_queue takes. Queue, fade and stop requests only write to bt_snd_state, and
 * bt_snd_update, called each tick, acts on them through the step for the current stream state. The
 * steps and effect calls reach the players through bt_snd_ops. A release pops the one group and
 * one bank that a load pushed, so the two must be paired.
 */
#include "party/bt_sound.h"

#include "core/debug/debug_text.h"
#include "core/disc/MusyXEmuFile.h"
#include "core/math/math_mtx.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "sound/MusyXEmuSe.h"
#include "sound/emx_client.h"

#include <cmath>
#include <cstdio>

// Zero-filled at start, where a queued_track of 0 names track 0. load_set writes the empty mark
// -1, so a load has to come before the first bt_snd_update.
bt_snd_state_t bt_snd_state = {};
dtk_track bt_snd_tracks[BT_SND_TRACKS];
u32 bt_snd_track_words[BT_SND_TRACKS];

// Filled by position, so the order must follow the fields of bt_snd_ops_t. The next and previous
// calls share a signature, and swapping them would still compile.
const bt_snd_ops_t bt_snd_ops_default = {
    DTKEmuQueueTrack, DTKEmuFlushTracks,     DTKSetState,       DTKEmuGetState,
    DTKEmuNextTrack,  DTKEmuPrevTrack,       DTKEmuGetCurrentTrack, DTKEmuGetPosition,
    DTKEmuGetLength,  DTKEmuSetVolume,       mxeStartSeDefault,
};
bt_snd_ops_t bt_snd_ops = bt_snd_ops_default;

namespace {

const char FILE_NAME[] = "sound_bt";
constexpr u32 PATH_SIZE = 256;
// The bank paths are formatted by str_format, which writes up to its limit.
static_assert(PATH_SIZE >= u32(STR_FORMAT_LIMIT));
// A track-player state that ours never reports; the machine waits it out.
constexpr u32 DTK_STATE_BUSY = 3;

const char* const bt_snd_language_suffix[] = {"", "_g", "_f", "_s", "_i"};

void send_volume(u8 level) {
    bt_snd_ops.set_volume(level, level);
}

// The sound loaders take paths inside the game's data folder; the track
// player takes them whole.
void load_set(const char* name, s32 language, int script_line, int samples_line) {
    bt_snd_state_t& s = bt_snd_state;
    char hd_path[PATH_SIZE], bd_path[PATH_SIZE], script_path[PATH_SIZE], samples_path[PATH_SIZE];
    str_format(hd_path, "sndhdbd\\%s.hd", name);
    str_format(bd_path, "sndhdbd\\%s.bd", name);
    // A set without a bank pair still pushes an (empty) group, so that the
    // release pops as many as the load pushed.
    const bool pair = mxeFileExists(hd_path, 1) && mxeFileExists(bd_path, 1);
    const s32 group = pair ? emxLoadGroup(bd_path, hd_path, 0, 1) : emxLoadGroup(bd_path, hd_path, 1, 0);

    str_format(script_path, "sndvrk\\%s.scp", name);
    bt_snd_collection_path(name, language, samples_path, sizeof samples_path);

    s.script = mxeLoadFile(script_path, nullptr, 1);
    if (!s.script)
        UtilFatalReason(FILE_NAME, script_line, "%s cannot be loaded",
                        disc_path_shown(script_path).c_str());
    s.samples = mxeLoadFile(samples_path, nullptr, 1);
    if (!s.samples)
        UtilFatalReason(FILE_NAME, samples_line, "%s cannot be loaded",
                        disc_path_shown(samples_path).c_str());

    mxePushBank(s.script, BT_SND_BANK_ID, s.samples, nullptr, nullptr, group, script_path,
                samples_path);
    UtilFree(s.script);
    s.script = nullptr;

    DTKEmuInit();
    DTKEmuNop(2);

    s.stream_state = BT_STREAM_STOPPED;
    s.track_count = 0;
    s.volume = 255;
    s.current_track = 0;
    s.queued_track = -1;
    s.second_queued_track = -1;
    s.volume_hold = 0;
}

void release_set() {
    bt_snd_state_t& s = bt_snd_state;
    s.fade_counter = 0;
    if (bt_snd_ops.current_track()) {
        while (bt_snd_ops.get_state() == DTK_STATE_BUSY) {
        }
        // Cleared before the call, because bt_snd_flush_done may run inside it and a later clear
        // would wipe its mark.
        s.flush_done = 0;
        bt_snd_ops.flush_tracks(bt_snd_flush_done);
        // The flush reports before it returns; a flush that never reports
        // must not hold the game for ever.
        if (!s.flush_done) UtilWarning(FILE_NAME, __LINE__, "the track flush never reported its end");
    }
    emxPopGroup();
    mxePopBank();
}

// Moves one track per tick: with current_track 0 and queued_track 3, three updates call next_track
// and the fourth starts playback. Starting shifts the second request into the first slot.
void update_stopped() {
    bt_snd_state_t& s = bt_snd_state;
    if (s.queued_track == -1) return;
    if (s.queued_track == s.current_track) {
        send_volume(s.volume);
        bt_snd_ops.set_state(DTK_STATE_PLAY);
        s.stream_state = BT_STREAM_PLAYING;
        s.queued_track = s.second_queued_track;
        s.second_queued_track = -1;
    } else if (s.queued_track < s.current_track) {
        bt_snd_ops.prev_track();
        --s.current_track;
    } else {
        bt_snd_ops.next_track();
        ++s.current_track;
    }
}

void update_playing() {
    bt_snd_state_t& s = bt_snd_state;
    if (s.pause_request) {
        bt_snd_ops.set_state(DTK_STATE_PAUSE);
        s.pause_request = 0;
        s.stream_state = BT_STREAM_PAUSED;
        return;
    }
    // The level is a weighted mean of start and target. From 255 to 0 over 4 ticks it gives 191,
    // 127, 63 and 0. While volume_hold is set the level still advances but is not sent.
    if (s.fade_counter > 0) {
        --s.fade_counter;
        const s32 level =
            (s.fade_target * (s.fade_length - s.fade_counter) + s.fade_start * s.fade_counter) / s.fade_length;
        s.volume = u8(level);
        if (!s.volume_hold) send_volume(s.volume);
    }
    // A different queued track does not cut the current one short: the stop waits for its end, and
    // update_stopped then does the switching.
    if (s.queued_track != -1 && s.queued_track != s.current_track) {
        u32 rate = 0;
        const s32 position = bt_snd_ops.position(&rate);
        if (position >= bt_snd_ops.length()) {
            bt_snd_ops.set_state(DTK_STATE_STOP);
            s.stream_state = BT_STREAM_STOPPED;
        }
    }
}

void update_paused() {
    bt_snd_state_t& s = bt_snd_state;
    if (!s.pause_request) return;
    bt_snd_ops.set_state(DTK_STATE_PLAY);
    s.pause_request = 0;
    s.stream_state = BT_STREAM_PLAYING;
}

// Scales the output without changing s.volume, so the next start sends the full level again. At
// volume 255 the first tick sends 255 * 31 / 32 = 247, and the last sends 0.
void update_stopping() {
    bt_snd_state_t& s = bt_snd_state;
    --s.fade_counter;
    if (!s.volume_hold) send_volume(u8(s.volume * s.fade_counter / BT_SND_STOP_TICKS));
    // A counter the release cleared mid-stop ends the stop too.
    if (s.fade_counter <= 0) {
        s.fade_counter = 0;
        bt_snd_ops.set_state(DTK_STATE_STOP);
        s.stream_state = BT_STREAM_STOPPED;
    }
}

// Indexed by stream_state, so the order must match the BT_STREAM values.
void (*const bt_snd_state_steps[])() = {update_stopped, update_playing, update_paused, update_stopping};

} // namespace

// Languages 1 to 4 get a suffix and any other value gets none: set "x" gives x_g.acx for 1 and
// x.acx for 0 or 5.
void bt_snd_collection_path(const char* name, s32 language, char* out, u32 size) {
    const char* suffix = language >= 1 && language <= 4 ? bt_snd_language_suffix[language] : "";
    std::snprintf(out, size, "sndvrk\\%s%s.acx", name, suffix);
}

void bt_snd_load(const char* name) {
    load_set(name, OSGetLanguage(), 871, 880);
}

void bt_snd_load_game_lang(const char* name) {
    load_set(name, language_index, 641, 650);
}

void bt_snd_stop_wait() {
    release_set();
}

void bt_snd_stop_wait_b() {
    release_set();
}

void bt_snd_flush_done() {
    bt_snd_state.flush_done = 1;
}

// Returns the track's index, or -1 when the table is full or the player refuses it. The count
// grows only on success, so a refused slot is used again.
s32 bt_snd_stream_add(const char* name, u32 word) {
    bt_snd_state_t& s = bt_snd_state;
    if (s.track_count >= BT_SND_TRACKS) return -1;
    const s32 index = s.track_count;
    bt_snd_track_words[index] = word;
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "KOVIR\\data\\sndadp\\%s.adx", name);
    if (bt_snd_ops.queue_track(path, &bt_snd_tracks[index], 0, nullptr) != 0) return -1;
    ++s.track_count;
    return index;
}

// Holds two requests at most: a third replaces the second. Queuing also cancels a pause request
// not yet acted on.
void bt_snd_queue(s32 track) {
    bt_snd_state_t& s = bt_snd_state;
    if (s.queued_track == -1)
        s.queued_track = track;
    else
        s.second_queued_track = track;
    s.pause_request = 0;
    s.queued_flag = 1;
}

void bt_snd_update() {
    if (bt_snd_ops.get_state() == DTK_STATE_BUSY) return;
    const s32 state = bt_snd_state.stream_state;
    if (state >= BT_STREAM_STOPPED && state <= BT_STREAM_STOPPING) bt_snd_state_steps[state]();
}

// Starts from the present volume and counts down only while playing, so a pause freezes it. With 0
// ticks nothing changes, the target included.
void bt_snd_fade(s32 level, s32 ticks) {
    bt_snd_state_t& s = bt_snd_state;
    s.fade_counter = ticks;
    s.fade_length = ticks;
    s.fade_target = level & 0xff;
    s.fade_start = s.volume;
}

// When stopped, the value is only stored and goes out at the next start. A running fade overwrites
// it on its next tick.
void bt_snd_volume(s32 level) {
    bt_snd_state_t& s = bt_snd_state;
    s.volume = u8(level);
    if (s.stream_state == BT_STREAM_PLAYING || s.stream_state == BT_STREAM_PAUSED) send_volume(s.volume);
}

void bt_snd_stop() {
    bt_snd_state_t& s = bt_snd_state;
    if (s.stream_state == BT_STREAM_PLAYING || s.stream_state == BT_STREAM_PAUSED) {
        s.stream_state = BT_STREAM_STOPPING;
        s.fade_counter = BT_SND_STOP_TICKS;
    }
    s.queued_track = -1;
    s.second_queued_track = -1;
}

void bt_se(s32 id) {
    bt_snd_ops.start_se(id, 255, 255, 0);
}

// Here pan is centred on 0: -64 becomes 0, 0 becomes 64 and 64 becomes 128. Values below -64 wrap
// round.
void bt_se_pan(s32 id, s32 volume, s32 pan) {
    bt_snd_ops.start_se(id, volume, (pan + 64) & 0xff, 0);
}

// Adding 1 to the distance avoids a division by zero at the origin, which yields 64. For x = 3, z
// = 4 the distance is 5 and the pan 64 + 64 * 3 / 6 = 96.
s32 bt_se_pan_of(f32 x, f32 z) {
    const f32 d = std::sqrt(std::fmax(x * x + z * z, 0.0f));
    return s32(64.0f + 64.0f * x / (1.0f + d)) & 0xff;
}

// Overwrites matrix A without saving it. Distance affects the pan alone; the volume stays 255.
void bt_se_at(s32 id, const vec3* position) {
    mtx_a_from_mtx_b();
    vec3 v;
    mtx_a_tf_point(position, &v);
    bt_snd_ops.start_se(id, 255, bt_se_pan_of(v.x, v.z), 0);
}

void bt_snd_reset_for_tests() {
    bt_snd_state = {};
    bt_snd_state.volume = 255;
    for (dtk_track& t : bt_snd_tracks)
        t = {};
    for (u32& w : bt_snd_track_words)
        w = 0;
    bt_snd_ops = bt_snd_ops_default;
}
