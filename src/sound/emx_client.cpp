/*
 * Keeps the account of the banks held by the I/O processor and turns sound requests into remote
 * calls. A bank goes in at index group_count, wave data first and header second, and leaves in
 * reverse order, so group_count, sound_memory and the load stack have to move together. Starts,
 * volumes and stops gather in fixed arrays until emxFlushRequests, while bank loads and emxStopAll
 * call the server directly. A looping sound also holds a record that moves between loop_free and
 * loop_busy. emxSetupIop must bind the client before anything is sent, and emxInit must run before
 * a looping start is accepted.
 */
#include "sound/emx_client.h"

#include "core/disc/GCDVDEmu.h"
#include "core/disc/MusyXEmuFile.h"
#include "core/mode/mode.h"
#include "core/util/UtilNodePool.h"
#include "core/util/Utility.h"
#include "core/util/util_report.h"
#include "platform/disc/disc_path.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/adxf/adxf.h"
#include "platform/sound/effect_server/effect_server.h"
#include "sound/MusyXEmuSe.h"

#include <cstdio>
#include <cstring>
#include <new>

void (*emx_loop_trace_hook)(bool taken, s32 group, s32 number, s32 alive) = nullptr;

namespace {

const char FILE_NAME[] = "EzMidiX.cpp";

constexpr u32 SECTOR = ADXF_SECTOR_SIZE;
constexpr s32 CHUNK_SECTORS = 8;
constexpr u32 SOUND_MEMORY_END = EFFECT_SOUND_MEMORY;
// Tries at binding before the server counts as missing: ours registers
// before the game starts, so the first try finds it.
constexpr s32 BIND_TRIES = 1000;
constexpr s32 SD_CORES = 2;

// Everything the client remembers sits in this one object, so emx_reset_for_tests can forget it
// all by constructing a new one in place.
struct client_state {
    iop_rpc_client client;
    u8 reply[IOP_RPC_REPLY_BYTES];
    u32 staging;
    // The next free sound memory address. It grows with each chunk sent and goes back to a bank's
    // start when that bank is undone.
    u32 sound_memory;
    // Zero in both hd and bd marks a free group index; the load functions check this before they
    // claim one.
    u32 hd[EMX_GROUPS];
    u32 bd[EMX_GROUPS];
    // The pointer iop_alloc returned, kept because iop_free needs it; hd holds the same block as
    // an I/O processor address.
    u8* hd_block[EMX_GROUPS];
    char bd_path[EMX_GROUPS][96]; // named when the header refuses the wave data
    s32 group_count;
    // One entry per load: the group number, or -1 when nothing was loaded, so that the matching
    // pop knows there is nothing to release.
    s32 stack[EMX_STACK];
    s32 depth;
    s32 serial;
    emx_play_request plays[EMX_QUEUE];
    s32 play_count;
    emx_volume_request volumes[EMX_QUEUE];
    s32 volume_count;
    u32 stops[EMX_QUEUE];
    s32 stop_count;
    emx_loop_entry loop_records[EMX_LOOPS];
    UtilPoolList loop_free;
    UtilPoolList loop_busy;
    bool loops_ready;
};

client_state emx;
// Shared by both bank loaders and overwritten by each read, so its bytes have to be passed on
// before the next chunk is read.
u8 chunk[CHUNK_SECTORS * SECTOR];

// The mask keeps seven bits, which leaves out the loop flag in bit 23: 0x42830005 shifted is
// 0x4283, and masked it gives group 3.
u32 group_of(u32 id) {
    return (id >> 16) & 0x7F;
}

// The index counts words, not bytes. Copying with memcpy puts no alignment demand on the byte
// buffer.
void put_word(u8* block, s32 i, u32 v) {
    std::memcpy(block + 4 * i, &v, 4);
}

// One remote call; the command word says its shape.
void send(u32 command, const u8* block) {
    // Two bits of the command fix the sizes: 0x9060 carries both, so a block goes out and a reply
    // comes back, while 0x30 carries neither and sends one word.
    const u32 size = (command & EMX_CMD_BLOCK) ? IOP_RPC_BLOCK_BYTES : IOP_RPC_WORD_BYTES;
    const bool reply = (command & EMX_CMD_REPLY) != 0;
    // Cleared before each call, so reply_word cannot pick up the answer to an earlier command.
    std::memset(emx.reply, 0, sizeof emx.reply);
    iop_rpc_call(&emx.client, command, block, size, reply ? emx.reply : nullptr,
                 reply ? IOP_RPC_REPLY_BYTES : 0);
}

void send_word(u32 command, u32 word) {
    u8 buf[IOP_RPC_WORD_BYTES] = {};
    put_word(buf, 0, word);
    send(command, buf);
}

u32 reply_word() {
    u32 v;
    std::memcpy(&v, emx.reply, 4);
    return v;
}

// The own bit means something only on this side, so it is stripped; the loop bit and serial stay
// in word 0. The group is added to the command, so a start in group 3 goes out as 0x1013.
void send_id(u32 command, u32 id, u32 word1, u32 word2, u32 word3) {
    u8 block[IOP_RPC_BLOCK_BYTES] = {};
    put_word(block, 0, id & ~EMX_OWN_BIT);
    put_word(block, 1, word1);
    put_word(block, 2, word2);
    put_word(block, 3, word3);
    send(command + group_of(id), block);
}

void send_stop(u32 id) {
    send_id(EMX_CMD_STOP, id, id & 0xFFFF, 0, 0);
}

void disc_error() {
    DVDEmuSetError(-1);
    DVDEmuRaiseError();
}

void warn(int line, const char* what, const char* path, const char* why = nullptr) {
    // The cuts at 160 and 200 characters let both texts, the separator and a short prefix such as
    // "PushBdGroup Fail." fit in 400 bytes.
    char message[400];
    std::snprintf(message, sizeof message, "%s %.160s%s%.200s", what, disc_path_shown(path).c_str(),
                  why ? ": " : "", why ? why : "");
    UtilWarning(FILE_NAME, line, message);
}

// Reads the open file in chunks of up to eight sectors, handing each to put;
// false when a read fails or put refuses.
template <class Put> bool read_chunks(ADXF f, s32 sectors, Put put) {
    for (s32 done = 0; done < sectors;) {
        // A file of 20 sectors is read as 8, 8 and 4.
        const s32 n = sectors - done < CHUNK_SECTORS ? sectors - done : CHUNK_SECTORS;
        if (ADXF_ReadNw(f, n, chunk) != n) return false;
        // ADXF_ReadNw only starts the read. ADXM_ExecMain has to be run until the status says the
        // read has ended, and chunk is not complete before that.
        for (;;) {
            const s32 stat = ADXF_GetStat(f);
            if (stat == ADXF_STAT_READEND) break;
            if (stat == ADXF_STAT_ERROR) return false;
            ADXM_ExecMain();
        }
        // The callback gets the byte offset in the file and the byte count, both whole sectors.
        if (!put(u32(done) * SECTOR, u32(n) * SECTOR)) return false;
        done += n;
    }
    return true;
}

emx_loop_entry* loop_of(UtilPoolNode* node) {
    return static_cast<emx_loop_entry*>(node->data);
}

void loop_trace(bool taken, u32 id) {
    if (emx_loop_trace_hook)
        emx_loop_trace_hook(taken, s32(group_of(id)), s32(id & 0xFFFF), s32(emx.loop_busy.Count()));
}

void loop_give(UtilPoolNode* node) {
    // The id and the record pointer are taken from the node before Remove, and the node is not
    // touched after it. The trace comes last so that its count no longer includes this sound.
    const u32 id = loop_of(node)->id;
    emx.loop_free.PushBack(node->data);
    emx.loop_busy.Remove(node, true);
    loop_trace(false, id);
}

// Loop entries of the group (all groups when group < 0) given back.
void loops_free(s32 group) {
    if (!emx.loops_ready) return;
    for (UtilPoolNode* node = emx.loop_busy.Head(); node;) {
        // Fetched first, because loop_give takes the current node out of the list.
        UtilPoolNode* next = node->next;
        if (group < 0 || s32(group_of(loop_of(node)->id)) == group) loop_give(node);
        node = next;
    }
}

// The group's queued requests dropped: after a pop its number may name the
// next group loaded.
void forget_queued(s32 group) {
    for (s32 i = 0; i < emx.play_count; ++i)
        if (emx.plays[i].group == group) emx.plays[i].active = 0;
    for (s32 i = 0; i < emx.volume_count; ++i)
        if (s32(group_of(emx.volumes[i].id)) == group) emx.volumes[i].active = 0;
    // Stops have no active flag, so the ones to keep are moved down over the dropped ones and stay
    // in order; plays and volumes are only marked inactive.
    s32 kept = 0;
    for (s32 i = 0; i < emx.stop_count; ++i)
        if (s32(group_of(emx.stops[i])) != group) emx.stops[kept++] = emx.stops[i];
    emx.stop_count = kept;
}

// What a failed load took, given back: sound memory rewound to the group's
// start, its header memory freed.
void undo_load(s32 g) {
    // bd[g] is still zero if the load failed before claiming sound memory, and then there is
    // nothing to rewind. Rewinding is right only for the newest bank, since everything above its
    // start is given up.
    if (emx.bd[g]) emx.sound_memory = emx.bd[g];
    emx.bd[g] = 0;
    iop_free(emx.hd_block[g]);
    emx.hd_block[g] = nullptr;
    emx.hd[g] = 0;
}

} // namespace

// Starts the bank account afresh, binds to the server and sets it up. The tables are cleared
// without freeing what they named, and the loop lists are left alone because emxInit fills those.
void emxSetupIop() {
    emx.group_count = 0;
    emx.depth = 0;
    emx.sound_memory = EMX_SOUND_MEMORY_START;
    for (s32& e : emx.stack)
        e = -1;
    for (s32 g = 0; g < EMX_GROUPS; ++g) {
        emx.hd[g] = emx.bd[g] = 0;
        emx.hd_block[g] = nullptr;
    }
    emx.play_count = emx.volume_count = emx.stop_count = 0;
    iop_rpc_init();
    s32 tries = 0;
    // A negative result from the bind is fatal at once; a call that merely leaves the client
    // unbound is repeated, up to 1000 tries in all.
    do {
        if (iop_rpc_bind(&emx.client, EMX_SERVER_ID) < 0) UtilFatal(FILE_NAME, 236);
    } while (!emx.client.bound && ++tries < BIND_TRIES);
    if (!emx.client.bound) {
        UtilFatalReason(FILE_NAME, 238, "the effect server (0x%x) does not answer",
                        EMX_SERVER_ID);
    }
    sceSdRemoteInit();
    iop_sd_remote(0x8000, 0, 0);
    for (u32 core = 0; core < SD_CORES; ++core) {
        iop_sd_remote(0x8010, 0x980 | core, 0x3FFF);
        iop_sd_remote(0x8010, 0xA80 | core, 0x3FFF);
    }
    // The reply is the address of the staging buffer that PushBdGroup copies each chunk into, so
    // no bank can be loaded before this call. The buffer has to hold a full chunk of CHUNK_SECTORS
    // sectors.
    send_word(EMX_CMD_SETUP, EMX_STAGING_SIZE);
    emx.staging = reply_word();
    // The port number is added to the command, giving 0xA0 to 0xA4 and 0xB0 to 0xB4.
    for (u32 port = 0; port < 5; ++port) {
        send_word(EMX_CMD_PORT_A + port, 0x840);
        send_word(EMX_CMD_PORT_B + port, 0x100);
    }
}

void emxInit(void* node_pool) {
    // A second run would put each record on the free list twice, and two sounds could then share
    // one.
    EMX_REQUIRE(node_pool != nullptr && !emx.loops_ready);
    auto* pool = static_cast<UtilNodePool*>(node_pool);
    emx.loop_free.SetPool(pool);
    emx.loop_busy.SetPool(pool);
    // The lists hold pointers into loop_records, so the records must stay where they are for as
    // long as the lists are used.
    for (emx_loop_entry& e : emx.loop_records) {
        e = emx_loop_entry();
        emx.loop_free.PushBack(&e);
    }
    emx.loops_ready = true;
}

// Fills index group_count but does not raise the count; PushHdGroup does that once the header is
// accepted. A failure part way leaves bd[g] set, and the caller has to run undo_load as
// emxLoadGroup does.
bool PushBdGroup(const char* path, s32 from_pack) {
    const s32 g = emx.group_count;
    EMX_REQUIRE(g >= 0 && g < EMX_GROUPS && emx.bd[g] == 0 && emx.hd[g] == 0);
    ADXF f = mxeOpenFile(path, from_pack);
    if (!f) {
        warn(__LINE__, "PushBdGroup Fail.", path);
        disc_error();
        return false;
    }
    const s32 sectors = ADXF_GetFsizeSct(f);
    if (sectors < 1) {
        ADXF_Close(f);
        UtilFatalReason(FILE_NAME, 300, "%s: a bank's wave data is empty",
                        disc_path_shown(path).c_str());
    }
    const u64 bytes = u64(sectors) * SECTOR;
    // The wave data must fit the sound memory left, or it would overwrite
    // what lies past it.
    if (bytes + 16 > SOUND_MEMORY_END - emx.sound_memory) {
        ADXF_Close(f);
        char why[96];
        std::snprintf(why, sizeof why, "%llu bytes, %u left in sound memory",
                      static_cast<unsigned long long>(bytes), SOUND_MEMORY_END - emx.sound_memory);
        warn(__LINE__, "PushBdGroup Fail.", path, why);
        disc_error();
        return false;
    }
    // Noted before the first chunk goes out, so undo_load can rewind a bank that was only partly
    // sent.
    emx.bd[g] = emx.sound_memory;
    std::snprintf(emx.bd_path[g], sizeof emx.bd_path[g], "%s", path);
    // Each chunk takes two steps: a copy into the staging buffer, then a command that has the
    // server move it on to sound memory. The server answers with the byte count, and any other
    // number fails the load. The address advances only after a good answer.
    bool ok = read_chunks(f, sectors, [&](u32, u32 n) {
        if (!emxDmaToIop(emx.staging, chunk, n)) return false;
        u8 block[IOP_RPC_BLOCK_BYTES] = {};
        put_word(block, 0, emx.staging);
        put_word(block, 1, emx.sound_memory);
        put_word(block, 2, n);
        send(EMX_CMD_SEND_BD, block);
        if (reply_word() != n) return false;
        emx.sound_memory += n;
        return true;
    });
    ADXF_Close(f);
    if (!ok) {
        warn(__LINE__, "PushBdGroup Fail.", path, "cannot be read or sent");
        disc_error();
        return false;
    }
    // Wave data of 0x4000 bytes placed at 0x5010 ends at 0x9010, so the next bank starts at
    // 0x9020.
    emx.sound_memory += 16;
    return true;
}

// Needs the wave data of the same index in place, because the bind command passes both addresses.
// Like PushBdGroup, it leaves a failed load for the caller to undo.
bool PushHdGroup(const char* path, s32 from_pack) {
    const s32 g = emx.group_count;
    EMX_REQUIRE(g >= 0 && g < EMX_GROUPS && emx.bd[g] != 0 && emx.hd[g] == 0);
    ADXF f = mxeOpenFile(path, from_pack);
    if (!f) {
        warn(__LINE__, "PushHdGroup Fail.", path);
        disc_error();
        return false;
    }
    const s32 sectors = ADXF_GetFsizeSct(f);
    if (sectors < 1) {
        ADXF_Close(f);
        UtilFatalReason(FILE_NAME, 360, "%s: a bank's header is empty",
                        disc_path_shown(path).c_str());
    }
    u8* memory = static_cast<u8*>(iop_alloc(u32(sectors) * SECTOR));
    if (!memory) {
        ADXF_Close(f);
        warn(__LINE__, "PushHdGroup Fail.", path, "no I/O-processor memory for it");
        disc_error();
        return false;
    }
    // Recorded before the read, so that undo_load frees the block if the read or the bind fails.
    emx.hd_block[g] = memory;
    emx.hd[g] = iop_address(memory);
    // The header needs no staging: each chunk is copied straight to its offset in the allocated
    // block.
    bool ok = read_chunks(f, sectors, [&](u32 at, u32 n) {
        return emxDmaToIop(emx.hd[g] + at, chunk, n);
    });
    ADXF_Close(f);
    if (!ok) {
        warn(__LINE__, "PushHdGroup Fail.", path, "cannot be read");
        disc_error();
        return false;
    }
    u8 block[IOP_RPC_BLOCK_BYTES] = {};
    put_word(block, 0, emx.bd[g]);
    put_word(block, 1, emx.hd[g]);
    // Zero in the reply means the server accepted the pair; anything else is a refusal.
    send(EMX_CMD_BIND_HD + u32(g), block);
    if (reply_word() != 0) {
        // The header is checked against the wave data: either file may be the
        // damaged one.
        char both[224];
        std::snprintf(both, sizeof both, "%.96s (wave data %.96s)", path, emx.bd_path[g]);
        warn(__LINE__, "PushHdGroup Fail.", both, effect_server_refusal().c_str());
        disc_error();
        return false;
    }
    // The group exists for emxPlaySe only from here on, when both halves are in place.
    ++emx.group_count;
    return true;
}

// An entry is pushed even when nothing loads, so each call is matched by one emxPopGroup. Loading
// a bank, an empty entry and another bank stacks 0, -1, 1, and the pops then release group 1,
// nothing, and group 0.
s32 emxLoadGroup(const char* bd_path, const char* hd_path, s32 empty, s32 from_pack) {
    EMX_REQUIRE(emx.depth >= 0 && emx.depth < EMX_STACK);
    s32 g = -1;
    if (!empty) {
        g = emx.group_count;
        // The header is not tried when the wave data failed, as PushHdGroup requires bd[g] to be
        // set.
        if (!PushBdGroup(bd_path, from_pack) || !PushHdGroup(hd_path, from_pack)) {
            undo_load(g);
            g = -1;
        }
    }
    emx.stack[emx.depth++] = g;
    return g;
}

void emxPopGroup() {
    EMX_REQUIRE(emx.depth >= 1 && emx.depth <= EMX_STACK);
    --emx.depth;
    if (emx.stack[emx.depth] < 0) return;
    EMX_REQUIRE(emx.group_count >= 1 && emx.group_count <= EMX_GROUPS);
    // Groups are numbered in load order, so the one to release is the last one counted.
    const s32 g = emx.group_count - 1;
    EMX_REQUIRE(emx.bd[g] != 0 && emx.hd[g] != 0);
    // Nothing may go on playing from sound memory that the next group
    // overwrites.
    send_word(EMX_CMD_STOP_ALL + u32(g), 0);
    // Loop records and queued requests are found by group number, so they have to go before that
    // number is free for the next load.
    loops_free(g);
    forget_queued(g);
    undo_load(g);
    --emx.group_count;
    emx.stack[emx.depth] = -1;
}

bool emxDmaToIop(u32 iop_dest, const void* src, u32 size) {
    return iop_dma_to_address(iop_dest, src, size);
}

// Queues a start and returns its id, or -1 when refused. The refusals come before the serial or
// the loop lists change, so a refused request leaves no trace in them.
s32 emxPlaySe(s32 group, s32 number, s32 volume, s32 looping) {
    if (group < 0 || group >= emx.group_count) {
        UtilPrintf("emxPlaySe warning: Abnormal Group ID [grp_id=%d, grp_num=%d]\n", group,
                   emx.group_count);
        return -1;
    }
    if (emx.play_count >= EMX_QUEUE) return -1;
    const s32 kind = mode.game_kind;
    // In these three modes a sound already waiting in the queue is not queued again, so several
    // requests between two flushes play it once. Other modes let the copies stack up.
    if (kind == GAME_KIND_COMPETITION || kind == GAME_KIND_FIGHT || kind == GAME_KIND_TARGET) {
        for (s32 i = 0; i < emx.play_count; ++i) {
            const emx_play_request& r = emx.plays[i];
            if (r.active && r.group == group && r.number == number) return -1;
        }
    }
    // A full loop pool refuses the start rather than stopping the game.
    if (looping && (!emx.loops_ready || emx.loop_free.IsEmpty())) {
        UtilWarning(FILE_NAME, 470, "emxPlaySe warning: every loop entry is in use");
        return -1;
    }
    EMX_REQUIRE(emx.serial >= 0 && emx.serial < EMX_SERIALS);
    // Skips serials held by live looping sounds, whose ids would otherwise be able to match. With
    // 5 and 6 in use, a serial of 5 moves on to 7. It ends because at most 32 loops share 64
    // serials.
    for (bool clash = true; clash && emx.loops_ready;) {
        clash = false;
        for (UtilPoolNode* node = emx.loop_busy.Head(); node; node = node->next)
            if (loop_of(node)->serial == emx.serial) clash = true;
        if (clash) emx.serial = (emx.serial + 1) % EMX_SERIALS;
    }
    const s32 serial = emx.serial;
    // Group 2, number 5 and serial 3 give 0x03020005; the own bit makes it 0x43020005, and a
    // looping sound gets 0x43820005.
    emx_sound_id id = u32(group) << 16 | (u32(number) & 0xFFFF) | u32(serial) << 24;
    emx.serial = (emx.serial + 1) % EMX_SERIALS;
    if (looping) {
        EMX_REQUIRE((id & EMX_LOOP_BIT) == 0);
        id |= EMX_LOOP_BIT;
    }
    id |= EMX_OWN_BIT;
    emx.plays[emx.play_count++] = {1, u8(group), u16(number), id};
    if (looping) {
        auto* e = static_cast<emx_loop_entry*>(emx.loop_free.PopFront());
        e->serial = serial;
        e->id = id;
        emx.loop_busy.PushBack(e);
        loop_trace(true, id);
    }
    emxQueueVolume(s32(id), volume);
    return s32(id);
}

// Keeps one entry per id, so the latest volume wins. The result is 0 only for an id without the
// own bit; a request dropped because the queue is full still returns 1.
s32 emxQueueVolume(s32 sid, s32 volume) {
    const u32 id = u32(sid);
    if (!(id & EMX_OWN_BIT)) return 0;
    for (s32 i = 0; i < emx.volume_count; ++i) {
        if (emx.volumes[i].id != id) continue;
        emx.volumes[i] = {1, id, u8(volume)};
        return 1;
    }
    if (emx.volume_count >= EMX_VOLUME_QUEUE_USED) return 1;
    emx.volumes[emx.volume_count++] = {1, id, u8(volume)};
    return 1;
}

s32 emxStopSe(s32 sid) {
    const u32 id = u32(sid);
    if (!(id & EMX_OWN_BIT)) return 0;
    if (id & EMX_LOOP_BIT) {
        // The loop record is given back now rather than at the flush, so another looping start can
        // use it within the same frame.
        UtilPoolNode* found = nullptr;
        if (emx.loops_ready)
            for (UtilPoolNode* node = emx.loop_busy.Head(); node && !found; node = node->next)
                if (loop_of(node)->id == id) found = node;
        if (found)
            loop_give(found);
        else
            UtilPrintf("emxStopSe warning: stop se abnormal.\n");
    }
    if (emx.stop_count >= EMX_QUEUE) {
        send_stop(id);
        return 1;
    }
    for (s32 i = 0; i < emx.stop_count; ++i)
        if (emx.stops[i] == id) return 1;
    // A start that has not been sent yet is cancelled together with its volume, and the server
    // hears of neither. Only a sound already sent needs a queued stop.
    bool queued = false;
    for (s32 i = 0; i < emx.play_count; ++i) {
        if (!emx.plays[i].active || emx.plays[i].id != id) continue;
        emx.plays[i].active = 0;
        queued = true;
    }
    if (queued) {
        for (s32 i = 0; i < emx.volume_count; ++i)
            if (emx.volumes[i].id == id) emx.volumes[i].active = 0;
        return 1;
    }
    emx.stops[emx.stop_count++] = id;
    return 1;
}

// Sends without queueing. A group that is no longer loaded is skipped, yet the result is still 1,
// because 0 is kept for ids without the own bit.
s32 emxSendVolume(s32 sid, s32 volume) {
    const u32 id = u32(sid);
    if (!(id & EMX_OWN_BIT)) return 0;
    const s32 group = s32(group_of(id));
    if (group >= emx.group_count) return 1;
    if (mode.game_kind == GAME_KIND_TARGET && sound_target_setting == 0 && group == 3 &&
        (id & 0xFFFF) == 0)
        return 1;
    // Bytes above 127 are as loud as 127, as the volume law reads them.
    const u32 level = u32(volume) & 0xFF;
    send_id(EMX_CMD_VOLUME, id, id & 0xFFFF, 0, level > 127 ? 127 : level);
    return 1;
}

void emxStopAll() {
    for (s32 g = 0; g < emx.group_count; ++g)
        send_word(EMX_CMD_STOP_ALL + u32(g), 0);
    loops_free(-1);
}

void emxFlushRequests() {
    if (emx.group_count == 0) return;
    // Starts go first so that the volumes queued with them reach sounds the server has been told
    // of; stops go last.
    for (s32 i = 0; i < emx.play_count; ++i) {
        const emx_play_request& r = emx.plays[i];
        if (!r.active) continue;
        EMX_REQUIRE(r.id & EMX_OWN_BIT);
        if (r.group < emx.group_count)
            send_id(EMX_CMD_START, r.id, r.number, 64, 0);
        else
            UtilPrintf("emxPlaySeX warning: Abnormal Group ID [grp_id=%d, grp_num=%d]\n", r.group,
                       emx.group_count);
    }
    emx.play_count = 0;
    for (s32 i = 0; i < emx.volume_count; ++i)
        if (emx.volumes[i].active) emxSendVolume(s32(emx.volumes[i].id), emx.volumes[i].volume);
    emx.volume_count = 0;
    // A popped group's sounds were stopped with it.
    for (s32 i = 0; i < emx.stop_count; ++i)
        if ((emx.stops[i] & EMX_OWN_BIT) && s32(group_of(emx.stops[i])) < emx.group_count)
            send_stop(emx.stops[i]);
    emx.stop_count = 0;
}

// Answers 1 or -1 and never 0, so the result must not be tested as a plain truth value.
s32 emxIsOwnId(s32 id) {
    return (u32(id) & EMX_OWN_BIT) ? 1 : -1;
}

s32 emx_group_count() {
    return emx.group_count;
}

s32 emx_stack_depth() {
    return emx.depth;
}

u32 emx_sound_memory_next() {
    return emx.sound_memory;
}

s32 emx_loops_alive() {
    return emx.loops_ready ? s32(emx.loop_busy.Count()) : 0;
}

void emx_reset_for_tests() {
    // The loop lists' nodes belong to a node pool that may be gone: the
    // lists are dropped without giving nodes back.
    new (&emx) client_state();
}
