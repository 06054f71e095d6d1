// The client of the effect server on the I/O processor: bank groups (the HD
// header into I/O-processor memory, the BD wave data into sound memory
// through the server's staging buffer) on a stack, and starts, stops and
// volume changes queued through the frame and sent together by
// emxFlushRequests. Bank loading talks to the server at once.
#pragma once
#include "core/util/util_report.h"
#include "platform/types.h"

#define EMX_REQUIRE(cond) UTIL_REQUIRE(cond, "EzMidiX.cpp", __LINE__)

constexpr u32 EMX_SERVER_ID = 0x12346;
constexpr u32 EMX_STAGING_SIZE = 0x4000;
constexpr u32 EMX_SOUND_MEMORY_START = 0x5010;
// One limit for sound groups, banks and server groups: four resident and
// four temporary always fit.
constexpr s32 EMX_GROUPS = 8;
constexpr s32 EMX_STACK = 10;
constexpr s32 EMX_QUEUE = 64;
constexpr s32 EMX_VOLUME_QUEUE_USED = 63;
constexpr s32 EMX_LOOPS = 32;
constexpr s32 EMX_SERIALS = 64;

// The id of a server effect as callers get it: the sound number in bits
// 0-15, the group in 16-22, EMX_LOOP_BIT for a looping sound, a serial
// (0-63) in 24-29 and EMX_OWN_BIT, which tells this client's ids apart.
typedef u32 emx_sound_id;
constexpr u32 EMX_OWN_BIT = 1u << 30;
constexpr u32 EMX_LOOP_BIT = 1u << 23;

// The command words; the group is added to the low bits.
enum : u32 {
    EMX_CMD_BLOCK = 0x1000, // the request is a 64-byte block, else one word
    EMX_CMD_REPLY = 0x8000, // a 64-byte reply comes back
    EMX_CMD_SETUP = 0x8010,
    EMX_CMD_PORT_A = 0xA0,
    EMX_CMD_PORT_B = 0xB0,
    EMX_CMD_BIND_HD = 0x9050,
    EMX_CMD_SEND_BD = 0x9060,
    EMX_CMD_START = 0x1010,
    EMX_CMD_STOP = 0x1020,
    EMX_CMD_VOLUME = 0x1040,
    EMX_CMD_STOP_ALL = 0x30,
};

struct emx_play_request {
    u8 active;
    u8 group;
    u16 number;
    emx_sound_id id;
};

struct emx_volume_request {
    u8 active;
    emx_sound_id id;
    u8 volume;
};

struct emx_loop_entry {
    s32 serial;
    emx_sound_id id;
};

void emxSetupIop();
// The loop pool on the emulation's node pool; a null pool or a second call
// stops the program.
void emxInit(void* node_pool);
// Pushes one stack entry: a group loaded whole (its number), or an empty
// entry (-1) when asked for one or when the bank pair cannot be loaded.
s32 emxLoadGroup(const char* bd_path, const char* hd_path, s32 empty, s32 from_pack);
// The halves of a load; true when the half took.
bool PushBdGroup(const char* path, s32 from_pack);
bool PushHdGroup(const char* path, s32 from_pack);
void emxPopGroup();
s32 emxPlaySe(s32 group, s32 number, s32 volume, s32 looping);
// Copies size bytes from src to the I/O processor's memory at iop_dest;
// false when the range is not there.
bool emxDmaToIop(u32 iop_dest, const void* src, u32 size);
s32 emxStopSe(s32 id);
s32 emxQueueVolume(s32 id, s32 volume);
s32 emxSendVolume(s32 id, s32 volume);
void emxStopAll();
void emxFlushRequests();
s32 emxIsOwnId(s32 id);

// Told of every looping sound taken (taken true) or given back, with its
// group, its number in the group and the looping sounds alive after it:
// the program's --trace-sounds.
extern void (*emx_loop_trace_hook)(bool taken, s32 group, s32 number, s32 alive);

// Tests and checks.
s32 emx_group_count();
s32 emx_stack_depth();
u32 emx_sound_memory_next();
s32 emx_loops_alive();
// Tests: the client forgotten (no binding, no groups, empty queues).
void emx_reset_for_tests();
