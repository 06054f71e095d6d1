/*
 * Ties the stream slots in mxe_state->streams to ADXT players borrowed from a shared pool. A
 * caller allocates a slot, gives it a name and a file, then activates it; StartStream takes a
 * player and links slot and player to each other, and stop_player undoes both links. A volume
 * change can take the player away and later bring it back, so st.player is tested before ADXT is
 * touched. A pause asked for while a slot has no player is kept in the slot and applied by the
 * next start.
 */
#include "sound/MusyXEmuStream.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "platform/disc/disc_path.h"
#include "sound/sound.h"

#include <cstring>
#include <initializer_list>

namespace {

// Quieter than -19.0 dB a stream gives its player back; from -18.1 dB up it
// takes one again.
constexpr s32 QUIET_STOP_ATT = -190;
// The gap to the stop level keeps a volume hovering there from stopping and restarting the file:
// at -185 a playing stream plays on and a stopped one stays stopped.
constexpr s32 QUIET_RESTART_ATT = -181;

MusyXEmuStream& slot(s32 n) {
    MXE_REQUIRE(mxe_state != nullptr && n >= 0 && n < MXE_STREAMS);
    return mxe_state->streams[n];
}

bool player_stopped(s32 stat) {
    return stat == ADXT_STAT_STOP || stat == ADXT_STAT_PLAYEND;
}

// The level a stream's player is set to: its own, lowered for a stream of the
// effects' pack by the options' effects volume as an effect's level is. Only
// its own level decides the stop for quiet, so an effects volume of 0 leaves
// the stream playing unheard, and turned up it is heard where it has got to.
s32 heard_att(const MusyXEmuStream& st) {
    const MusyXEmuState* s = mxe_state;
    if (!s || s->se_volume >= 127 || mxe_stream_pack_kind(st.name) != MXE_STREAM_PACK_SE)
        return st.att;
    // Both parts are attenuations and add up: -300 of its own and -100 from the effects volume
    // give -400, held at the silent floor.
    const s32 att = st.att + mxeVolumeToAtt(s->se_volume);
    return att < ADXT_VOL_SILENT ? ADXT_VOL_SILENT : att;
}

void raise_disc_error() {
    DVDEmuSetError(-1);
    DVDEmuRaiseError();
}

// Leaves st.paused as it is, so that mxeSetStreamVolume can pause the stream again if it was
// paused when it went quiet.
void stop_player(MusyXEmuState* s, MusyXEmuStream& st) {
    MXE_REQUIRE(st.player != nullptr && st.busy_handle >= 0);
    MusyXEmuPlayer* p = st.player;
    if (ADXT_GetStatPause(p->handle) == 1) ADXT_Pause(p->handle, 0);
    ADXT_Stop(p->handle);
    p->owner = nullptr;
    p->busy = 0;
    // The pool is given the busy handle, so this must come before the handle is reset to -1.
    s->stream_pool->Release(st.busy_handle);
    st.player = nullptr;
    st.busy_handle = -1;
}

// A player in the error status is stopped and the disc error raised; one
// that has stopped or played to its end is not playing either.
bool player_playing(ADXT h) {
    // Asking has a side effect on error: the player is stopped but stays linked to its slot until
    // stop_player runs.
    const s32 stat = ADXT_GetStat(h);
    if (stat == ADXT_STAT_ERROR) {
        ADXT_Stop(h);
        raise_disc_error();
        return false;
    }
    return !player_stopped(stat);
}

s32 pause_slot(MusyXEmuStream& st, u8 mark) {
    // Set before any early return, so a marked stream is picked up by mxeResumeAllStreams even if
    // it was already paused or had no player yet.
    if (mark) st.paused_by_all = 1;
    if (!st.player) {
        MXE_REQUIRE(st.busy_handle == -1);
        st.pause_pending = 1;
        return 0;
    }
    ADXT h = st.player->handle;
    if (!player_playing(h) || ADXT_GetStatPause(h) == 1) return 0;
    ADXT_Pause(h, 1);
    st.paused = 1;
    st.pause_pending = 0;
    return 1;
}

s32 resume_slot(MusyXEmuStream& st) {
    if (!st.player) {
        MXE_REQUIRE(st.busy_handle == -1);
        st.pause_pending = 0;
        return 0;
    }
    ADXT h = st.player->handle;
    if (!player_playing(h) || ADXT_GetStatPause(h) != 1) return 0;
    ADXT_Pause(h, 0);
    st.paused = 0;
    st.pause_pending = 0;
    return 1;
}

// The element before the last separator of path[0, end): '\', else '/',
// else ':'.
const char* last_separator(const char* begin, const char* end) {
    // The kind of separator counts before the position: any backslash in the range wins over a
    // later slash.
    for (char sep : {'\\', '/', ':'})
        for (const char* p = end; p > begin; --p)
            if (p[-1] == sep) return p - 1;
    return nullptr;
}

// Only a is lowered, so b must be given in lower case. The length test keeps "sndstm" from
// matching "sndstmse".
bool same_ignoring_case(const char* a, size_t n, const char* b) {
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

} // namespace

// For "x/sndstm/a.adx" the first search finds the slash before "a.adx", the second the one before
// "sndstm", and the six characters between them are compared.
s32 mxe_stream_pack_kind(const char* name) {
    const char* end = name + std::strlen(name);
    const char* file_sep = last_separator(name, end);
    if (!file_sep) return -1;
    const char* dir_sep = last_separator(name, file_sep);
    const char* dir = dir_sep ? dir_sep + 1 : name;
    const size_t n = size_t(file_sep - dir);
    if (same_ignoring_case(dir, n, "sndstm")) return MXE_STREAM_PACK_MUSIC;
    if (same_ignoring_case(dir, n, "sndstmse")) return MXE_STREAM_PACK_SE;
    return -1;
}

s32 mxeStreamAlloc(s32, void*, s32, s32, u8 volume, u8, u8, u8, u8, u8, u32,
                   MusyXEmuStreamUpdate callback, u32 user, void*) {
    MXE_REQUIRE(mxe_state != nullptr);
    for (s32 n = 0; n < MXE_STREAMS; ++n) {
        MusyXEmuStream& st = mxe_state->streams[n];
        if (!st.free) continue;
        // Clears whatever an earlier use left in the slot; the -1 values set below mean no player
        // and no file, which StartStream and sndStreamActivate test for.
        st = MusyXEmuStream();
        st.free = 0;
        st.busy_handle = -1;
        st.att = mxeVolumeToAtt(volume);
        st.callback = callback;
        st.user = user;
        st.partition = st.file_index = -1;
        return n;
    }
    return -1;
}

void mxeSetStreamName(s32 n, const char* name) {
    MusyXEmuStream& st = slot(n);
    MXE_REQUIRE(name != nullptr && std::strlen(name) < 50);
    std::strcpy(st.name, name);
}

void mxeSetStreamFile(s32 n, s32 partition, s32 file_index) {
    MusyXEmuStream& st = slot(n);
    st.partition = partition;
    st.file_index = file_index;
}

// Without a player it returns before changing the slot, so stopped_for_quiet stays set and a later
// volume change can try again.
bool StartStream(MusyXEmuState* s, s32 n) {
    MusyXEmuStream& st = slot(n);
    MXE_REQUIRE(st.player == nullptr && st.busy_handle == -1);
    s32 handle = -1;
    MusyXEmuPlayer* p = ApplyADXTHandle(s, &handle, 1);
    if (!p) {
        OSReport("StartStream report: ApplyADXTHandle Fail[MissFile=%s].\n",
                 disc_path_shown(st.name).c_str());
        return false;
    }
    st.player = p;
    st.busy_handle = handle;
    p->owner = &st;
    MXE_REQUIRE(st.att >= -960 && st.att <= 0);
    // Level and loop flag are set before the start, so the file does not begin with those of the
    // player's previous stream.
    ADXT_SetOutVol(p->handle, heard_att(st));
    const s32 kind = mxe_stream_pack_kind(st.name);
    MXE_REQUIRE(kind >= 0);
    MXE_REQUIRE(st.partition >= 0 && st.file_index >= 0);
    const u8 loop = DVDEmuGetStreamParam(kind, st.file_index);
    MXE_REQUIRE(loop <= 1);
    ADXT_SetLpFlg(p->handle, loop);
    adxt_start_afs_named(p->handle, st.partition, st.file_index, st.name);
    st.stopped_for_quiet = 0;
    // Carries out a pause that arrived before there was a player; pause_slot clears the pending
    // flag once the pause takes.
    if (st.pause_pending) pause_slot(st, 0);
    return true;
}

s32 sndStreamActivate(s32 n) {
    MusyXEmuStream& st = slot(n);
    st.stopped_for_quiet = 0;
    MXE_REQUIRE(st.name[0] != 0);
    if (st.partition >= 0 && st.partition <= 255 && st.file_index >= 0) {
        st.missing = 0;
        // A start that took no player holds nothing: the caller hears that
        // as it hears a missing file, and gives its slot back.
        return StartStream(mxe_state, n) ? 1 : 0;
    }
    // Makes mxeSetStreamVolume ignore the slot until an activation finds a valid place;
    // mxeStreamReset does not clear it.
    st.missing = 1;
    OSReport("sndStreamActivate report: can't find stream file[%s].\n",
             disc_path_shown(st.name).c_str());
    return 0;
}

void mxeSetStreamVolume(s32 n, u8 volume, u8, u8, u8, u8) {
    MusyXEmuStream& st = slot(n);
    if (st.missing) return;
    const s32 att = mxeVolumeToAtt(volume);
    if (att == st.att) return;
    // Stored even without a player, because StartStream takes its level from here.
    st.att = att;
    MXE_REQUIRE(!(st.stopped_for_quiet && st.player));
    if (!st.player) {
        // The file starts over from its beginning, and a stream that was paused when it went quiet
        // is paused again at once.
        if (st.stopped_for_quiet && att >= QUIET_RESTART_ATT && StartStream(mxe_state, n) &&
            st.paused)
            pause_slot(st, 0);
        return;
    }
    ADXT_SetOutVol(st.player->handle, heard_att(st));
    // Tests the stream's own level, not the heard one: -190 still plays, -191 gives the player
    // back.
    if (att < QUIET_STOP_ATT) {
        stop_player(mxe_state, st);
        st.stopped_for_quiet = 1;
    }
}

void mxe_streams_effects_volume_apply() {
    MusyXEmuState* s = mxe_state;
    if (!s) return;
    for (const MusyXEmuStream& st : s->streams)
        if (!st.free && st.player) ADXT_SetOutVol(st.player->handle, heard_att(st));
}

s32 mxePauseStream(s32 n, u8 mark) {
    return pause_slot(slot(n), mark);
}

s32 mxeResumeStream(s32 n) {
    return resume_slot(slot(n));
}

// The slot stays allocated and keeps its level, callback and user value; only the file, the pause
// state and the player go.
void mxeStreamReset(s32 n) {
    MusyXEmuStream& st = slot(n);
    st.stopped_for_quiet = st.pause_pending = st.paused = st.paused_by_all = 0;
    st.name[0] = 0;
    st.partition = st.file_index = -1;
    if (st.player)
        stop_player(mxe_state, st);
    else
        MXE_REQUIRE(st.busy_handle == -1);
}

// A stream stopped for quiet has no player and fails the check, so ask mxe_stream_has_player
// first.
u8 mxeIsStreamEnded(s32 n) {
    MusyXEmuStream& st = slot(n);
    MXE_REQUIRE(st.player != nullptr);
    return st.player->ended;
}

bool mxe_stream_has_player(s32 n) {
    return slot(n).player != nullptr;
}

// Stage loads and the author mode hold every stream; the disc-track
// emulation's player is its own.
void mxePauseAllStreams() {
    MusyXEmuState* s = mxe_state;
    if (!s) return;
    // The busy list holds players, so a slot without one gets no pending pause here.
    for (UtilPoolNode* node = s->stream_busy->Head(); node; node = node->next) {
        auto* p = static_cast<MusyXEmuPlayer*>(node->data);
        if (p->dtk_owned) continue;
        MXE_REQUIRE(p->owner != nullptr && !p->owner->free);
        // Marked only if this call did the pausing; a stream the game had paused itself without a
        // mark stays paused after mxeResumeAllStreams.
        if (pause_slot(*p->owner, 0) == 1) p->owner->paused_by_all = 1;
    }
}

void mxeResumeAllStreams() {
    MusyXEmuState* s = mxe_state;
    if (!s) return;
    for (UtilPoolNode* node = s->stream_busy->Head(); node; node = node->next) {
        auto* p = static_cast<MusyXEmuPlayer*>(node->data);
        if (p->dtk_owned || !p->owner || !p->owner->paused_by_all) continue;
        p->owner->paused_by_all = 0;
        resume_slot(*p->owner);
    }
}
