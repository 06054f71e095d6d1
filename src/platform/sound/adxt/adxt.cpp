#include "platform/sound/adxt/adxt.h"

#include "platform/disc/disc_path.h"
#include "platform/ee/ee_memory.h"
#include "platform/ee/ee_retrace.h"
#include "platform/sound/adx/adx.h"
#include "platform/sound/adxf/adxf.h"
#include "platform/sound/mixer/mixer.h"
#include "platform/stop/ee_printable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A block decoded ahead, each channel's samples and the history it leaves.
struct adxt_ahead {
    adx_history hist[2];
    s16 buf[2][ADX_BLOCK_SAMPLES];
};
constexpr u32 ADXT_AHEAD = 32; // a retrace's samples at 48 000 Hz and more

struct adxt_player {
    bool used = false;
    s32 maxnch = 0;
    void* work = nullptr;
    s32 worksize = 0;
    s32 stat = ADXT_STAT_STOP;
    s32 vol = 0;
    s32 loop = 1;
    s32 reload_sct = ADXT_DEFAULT_RELOAD_SCT;
    bool paused = false;
    // The file: in memory, or a stream read by sectors into data.
    std::string name;
    const u8* mem = nullptr;
    u64 size = 0;
    ADXF file = nullptr;
    std::vector<u8> data;
    bool have_header = false;
    adx_header head;
    // Decoding.
    adx_history hist[2];
    s16 last[2][2] = {};    // the last two samples played, per channel
    s64 block = -1;         // the block in buf
    s16 buf[2][ADX_BLOCK_SAMPLES] = {};
    u32 pos = 0;            // the next sample to play
    // The blocks after `block` (block + 1 on), decoded alongside other
    // players' (see decode): a ring of ahead_count from ahead_at.
    adxt_ahead ahead[ADXT_AHEAD];
    u32 ahead_at = 0;
    u32 ahead_count = 0;
    mixer_voice voice;
};

namespace {

adxt_player players[ADXT_MAX_PLAYERS];

struct told_collection {
    const void* at;
    u64 size;
    char file[48]; // "" when not told
};
constexpr int MAX_TOLD = 32;
told_collection told[MAX_TOLD];

bool live(ADXT p) {
    return p && p->used;
}

void close_file(ADXT p) {
    if (p->file) ADXF_Close(p->file);
    p->file = nullptr;
}

void fail(ADXT p, const std::string& why) {
    std::fprintf(stderr, "kovir: audio: %s\n", ee_printable(why).c_str());
    mixer_voice_stop(&p->voice);
    close_file(p);
    p->stat = ADXT_STAT_ERROR;
}

// The bytes of the file from its start through end, reading a stream on as
// far as that and reload_sct sectors more. False when they are not there.
bool have_bytes(ADXT p, u64 end) {
    if (end > p->size) return false;
    if (p->mem) return true;
    if (p->data.size() >= end) return true;
    if (!p->file) return false;
    const u64 want = end + u64(p->reload_sct) * ADXF_SECTOR_SIZE;
    const u64 have = p->data.size();
    const s32 sectors = s32((want - have + ADXF_SECTOR_SIZE - 1) / ADXF_SECTOR_SIZE);
    std::vector<u8> chunk(size_t(sectors) * ADXF_SECTOR_SIZE);
    const s32 got = ADXF_ReadNw(p->file, sectors, chunk.data());
    if (ADXF_GetStat(p->file) == ADXF_STAT_ERROR) return false;
    const u64 bytes = std::min<u64>(u64(got) * ADXF_SECTOR_SIZE, p->size - have);
    p->data.insert(p->data.end(), chunk.begin(), chunk.begin() + s64(bytes));
    return p->data.size() >= end;
}

const u8* bytes(ADXT p) {
    return p->mem ? p->mem : p->data.data();
}

// Whether q is playing on in order with room to decode ahead and the bytes
// of the block after those it holds in hand.
bool can_decode_ahead(const adxt_player& q) {
    if (!q.used || !q.have_header || q.block < 0 || q.ahead_count == ADXT_AHEAD) return false;
    if (q.stat != ADXT_STAT_PREP && q.stat != ADXT_STAT_PLAYING) return false;
    if (!q.voice.live || q.voice.paused) return false;
    const u64 next = u64(q.block) + 1 + q.ahead_count;
    if (next * ADX_BLOCK_SAMPLES >= q.head.samples) return false;
    const u64 end = adx_block_offset(q.head, u32(next), q.head.channels - 1) + ADX_BLOCK_BYTES;
    return q.mem ? end <= q.size : q.data.size() >= end;
}

// Decodes block b. Every sample hangs on the one before, so one channel's
// block is a chain the processor waits along: the next blocks of other
// players playing on in order are decoded alongside it, side by side, and
// wait for them to reach them; a seek drops them.
bool decode(ADXT p, u32 b) {
    const adx_header& h = p->head;
    if (p->ahead_count > 0 && s64(b) == p->block + 1) {
        const adxt_ahead& a = p->ahead[p->ahead_at];
        std::memcpy(p->buf, a.buf, sizeof p->buf);
        std::memcpy(p->hist, a.hist, sizeof p->hist);
        p->ahead_at = (p->ahead_at + 1) % ADXT_AHEAD;
        --p->ahead_count;
        p->block = b;
        return true;
    }
    p->ahead_count = 0;
    if (!have_bytes(p, adx_block_offset(h, b, h.channels - 1) + ADX_BLOCK_BYTES)) {
        fail(p, p->name + ": cannot read the block at sample " + std::to_string(b * 32));
        return false;
    }
    adx_lane lanes[ADX_LANES];
    u32 n = 0;
    for (u32 ch = 0; ch < h.channels; ++ch)
        lanes[n++] = {bytes(p) + adx_block_offset(h, b, ch), h.coef1, h.coef2, &p->hist[ch],
                      p->buf[ch], false};
    adxt_player* riders[ADXT_MAX_PLAYERS];
    u32 rider_lane[ADXT_MAX_PLAYERS];
    u32 ride = 0;
    for (adxt_player& q : players) {
        if (&q == p || !can_decode_ahead(q) || n + q.head.channels > ADX_LANES) continue;
        const u32 next = u32(q.block) + 1 + q.ahead_count;
        const adx_history* before =
            q.ahead_count ? q.ahead[(q.ahead_at + q.ahead_count - 1) % ADXT_AHEAD].hist : q.hist;
        adxt_ahead& a = q.ahead[(q.ahead_at + q.ahead_count) % ADXT_AHEAD];
        rider_lane[ride] = n;
        riders[ride++] = &q;
        for (u32 ch = 0; ch < q.head.channels; ++ch) {
            a.hist[ch] = before[ch];
            lanes[n++] = {bytes(&q) + adx_block_offset(q.head, next, ch), q.head.coef1,
                          q.head.coef2, &a.hist[ch], a.buf[ch], false};
        }
    }
    adx_decode_blocks(lanes, n);
    for (u32 r = 0; r < ride; ++r) {
        adxt_player* q = riders[r];
        bool whole = true;
        for (u32 ch = 0; ch < q->head.channels; ++ch)
            whole = whole && lanes[rider_lane[r] + ch].decoded;
        // An end block is left for the player to meet itself.
        if (whole) ++q->ahead_count;
    }
    for (u32 ch = 0; ch < h.channels; ++ch) {
        if (!lanes[ch].decoded) {
            fail(p, p->name + ": the data ends before sample " + std::to_string(h.samples));
            return false;
        }
    }
    p->block = b;
    return true;
}

// Moves to sample s, the prediction going on from the samples played last
// (zero at a start): the block holding s is decoded, the samples before s in
// it dropped.
void seek(ADXT p, u32 s) {
    for (u32 ch = 0; ch < 2; ++ch) {
        p->hist[ch].s1 = p->last[ch][0];
        p->hist[ch].s2 = p->last[ch][1];
    }
    p->block = -1;
    p->ahead_count = 0;
    p->pos = s;
}

// One sample a frame for a mono file, two for a stereo one.
u32 pull(void* owner, s16* frames, u32 max) {
    ADXT p = static_cast<ADXT>(owner);
    if (p->stat != ADXT_STAT_PREP && p->stat != ADXT_STAT_PLAYING) return 0;
    const adx_header& h = p->head;
    const u32 right = h.channels - 1;
    u32 n = 0;
    while (n < max) {
        const u32 end = p->loop && h.looped ? h.loop_end : h.samples;
        if (p->pos >= end) {
            if (!p->loop) break;
            seek(p, h.looped ? h.loop_start : 0);
        }
        const u32 b = p->pos / ADX_BLOCK_SAMPLES;
        if (p->block != s64(b) && !decode(p, b)) break;
        // The rest of the block, as far as the end and the room go.
        const u32 i = p->pos % ADX_BLOCK_SAMPLES;
        const u32 count = std::min({ADX_BLOCK_SAMPLES - i, end - p->pos, max - n});
        if (right == 0) {
            std::memcpy(frames + n, p->buf[0] + i, count * sizeof(s16));
        } else {
            for (u32 k = 0; k < count; ++k) {
                frames[2 * (n + k)] = p->buf[0][i + k];
                frames[2 * (n + k) + 1] = p->buf[1][i + k];
            }
        }
        n += count;
        p->pos += count;
        // The two samples played last, for a jump's history (a mono file's
        // twice).
        for (u32 ch = 0; ch < 2; ++ch) {
            const s16* played = p->buf[ch <= right ? ch : right] + i;
            p->last[ch][1] = count >= 2 ? played[count - 2] : p->last[ch][0];
            p->last[ch][0] = played[count - 1];
        }
    }
    if (n > 0 && p->stat == ADXT_STAT_PREP) p->stat = ADXT_STAT_PLAYING;
    return n;
}

void ended(void* owner) {
    ADXT p = static_cast<ADXT>(owner);
    if (p->stat == ADXT_STAT_ERROR) return;
    close_file(p);
    p->stat = ADXT_STAT_PLAYEND;
}

void stop(ADXT p) {
    mixer_voice_stop(&p->voice);
    close_file(p);
    p->mem = nullptr;
    p->data.clear();
    p->size = 0;
    p->stat = ADXT_STAT_STOP;
}

// Reads the header of the file set up in p and starts the voice.
void start(ADXT p) {
    p->have_header = false;
    const u64 peek = std::min<u64>(p->size, ADX_HEAD_MIN);
    if (!have_bytes(p, peek)) return fail(p, p->name + ": cannot read the header");
    const u64 head_bytes =
        peek >= 4 ? std::min<u64>(p->size, adx_get_u16(bytes(p) + 2) + 4u) : peek;
    if (!have_bytes(p, head_bytes)) return fail(p, p->name + ": cannot read the header");
    std::string why;
    if (!adx_header_parse(p->name, bytes(p), u32(head_bytes), p->size, &p->head, &why))
        return fail(p, why);
    if (s32(p->head.channels) > p->maxnch)
        return fail(p, p->name + ": " + std::to_string(p->head.channels) +
                           " channels on a player made for " + std::to_string(p->maxnch));
    p->have_header = true;
    for (u32 ch = 0; ch < 2; ++ch)
        p->last[ch][0] = p->last[ch][1] = 0;
    seek(p, 0);
    p->voice.owner = p;
    p->voice.pull = pull;
    p->voice.ended = ended;
    p->voice.rate = p->head.rate;
    p->voice.channels = p->head.channels;
    p->voice.att = p->vol;
    p->voice.paused = p->paused;
    p->stat = ADXT_STAT_PREP;
    mixer_voice_start(&p->voice);
}

} // namespace

void ADXT_Init() {}
void ADXT_EntryErrFunc(ADXT_ErrFunc, void*) {}
void ADXSYS_Setup(void*) {}
s32 ADXSYS_LoadFlist(const ADXSYS_FlistPrm*) {
    return 0;
}
void ADXSYS_SetupThrd(void*) {}
void ADXF_SetMsgLevel(s32) {}

ADXT ADXT_Create(s32 maxnch, void* work, s32 worksize) {
    if ((maxnch != 1 && maxnch != 2) || !work || worksize <= 0) return nullptr;
    for (adxt_player& p : players) {
        if (p.used) continue;
        p = adxt_player();
        p.used = true;
        p.maxnch = maxnch;
        p.work = work;
        p.worksize = worksize;
        return &p;
    }
    return nullptr;
}

void ADXT_Destroy(ADXT adxt) {
    if (!live(adxt)) return;
    stop(adxt);
    *adxt = adxt_player();
}

void ADXT_Stop(ADXT adxt) {
    if (live(adxt)) stop(adxt);
}

s32 ADXT_GetStat(ADXT adxt) {
    return live(adxt) ? adxt->stat : ADXT_STAT_ERROR;
}

void ADXT_Pause(ADXT adxt, s32 sw) {
    if (!live(adxt)) return;
    adxt->paused = sw != 0;
    adxt->voice.paused = adxt->paused;
}

s32 ADXT_GetStatPause(ADXT adxt) {
    return live(adxt) && adxt->paused ? 1 : 0;
}

void ADXT_SetOutVol(ADXT adxt, s32 vol) {
    if (!live(adxt)) return;
    adxt->vol = vol > 0 ? 0 : vol < ADXT_VOL_SILENT ? ADXT_VOL_SILENT : vol;
    adxt->voice.att = adxt->vol;
}

s32 ADXT_GetOutVol(ADXT adxt) {
    return live(adxt) ? adxt->vol : ADXT_VOL_SILENT;
}

void ADXT_SetLpFlg(ADXT adxt, s32 flg) {
    if (live(adxt)) adxt->loop = flg != 0;
}

void ADXT_SetReloadSct(ADXT adxt, s32 minsct) {
    if (live(adxt)) adxt->reload_sct = minsct < 1 ? 1 : minsct > 64 ? 64 : minsct;
}

void ADXT_StartAfs(ADXT adxt, s32 patid, s32 fid) {
    adxt_start_afs_named(adxt, patid, fid, nullptr);
}

void adxt_start_afs_named(ADXT adxt, s32 patid, s32 fid, const char* file) {
    if (!live(adxt)) return;
    stop(adxt);
    adxt->name = "partition " + std::to_string(patid) + " entry " + std::to_string(fid);
    if (file && file[0]) adxt->name = disc_path_shown(file) + " (" + adxt->name + ")";
    adxt->file = ADXF_OpenAfs(patid, fid);
    if (!adxt->file) return fail(adxt, adxt->name + ": cannot open it");
    adxt->size = u64(ADXF_GetFsizeByte(adxt->file));
    start(adxt);
}

void ADXT_StartMemIdx(ADXT adxt, void* acx, s32 no) {
    if (!live(adxt)) return;
    stop(adxt);
    adxt->name = "collection entry " + std::to_string(no);
    const u8* base = static_cast<const u8*>(acx);
    // The collection can run at most to the end of main memory.
    if (!acx || !ee_memory_contains(acx))
        return fail(adxt, adxt->name + ": the collection is not in main memory");
    u64 room = u64(ee_memory_base() + EE_MEMORY_SIZE - base);
    for (const told_collection& t : told) {
        if (t.at != acx) continue;
        room = std::min(room, t.size);
        if (t.file[0]) adxt->name = std::string(t.file) + ": sample " + std::to_string(no);
    }
    acx_entry e;
    std::string why;
    if (no < 0 || !acx_entry_at(adxt->name, base, room, u32(no), &e, &why)) {
        if (no < 0) why = adxt->name + ": no such entry";
        return fail(adxt, why);
    }
    adxt->mem = base + e.offset;
    adxt->size = e.size;
    start(adxt);
}

void adxt_collection_told(const void* acx, u64 size, const char* file) {
    adxt_collection_forget(acx);
    told_collection* place = nullptr;
    for (told_collection& t : told) {
        if (t.at) continue;
        place = &t;
        break;
    }
    if (!place) {
        // More collections than places: the oldest is bounded by memory alone.
        for (int i = 1; i < MAX_TOLD; ++i)
            told[i - 1] = told[i];
        place = &told[MAX_TOLD - 1];
    }
    *place = {acx, size, {}};
    // Kept only to name the collection in messages.
    std::snprintf(place->file, sizeof place->file, "%s", file ? disc_path_shown(file).c_str() : "");
}

void adxt_collection_forget(const void* acx) {
    for (told_collection& t : told)
        if (t.at == acx) t = {};
}

void ADXT_GetTime(ADXT adxt, s32* ncount, s32* tscale) {
    const bool on = live(adxt) && adxt->have_header;
    if (ncount) *ncount = on ? s32(adxt->voice.position) : 0;
    if (tscale) *tscale = on ? s32(adxt->head.rate) : 1;
}

s32 ADXT_GetNumSmpl(ADXT adxt) {
    return live(adxt) && adxt->have_header ? s32(adxt->head.samples) : -1;
}

void ADXT_SetOutputMono(s32 flag) {
    mixer_set_mono(flag != 0);
}

void ADXM_ExecMain() {
    for (adxt_player& p : players) {
        if (!p.used || !p.file || (p.stat != ADXT_STAT_PREP && p.stat != ADXT_STAT_PLAYING))
            continue;
        const adx_header& h = p.head;
        const u32 b = p.pos / ADX_BLOCK_SAMPLES;
        const u64 end = std::min<u64>(p.size, adx_block_offset(h, b + 1, 0));
        if (!have_bytes(&p, end)) fail(&p, p.name + ": cannot read ahead");
    }
}

void ADXM_ExecVint(s32) {
    mixer_retrace();
}

void ADXM_WaitVsync() {
    ee_retrace_wait();
}

void adxt_reset() {
    for (adxt_player& p : players)
        if (p.used) ADXT_Destroy(&p);
    for (told_collection& t : told)
        t = {};
    mixer_reset();
}
