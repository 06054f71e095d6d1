// The MusyX emulation: the sound interface the game was written against,
// served by the audio middleware's track players. One state record made at
// boot holds the players (six for effects, three for streams, sharing eight
// live middleware handles), the 1000-node pool every list of the emulation
// draws on, the bank stack and the stream slots; mxeUpdate is its per-frame
// server.
#pragma once
#include "core/util/ScpParser.h"
#include "core/util/UtilNodePool.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/types.h"
#include "sound/CSndScpMgr.h"

#define MXE_REQUIRE(cond) UTIL_REQUIRE(cond, "MusyXEmu.cpp", __LINE__)

constexpr s32 MXE_SE_PLAYERS = 6;
constexpr s32 MXE_STREAM_PLAYERS = 3;
constexpr s32 MXE_NODES = 1000;
// Eight, as the sound groups and the effect server hold: four resident and
// four temporary groups always fit.
constexpr s32 MXE_BANKS = 8;
constexpr s32 MXE_STREAMS = 10;
constexpr s32 MXE_SE_WORK_SIZE = 33216;
constexpr s32 MXE_STREAM_WORK_SIZE = 143844;
constexpr s32 MXE_STREAM_RELOAD_SCT = 20;
constexpr u32 MXE_FLIST_BUF_SIZE = (32 + 1) * 40 + 320;

struct MusyXEmuStream;

struct MusyXEmuPlayer {
    u8 has_handle;
    s32 channels;
    void* work;
    s32 work_size;
    ADXT handle;
    u8 busy;
    u8 stream_kind;
    u8 dtk_owned; // taken by the disc-track emulation: the stream passes skip it
    u8 watch;     // the per-frame server watches its status
    u8 ended;     // a watched stream player stopped or played to its end
    MusyXEmuStream* owner;
};

// Free and busy lists of player records over the node pool. The handle of a
// taken record is the pool index of its busy node.
struct MusyXEmuPlayerPool {
    UtilPoolList free_list;
    UtilPoolList busy_list;
    MusyXEmuPlayer* records;
    u32 count;
    void (*take_hook)(UtilPoolNode*);
    void (*give_hook)(UtilPoolNode*);
    UtilNodePool* node_pool;

    // 0 when records were given already; else 1, every record free in order.
    s32 Init(MusyXEmuPlayer* records, u32 count);
    // Null when no record is free; else the new busy node, its index in handle.
    UtilPoolNode* Acquire(s32* handle);
    void Release(s32 handle);
    // Gives the busy node's record back; returns the node that followed it.
    UtilPoolNode* ReleaseNode(UtilPoolNode* node);
    void Clear();
};

struct MusyXEmuBank {
    u16 bank_id; // 0 when free
    void* table;
    void* samples;
    s32 group;
};

typedef void (*MusyXEmuStreamUpdate)(void* buf1, u32 len1, void* buf2, u32 len2, u32 user);

struct MusyXEmuStream {
    u8 free;
    char name[51];
    s32 partition;
    s32 file_index;
    MusyXEmuPlayer* player;
    s32 busy_handle;
    s32 att;
    u8 stopped_for_quiet;
    u8 pause_pending;
    u8 paused;
    u8 paused_by_all;
    MusyXEmuStreamUpdate callback;
    u32 user;
    u8 missing;
};

struct MusyXEmuState {
    ADXSYS_FlistPrm flist;
    void (*user_vsync)();
    MusyXEmuBank banks[MXE_BANKS];
    s32 bank_top;
    UtilPoolList bank_list;
    MusyXEmuPlayer se_players[MXE_SE_PLAYERS];
    MusyXEmuPlayer stream_players[MXE_STREAM_PLAYERS];
    UtilPoolNode nodes[MXE_NODES];
    UtilNodePool node_pool;
    MusyXEmuPlayerPool* se_pool;
    UtilPoolList* se_busy;
    MusyXEmuPlayerPool* stream_pool;
    UtilPoolList* stream_busy;
    CScpParser parser;
    CSndScpMgr scp_mgr;
    MusyXEmuStream streams[MXE_STREAMS];
    f32 master_scale;
    u8 se_volume; // the effects' volume of the options, 127 full
};

// Null until mxeInit.
extern MusyXEmuState* mxe_state;

void mxeInit();
void* mxeGetHandlePool();
void mxeSetupFs();
void mxeSetupAdx();

// kind 0: an effect player; any other: a stream player (borrowing an idle
// effect player's handle when the stream players' own are in use). Null when
// none is free.
MusyXEmuPlayer* ApplyADXTHandle(MusyXEmuState* state, s32* handle, s32 kind);
// Whether ApplyADXTHandle (kind 1) would find a stream player now: a free
// one with its handle, or a free one and an idle effect player's handle to
// lend it.
bool mxe_stream_player_free(MusyXEmuState* state);
s32 mxeReadyPlayer(MusyXEmuState* state, MusyXEmuPlayerPool* pool, s32 n,
                   MusyXEmuPlayerPool* lender);
s32 mxeDestroyIdleHandles(MusyXEmuState* state, MusyXEmuPlayerPool* pool, s32 n);
s32 mxeCreateIdleHandles(MusyXEmuState* state, MusyXEmuPlayerPool* pool, s32 n);

// The per-frame server: stream errors, the players' statuses, the handle
// give-back, then the middleware's main pass.
void mxeUpdate();
void mxeCheckStreams();
// 0 when a stream's error ended the server pass.
s32 mxeUpdateVoices();

void mxeSetOutputMode(s32 mode);
void mxeSetMasterVolume(s32 volume, ...);
// The effects' volume, 0-127: every effect started or re-levelled from now
// on plays at its level x volume / 127; the streams of the effects' pack
// (the ambience) are lowered by it at once, the music's never.
void mxeSetSeVolume(s32 volume);
s32 mxeReturnZero();

// The volume law: a volume byte (0-255, 128 and up as 127) as an output
// attenuation in tenths of a decibel, 0 giving -960.
s32 mxeVolumeToAtt(u8 volume);

// Tests: forgets the state (its memory stays with the heap it came from) and
// the middleware's players.
void mxe_reset_for_tests();
