/*
 * Builds the sound state and lends out middleware track players from two pools, one for effects
 * and one for streams. A pool moves player records between a free and a busy list, both threaded
 * through one shared node pool. There are fewer live handles than players, so a third stream gets
 * its handle at the cost of an idle effect player's, and the server pass later swaps it back.
 * mxeInit sets up the files first and the players second; after that mxeUpdate collects finished
 * effects, runs the streams' callbacks and drives the middleware.
 */
#include "sound/MusyXEmu.h"

#include "core/disc/GCDVDEmu.h"
#include "core/util/Utility.h"
#include "sound/MusyXEmuStream.h"
#include "sound/MusyXEmuVSync.h"
#include "sound/emx_client.h"

#include <cmath>
#include <cstring>
#include <new>

MusyXEmuState* mxe_state;

namespace {

constexpr char FLIST_NAME[] = "\\0flist.dir";

MusyXEmuPlayer* record_of(UtilPoolNode* node) {
    return static_cast<MusyXEmuPlayer*>(node->data);
}

// Port-layer objects on the system heap, built in place.
template <class T> T* new_on_heap0() {
    void* block = UtilAlloc(sizeof(T) | UTIL_ALLOC_CLEAR);
    MXE_REQUIRE(block != nullptr);
    return new (UtilUserPtr(block)) T();
}

void* work_on_heap0(s32 size) {
    void* block = UtilAlloc(u32(size));
    MXE_REQUIRE(block != nullptr);
    return UtilUserPtr(block);
}

MusyXEmuPlayerPool* make_pool(MusyXEmuState* s, MusyXEmuPlayer* records, u32 count) {
    auto* pool = new_on_heap0<MusyXEmuPlayerPool>();
    pool->node_pool = &s->node_pool;
    // Both lists have to know the node pool before Init pushes the first record.
    pool->free_list.SetPool(&s->node_pool);
    pool->busy_list.SetPool(&s->node_pool);
    MXE_REQUIRE(pool->Init(records, count) == 1);
    return pool;
}

ADXT create_handle(const MusyXEmuPlayer& p) {
    // The work memory belongs to the record and outlives the handle, so a destroyed handle can be
    // created again on the same buffer without an allocation.
    ADXT h = ADXT_Create(p.channels, p.work, p.work_size);
    MXE_REQUIRE(h != nullptr);
    return h;
}

// Status 0 (stopped) and 5 (play end) are not playing; 6 is the error.
bool stopped(s32 stat) {
    return stat == ADXT_STAT_STOP || stat == ADXT_STAT_PLAYEND;
}

void raise_disc_error() {
    DVDEmuSetError(-1);
    DVDEmuRaiseError();
}

} // namespace

s32 MusyXEmuPlayerPool::Init(MusyXEmuPlayer* recs, u32 n) {
    if (records) return 0;
    MXE_REQUIRE(recs != nullptr && n > 0 && free_list.IsEmpty());
    records = recs;
    count = n;
    for (u32 i = 0; i < n; ++i)
        free_list.PushBack(&recs[i]);
    return 1;
}

UtilPoolNode* MusyXEmuPlayerPool::Acquire(s32* handle) {
    if (free_list.Count() < 1) return nullptr;
    auto* rec = static_cast<MusyXEmuPlayer*>(free_list.PopFront());
    // The record gets a busy node, and that node's number is what the borrower keeps as its
    // handle. A take hook, if set, runs once the node is on the busy list.
    UtilPoolNode* node = busy_list.PushBack(rec);
    if (take_hook) take_hook(node);
    if (handle) *handle = node->number;
    return node;
}

void MusyXEmuPlayerPool::Release(s32 handle) {
    MXE_REQUIRE(records != nullptr && handle >= 0 && u32(handle) < node_pool->Count());
    // The check above covers only the range of the node pool. ReleaseNode then refuses a node that
    // is not on this pool's busy list.
    ReleaseNode(node_pool->Node(u32(handle)));
}

UtilPoolNode* MusyXEmuPlayerPool::ReleaseNode(UtilPoolNode* node) {
    MXE_REQUIRE(records != nullptr && node != nullptr && busy_list.Contains(node));
    if (give_hook) give_hook(node);
    // The record is queued as free before its busy node is removed, while node->data can still be
    // read, so for a moment it takes two nodes. Going to the back of the list makes the players
    // serve in turn.
    free_list.PushBack(node->data);
    return busy_list.Remove(node, true);
}

void MusyXEmuPlayerPool::Clear() {
    // Only the lists are emptied. The records pointer stays set, so a later Init still answers 0.
    free_list.Reset();
    busy_list.Reset();
}

void mxeInit() {
    if (mxe_state) {
        mxe_state = nullptr;
        MXE_REQUIRE(false);
    }
    void* block = UtilAlloc(sizeof(MusyXEmuState) | UTIL_ALLOC_CLEAR);
    MXE_REQUIRE(block != nullptr);
    MusyXEmuState* s = new (UtilUserPtr(block)) MusyXEmuState();
    s->user_vsync = nullptr;
    // No bank yet: mxePushBank fills slot bank_top + 1, so the first push lands in slot 0.
    s->bank_top = -1;
    std::memset(s->banks, 0, sizeof s->banks);
    s->se_pool = s->stream_pool = nullptr;
    s->se_busy = s->stream_busy = nullptr;
    // The same value mxeSetMasterVolume gives for 127.
    s->master_scale = 211.0f;
    s->se_volume = 127;
    for (MusyXEmuStream& st : s->streams) {
        st = MusyXEmuStream();
        st.free = 1;
        st.partition = st.file_index = -1;
        st.busy_handle = -1;
    }
    // The state is published before the two setup calls, because both work through the global
    // pointer.
    mxe_state = s;
    mxeSetupFs();
    mxeSetupAdx();
    mxe_vsync_running = 1;
}

void* mxeGetHandlePool() {
    return mxe_state ? &mxe_state->node_pool : nullptr;
}

void mxeSetupFs() {
    MusyXEmuState* s = mxe_state;
    // Comes first, since the bank list and both player pools draw their nodes from here.
    s->node_pool.Init(s->nodes, MXE_NODES);
    s->bank_list.SetPool(&s->node_pool);
    s->se_pool = make_pool(s, s->se_players, MXE_SE_PLAYERS);
    s->se_busy = &s->se_pool->busy_list;
    s->stream_pool = make_pool(s, s->stream_players, MXE_STREAM_PLAYERS);
    s->stream_busy = &s->stream_pool->busy_list;
    // Its pools come from the system heap; the bank script manager binds to
    // it when the bank scripts are read.
    s->parser.Init(nullptr, 20, 10, 10);
    ADXSYS_Setup(nullptr);
    std::memset(&s->flist, 0, sizeof s->flist);
    std::memcpy(s->flist.fname, FLIST_NAME, sizeof FLIST_NAME);
    s->flist.param = 32;
    s->flist.buf = work_on_heap0(s32(MXE_FLIST_BUF_SIZE));
    s->flist.bufsize = s32(MXE_FLIST_BUF_SIZE);
    ADXSYS_LoadFlist(&s->flist);
    ADXSYS_SetupThrd(nullptr);
    ADXF_SetMsgLevel(2);
}

void mxeSetupAdx() {
    MusyXEmuState* s = mxe_state;
    ADXT_Init();
    // The handler does nothing; errors are noticed by asking each player for its status.
    ADXT_EntryErrFunc([](void*, const char*) {}, nullptr);
    for (MusyXEmuPlayer& p : s->se_players) {
        // The free lists already point at these records, so they are reset in place and must not
        // move.
        p = MusyXEmuPlayer();
        p.work = work_on_heap0(MXE_SE_WORK_SIZE);
        p.has_handle = 1;
        p.channels = 2;
        p.work_size = MXE_SE_WORK_SIZE;
        p.handle = create_handle(p);
        p.watch = 1;
    }
    for (s32 i = 0; i < MXE_STREAM_PLAYERS; ++i) {
        MusyXEmuPlayer& p = s->stream_players[i];
        p = MusyXEmuPlayer();
        p.work = work_on_heap0(MXE_STREAM_WORK_SIZE);
        p.channels = 2;
        p.work_size = MXE_STREAM_WORK_SIZE;
        // Two stream handles and the six of the effect players make up the eight. The third stream
        // player has its work memory ready but no handle until mxeReadyPlayer opens one.
        if (i < 2) {
            p.has_handle = 1;
            p.handle = create_handle(p);
            ADXT_SetReloadSct(p.handle, MXE_STREAM_RELOAD_SCT);
        }
        p.stream_kind = 1;
        p.watch = 1;
    }
}

MusyXEmuPlayer* ApplyADXTHandle(MusyXEmuState* s, s32* handle, s32 kind) {
    MusyXEmuPlayerPool* pool = kind == 0 ? s->se_pool : s->stream_pool;
    MusyXEmuPlayerPool* lender = kind == 0 ? nullptr : s->se_pool;
    // This brings a player with a handle to the front of the free list, and Acquire takes the
    // front one, so nothing may touch the list in between. An empty list also answers 1 here;
    // Acquire then gives the null.
    if (!mxeReadyPlayer(s, pool, 1, lender)) return nullptr;
    UtilPoolNode* node = pool->Acquire(handle);
    if (!node) return nullptr;
    MusyXEmuPlayer* p = record_of(node);
    p->busy = 1;
    // The last borrower's marks are wiped. A stream player's new borrower has to set the owner or
    // the disc mark before the next server pass, which demands one of them.
    p->dtk_owned = 0;
    p->watch = 1;
    p->ended = 0;
    p->owner = nullptr;
    return p;
}

bool mxe_stream_player_free(MusyXEmuState* s) {
    MXE_REQUIRE(s != nullptr);
    UtilPoolNode* node = s->stream_pool->free_list.Head();
    // With no free record a spare handle is of no use, so the effect players are not looked at.
    // Unlike mxeReadyPlayer, this changes nothing.
    if (!node) return false;
    for (; node; node = node->next)
        if (record_of(node)->has_handle) return true;
    for (node = s->se_pool->free_list.Head(); node; node = node->next)
        if (record_of(node)->has_handle) return true;
    return false;
}

s32 mxeReadyPlayer(MusyXEmuState* s, MusyXEmuPlayerPool* pool, s32 n, MusyXEmuPlayerPool* lender) {
    MXE_REQUIRE(pool != nullptr && u32(n) < pool->count && lender != pool);
    if (pool->free_list.IsEmpty()) return 1;
    // Rotates the free list until a player with a handle stands in front. With n = 1 and two free
    // players, the first without a handle, one rotation is enough. With one free player and no
    // handle, the count equals k at once and a handle has to be borrowed.
    for (s32 k = 1; k <= n; ++k) {
        MusyXEmuPlayer* first = record_of(pool->free_list.Head());
        if (first->has_handle) return 1;
        if (pool->free_list.Count() == u32(k)) {
            if (!lender) return 0;
            // The lender's handle is destroyed before the new one is created, so the total stays
            // at eight. The lender having no idle handle is an ordinary failure, not a fatal one.
            if (mxeDestroyIdleHandles(s, lender, 1) == 0) return 0;
            first->handle = create_handle(*first);
            first->has_handle = 1;
            return 1;
        }
        pool->free_list.PushBack(pool->free_list.PopFront());
    }
    MXE_REQUIRE(record_of(pool->free_list.Head())->has_handle);
    return 1;
}

s32 mxeDestroyIdleHandles(MusyXEmuState*, MusyXEmuPlayerPool* pool, s32 n) {
    MXE_REQUIRE(n >= 1 && u32(n) <= pool->count - 1);
    s32 done = 0;
    // Only free players are looked at, so a playing one keeps its handle. The result is below n
    // when too few idle players have one.
    for (UtilPoolNode* node = pool->free_list.Head(); node && done < n; node = node->next) {
        MusyXEmuPlayer* p = record_of(node);
        if (!p->has_handle) continue;
        MXE_REQUIRE(p->handle != nullptr);
        ADXT_Destroy(p->handle);
        p->handle = nullptr;
        p->has_handle = 0;
        ++done;
    }
    return done;
}

s32 mxeCreateIdleHandles(MusyXEmuState*, MusyXEmuPlayerPool* pool, s32 n) {
    MXE_REQUIRE(n >= 1);
    s32 done = 0;
    for (UtilPoolNode* node = pool->free_list.Head(); node && done < n; node = node->next) {
        MusyXEmuPlayer* p = record_of(node);
        if (p->has_handle) continue;
        MXE_REQUIRE(p->handle == nullptr && p->work != nullptr);
        p->handle = create_handle(*p);
        p->has_handle = 1;
        ++done;
    }
    return done;
}

void mxeCheckStreams() {
    MusyXEmuState* s = mxe_state;
    if (!s) return;
    // Disc tracks are covered here too, although mxeUpdateVoices skips them. The walk ends at the
    // first error.
    for (UtilPoolNode* node = s->stream_busy->Head(); node; node = node->next) {
        MusyXEmuPlayer* p = record_of(node);
        if (ADXT_GetStat(p->handle) == ADXT_STAT_ERROR) {
            ADXT_Stop(p->handle);
            raise_disc_error();
            return;
        }
    }
}

s32 mxeUpdateVoices() {
    MusyXEmuState* s = mxe_state;
    for (UtilPoolNode* node = s->se_busy->Head(); node;) {
        MusyXEmuPlayer* p = record_of(node);
        if (p->watch) {
            const s32 stat = ADXT_GetStat(p->handle);
            // Effects play from memory, so an error on one is fatal, whereas a stream's error is
            // raised as a disc error.
            MXE_REQUIRE(stat != ADXT_STAT_ERROR);
            if (stopped(stat)) {
                p->busy = 0;
                // The release answers with the node that followed, so the walk goes on without
                // reading the released one.
                node = s->se_pool->ReleaseNode(node);
                continue;
            }
        }
        node = node->next;
    }
    // The update callback may give its own player back (an ended stream):
    // the next node is taken first.
    for (UtilPoolNode *node = s->stream_busy->Head(), *next; node; node = next) {
        next = node->next;
        MusyXEmuPlayer* p = record_of(node);
        if (p->dtk_owned) continue;
        MXE_REQUIRE(p->owner != nullptr && !p->owner->free);
        if (p->watch) {
            const s32 stat = ADXT_GetStat(p->handle);
            if (stat == ADXT_STAT_ERROR) {
                raise_disc_error();
                return 0;
            }
            // Unlike an effect player, an ended stream player is only marked; it stays busy until
            // it is given back.
            if (stopped(stat)) p->ended = 1;
        }
        if (p->owner->callback) p->owner->callback(nullptr, 0, nullptr, 0, p->owner->user);
    }
    // A third stream borrowed an effect player's handle: once a stream
    // player stands idle, the handle goes back.
    u32 without = 0;
    for (UtilPoolNode* node = s->stream_pool->free_list.Head(); node; node = node->next)
        without += record_of(node)->has_handle ? 0 : 1;
    // With all three streams busy and one ending, the free list holds just that player, with its
    // handle: the count is 0 and the handle goes back. With two busy and the third idle without a
    // handle, the count is 1 and nothing is moved.
    if (without == 0 && !s->stream_pool->free_list.IsEmpty()) {
        MXE_REQUIRE(mxeDestroyIdleHandles(s, s->stream_pool, 1) == 1);
        MXE_REQUIRE(mxeCreateIdleHandles(s, s->se_pool, 1) == 1);
    }
    return 1;
}

void mxeUpdate() {
    mxeCheckStreams();
    // A stream error skips the middleware's main pass for this frame; with no state at all the
    // pass still runs.
    if (mxe_state && !mxeUpdateVoices()) return;
    ADXM_ExecMain();
}

void mxeSetOutputMode(s32 mode) {
    MXE_REQUIRE(mode >= 0 && mode <= 2);
    // Mode 0 is mono; 1 and 2 both turn mono off.
    ADXT_SetOutputMono(mode == 0 ? 1 : 0);
}

void mxeSetMasterVolume(s32 volume, ...) {
    MXE_REQUIRE(volume >= 0 && volume < 128);
    // 127 gives the full 211, and 64 gives 13504 / 127, about 106.3.
    mxe_state->master_scale = f32(volume * 211) / 127.0f;
}

void mxeSetSeVolume(s32 volume) {
    MXE_REQUIRE(volume >= 0 && volume < 128);
    mxe_state->se_volume = u8(volume);
    mxe_streams_effects_volume_apply();
}

s32 mxeReturnZero() {
    return 0;
}

s32 mxeVolumeToAtt(u8 volume) {
    u32 v = volume;
    if (v >= 128) v = 127;
    // Answered apart, since the ratio below would divide by zero. For 64 the ratio is 1.984, or
    // 2.98 decibels, cut to -29; for 1 the result is -210, just inside the range checked at the
    // end.
    if (v == 0) return -960;
    const f32 ratio = 127.0f / f32(v);
    const f32 db = f32(10.0 * std::log10(f64(ratio)));
    const s32 att = -s32(10.0f * db);
    UTIL_REQUIRE(att >= -211 && att <= 0, "MusyXEmu.h", __LINE__);
    return att;
}

void mxe_reset_for_tests() {
    mxe_state = nullptr;
    emx_reset_for_tests();
    mxe_vsync_running = 0;
    adxt_reset();
}
