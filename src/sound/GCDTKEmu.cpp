/*
 * Keeps a queue of disc tracks with one under a cursor, and turns play, stop and pause requests
 * into calls on an ADX stream player. A track carries its own player and handle: playing borrows
 * them from the emulation's stream pool, stopping or flushing gives them back, and the position
 * and length queries read through them. DTKEmuInit has to run after mxeInit and before the first
 * track is queued, because the queue shares the emulation's nodes. Callbacks run inside the call
 * that causes the event.
 */
#include "sound/GCDTKEmu.h"

#include "core/disc/GCDVDEmu.h"
#include "core/os/os.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "platform/sound/adxt/adxt.h"
#include "sound/MusyXEmu.h"

#include <cmath>
#include <cstring>

#define DTK_REQUIRE(cond) UTIL_REQUIRE(cond, "GCDTKEmu", __LINE__)

dtk_state_record* dtk_state;
s32 dtk_volume;

namespace {

void send(dtk_track* t, u32 event) {
    if ((t->event_mask & event) && t->callback) t->callback(event);
}

void raise_disc_error() {
    DVDEmuSetError(-1);
    DVDEmuRaiseError();
}

dtk_track* track_of(UtilPoolNode* node) {
    return static_cast<dtk_track*>(node->data);
}

// The track under the cursor; fatal on an empty queue or a null track.
dtk_track* current() {
    DTK_REQUIRE(dtk_state != nullptr && dtk_state->cursor != nullptr);
    dtk_track* t = track_of(dtk_state->cursor);
    DTK_REQUIRE(t != nullptr);
    return t;
}

// The stream player goes back to the emulation's pool.
void give_back(dtk_track* t) {
    // The track has to forget its player and handle together, because play demands that both are
    // empty before it borrows again.
    DTK_REQUIRE(t->player != nullptr && t->player->dtk_owned && t->handle >= 0);
    t->player->dtk_owned = 0;
    t->player->busy = 0;
    mxe_state->stream_pool->Release(t->handle);
    t->player = nullptr;
    t->handle = -1;
}

void play(dtk_track* t) {
    // A paused track still holds its player, so playing it only lifts the pause: no new player, no
    // restart and no started event.
    if (t->paused) {
        DTK_REQUIRE(t->player != nullptr && ADXT_GetStatPause(t->player->handle) == 1);
        ADXT_Pause(t->player->handle, 0);
        t->paused = 0;
        return;
    }
    // A track that is playing, or that ended by itself without a stop, still holds its player and
    // fails this check; a stop has to come first.
    DTK_REQUIRE(t->player == nullptr && t->handle == -1);
    s32 handle = -1;
    MusyXEmuPlayer* p = ApplyADXTHandle(mxe_state, &handle, 1);
    // Without a player the track stays queued as it was, so a later play request can try again.
    if (!p) {
        OSReport("DTKSetState report: ApplyADXTHandle Fail[MissFile=%s].\n",
                 disc_path_shown(t->name).c_str());
        return;
    }
    DTK_REQUIRE(t->pack >= 0 && t->entry >= 0);
    // Has to be set before the next server pass: mxeUpdateVoices demands an owner stream of a busy
    // stream player unless it carries this mark.
    p->dtk_owned = 1;
    t->player = p;
    t->handle = handle;
    ADXT_SetOutVol(p->handle, dtk_volume);
    adxt_start_afs_named(p->handle, t->pack, t->entry, t->name);
    send(t, DTK_EVENT_STARTED);
    t->paused = 0;
}

void stop(dtk_track* t) {
    if (!t->player) return;
    ADXT_Stop(t->player->handle);
    // The event is sent while the track still holds its player. Afterwards the track stays queued,
    // so it can be played again from the start.
    send(t, DTK_EVENT_STOPPED);
    give_back(t);
    t->paused = 0;
}

void pause(dtk_track* t) {
    // The player stays borrowed during a pause, and a repeated pause sends no second event.
    if (!t->player || t->paused) return;
    ADXT_Pause(t->player->handle, 1);
    send(t, DTK_EVENT_PAUSED);
    t->paused = 1;
}

// The current track's player status, raising the disc error on a player
// error; -1 when there is no player.
s32 player_status() {
    if (!dtk_state || !dtk_state->cursor) return -1;
    dtk_track* t = current();
    if (!t->player) return -1;
    const s32 stat = ADXT_GetStat(t->player->handle);
    // The error status is still returned after the disc error is raised, so each caller picks its
    // own answer to it.
    if (stat == ADXT_STAT_ERROR) raise_disc_error();
    return stat;
}

bool in_play(s32 stat) {
    return stat >= ADXT_STAT_PREP && stat <= ADXT_STAT_PLAYEND;
}

} // namespace

s32 dtk_volume_att(u8 left, u8 right) {
    // The logarithm has no finite value for 0, so silence is split off. For the rest, 10 x
    // log10(255 / v) is the attenuation in decibels and the outer 10 makes it tenths: 128 gives
    // 29.93, cut to -29, and 1 gives -240.
    const u8 v = left > right ? left : right;
    if (v == 0) return ADXT_VOL_SILENT;
    return -s32(std::trunc(10.0 * (10.0 * std::log10(255.0 / v))));
}

void DTKEmuInit() {
    if (dtk_state) return;
    // The record goes on heap 0 whichever heap the caller has current, and the caller's heap is
    // put back straight after.
    const s32 previous = OSSetCurrentHeap(0);
    void* block = UtilAllocCurHeap(sizeof(dtk_state_record) | UTIL_ALLOC_CLEAR);
    OSSetCurrentHeap(previous);
    DTK_REQUIRE(block != nullptr);
    dtk_state = new (UtilUserPtr(block)) dtk_state_record();
    // The pool pointer is null until mxeInit has made the emulation's state, which the next check
    // refuses.
    dtk_state->pool = static_cast<UtilNodePool*>(mxeGetHandlePool());
    DTK_REQUIRE(dtk_state->pool != nullptr);
    dtk_state->queue.SetPool(dtk_state->pool);
    dtk_state->cursor = nullptr;
}

void DTKEmuNop(s32) {}

UtilPoolNode* DTKEmuListPushBack(dtk_state_record* s, dtk_track* track, UtilPoolNode** out) {
    UtilPoolNode* node = s->queue.PushBack(track);
    // The first track queued goes under the cursor; later ones leave it where it is.
    if (!s->cursor) s->cursor = node;
    if (out) *out = node;
    return node;
}

UtilPoolNode* DTKEmuListRemove(dtk_state_record* s, UtilPoolNode* node, bool to_previous) {
    DTK_REQUIRE(s->queue.Contains(node));
    // Both neighbours are read before the removal, since the node's links can't be relied on after
    // it.
    UtilPoolNode* const prev = node->prev;
    UtilPoolNode* const next = node->next;
    UtilPoolNode* neighbour = s->queue.Remove(node, !to_previous);
    // A cursor on the removed node moves the same way, or to the other side
    // when that way ends, so it stays on the queue while the queue holds any.
    if (s->cursor == node) s->cursor = to_previous ? (prev ? prev : next) : (next ? next : prev);
    return neighbour;
}

void DTKEmuListPopBack(dtk_state_record* s) {
    // The tail is found by walking from the head. A cursor standing on it moves to the track
    // before.
    UtilPoolNode* tail = s->queue.Head();
    if (!tail) return;
    while (tail->next)
        tail = tail->next;
    DTKEmuListRemove(s, tail, true);
}

void DTKEmuListPopFront(dtk_state_record* s) {
    if (UtilPoolNode* head = s->queue.Head()) DTKEmuListRemove(s, head, false);
}

s32 DTKEmuQueueTrack(const char* path, dtk_track* track, u32 event_mask, dtk_callback callback) {
    DTK_REQUIRE(dtk_state != nullptr && track != nullptr && path != nullptr);
    // A path longer than the track's name, or one no pack holds, is refused
    // here rather than overrunning the name or failing at play.
    if (std::strlen(path) >= DTK_NAME_SIZE) return -1;
    s32 pack = -1, entry = -1;
    if (DVDConvPToE(path, 0, &pack, &entry) < 0 || pack < 0 || entry < 0) return -1;
    // The length check leaves room for the terminator: at most 51 characters go into the 52 bytes.
    std::memset(track->name, 0, sizeof track->name);
    std::strcpy(track->name, path);
    track->pack = pack;
    track->entry = entry;
    track->event_mask = event_mask;
    track->callback = callback;
    // These are overwritten without a release, so a track has to be stopped before it is queued
    // again, or its player would not go back to the pool.
    track->player = nullptr;
    track->handle = -1;
    track->paused = 0;
    DTKEmuListPushBack(dtk_state, track, nullptr);
    send(track, DTK_EVENT_QUEUED);
    return 0;
}

void DTKEmuFlushTracks(void (*done)()) {
    DTK_REQUIRE(dtk_state != nullptr);
    // Starting from the head, the cursor follows each removal to the next track and becomes null
    // with the last.
    dtk_state->cursor = dtk_state->queue.Head();
    while (UtilPoolNode* node = dtk_state->queue.Head()) {
        dtk_track* t = track_of(node);
        DTK_REQUIRE(t != nullptr);
        if (t->player) {
            DTK_REQUIRE(t->player->dtk_owned);
            const s32 stat = ADXT_GetStat(t->player->handle);
            if (stat == ADXT_STAT_ERROR) {
                // A player error ends the flush early: this track and those behind it stay queued,
                // and done is not called.
                raise_disc_error();
                return;
            }
            // A track that ended by itself gets no stopped event, but its player goes back all the
            // same.
            if (stat != ADXT_STAT_STOP && stat != ADXT_STAT_PLAYEND) {
                ADXT_Stop(t->player->handle);
                send(t, DTK_EVENT_STOPPED);
            }
            give_back(t);
            t->paused = 0;
            t->pack = t->entry = -1;
        }
        DTKEmuListRemove(dtk_state, node, false);
        // The track has left the queue by now. A callback must not queue it again on this event,
        // because the loop runs until the queue is empty.
        send(t, DTK_EVENT_FLUSHED);
    }
    DTK_REQUIRE(dtk_state->queue.IsEmpty() && dtk_state->cursor == nullptr);
    if (done) done();
}

void DTKSetState(u32 state) {
    DTK_REQUIRE(mxe_state != nullptr && dtk_state != nullptr);
    if (!dtk_state->cursor) return;
    dtk_track* t = current();
    switch (state) {
    case DTK_STATE_PLAY:
        play(t);
        break;
    case DTK_STATE_STOP:
        stop(t);
        break;
    case DTK_STATE_PAUSE:
        pause(t);
        break;
    default:
        UtilFatal("GCDTKEmu", __LINE__);
    }
}

u32 DTKEmuGetState() {
    // No state, an empty queue, no player, a player error and a natural end all read as stopped.
    // The paused flag is answered before the player's status is asked for.
    if (!dtk_state || !dtk_state->cursor) return DTK_STATE_STOP;
    dtk_track* t = current();
    if (!t->player) return DTK_STATE_STOP;
    if (t->paused) return DTK_STATE_PAUSE;
    const s32 stat = player_status();
    if (stat == ADXT_STAT_ERROR) return DTK_STATE_STOP;
    return stat != ADXT_STAT_STOP && stat != ADXT_STAT_PLAYEND ? DTK_STATE_PLAY : DTK_STATE_STOP;
}

void DTKEmuNextTrack() {
    DTK_REQUIRE(dtk_state != nullptr);
    // The cursor stays on the last track rather than wrapping round. Only the cursor moves: a
    // playing track keeps its player, and later state requests go to the new one.
    if (dtk_state->cursor && dtk_state->cursor->next) dtk_state->cursor = dtk_state->cursor->next;
}

void DTKEmuPrevTrack() {
    DTK_REQUIRE(dtk_state != nullptr);
    if (dtk_state->cursor && dtk_state->cursor->prev) dtk_state->cursor = dtk_state->cursor->prev;
}

dtk_track* DTKEmuGetCurrentTrack() {
    if (!dtk_state || !dtk_state->cursor) return nullptr;
    return track_of(dtk_state->cursor);
}

s32 DTKEmuGetPosition(u32* rate) {
    const s32 stat = player_status();
    // The two failures are told apart: -1 is a player error, -2 means nothing is in play. The rate
    // is written only on success.
    if (stat == ADXT_STAT_ERROR) return -1;
    if (!in_play(stat)) return -2;
    s32 samples = 0, scale = 0;
    ADXT_GetTime(current()->player->handle, &samples, &scale);
    if (rate) *rate = u32(scale);
    return samples;
}

s32 DTKEmuGetLength() {
    const s32 stat = player_status();
    // The error status lies outside the in-play range, so here it gives -1 just as a missing
    // player does.
    if (!in_play(stat)) return -1;
    return ADXT_GetNumSmpl(current()->player->handle);
}

void DTKEmuSetVolume(u8 left, u8 right) {
    dtk_volume = dtk_volume_att(left, right);
    dtk_track* t = DTKEmuGetCurrentTrack();
    if (t && t->player) ADXT_SetOutVol(t->player->handle, dtk_volume);
}

void dtk_reset_for_tests() {
    dtk_state = nullptr;
    dtk_volume = 0;
}
