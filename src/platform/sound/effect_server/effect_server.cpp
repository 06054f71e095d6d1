/*
 * Plays mono sounds for commands that arrive through an I/O-processor RPC server. A client copies
 * wave data into sound memory, binds a bank header to a group, then starts sounds by number. That
 * order matters: binding measures the bytes copied, and starting needs a bound group. A started
 * sound takes a voice from a fixed pool and the mixer drives it from there: prepare decodes ADPCM
 * ahead into rings, pull hands samples over, and ended frees the voice. All of it shares one
 * server_state, which effect_server_start makes once and effect_server_stop keeps.
 */
#include "platform/sound/effect_server/effect_server.h"

#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/adx/adx.h"
#include "platform/sound/mixer/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Commands; the group or port is added to the low bits.
enum : u32 {
    CMD_SETUP = 0x8010,
    CMD_PORT_A = 0xA0,
    CMD_PORT_B = 0xB0,
    CMD_BIND = 0x9050,
    CMD_COPY = 0x9060,
    CMD_START = 0x1010,
    CMD_STOP = 0x1020,
    CMD_VOLUME = 0x1040,
    CMD_STOP_ALL = 0x30,
};
constexpr s32 PORTS = 5;
constexpr u32 ADPCM_CUTOFF = 500;
// Set in a sound's id, not in the command: id 0x800005 loops, id 5 plays once.
constexpr u32 LOOP_BIT = 1u << 23;
// A retrace's frames at the highest rate, the pull after them and a block.
constexpr u32 RING_SAMPLES = 2048;
// The sum is prepare's ring_want at the highest rate. The extra block is there because
// decode_ahead takes a whole block while even one sample is wanting, and so can overshoot.
static_assert(MIXER_FRAMES_PER_RETRACE * SNDBANK_RATE_MAX / MIXER_RATE + 2 + MIXER_PULL_FRAMES +
                      ADX_BLOCK_SAMPLES <=
                  RING_SAMPLES,
              "the ring holds what a retrace pulls");

struct group_record {
    bool bound;
    // Counted from the start of sound memory; the sounds' own offsets count from here.
    u32 bd_address;
    std::vector<sndbank_sound> sounds;
};

// The mixer holds a pointer to mix and gets the record back through mix.owner, so a record must
// stay where it is while it plays. Outside busy, the fields keep the values of the last sound.
struct voice_record {
    mixer_voice mix;
    bool busy;
    u32 id;
    s32 group;
    bool looping;
    sndbank_sound sound;
    const u8* data;
    // The next sample to play, for PCM only; ADPCM keeps its place in decode_pos and the ring.
    u32 pos;
    s32 coef1, coef2;
    // ADPCM is decoded ahead, in the order it plays (loops included), into a
    // ring the pulls take from: the mixer's prepare decodes every voice's
    // next blocks side by side.
    adx_history history;
    u32 decode_pos;   // the sample decoded next
    bool decode_done; // the sound has ended (not looping)
    u32 ring_read, ring_count;
    u32 ring_want; // decode_ahead fills the ring this far
    s16 ring[RING_SAMPLES];
};

// A stretch of sound memory filled by copies, from start up to but not including end.
struct copy_run {
    u32 start;
    u32 end;
};

struct server_state {
    bool running;
    u32 staging;
    u32 ports[PORTS][2];
    group_record groups[EFFECT_GROUPS];
    voice_record voices[EFFECT_VOICES];
    std::vector<copy_run> runs;
    // Why the last bind failed; empty after one that worked.
    std::string refusal;
    u8 memory[EFFECT_SOUND_MEMORY];
};

server_state* server;

u32 get_u32(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
}
u32 get_u16(const u8* p) {
    return u32(p[0]) | u32(p[1]) << 8;
}
void put_u32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}

// The sound port's volume law: -trunc(100 log10(127 / v)) tenths of a
// decibel, 0 silent.
s32 law(u32 v) {
    if (v > 127) v = 127;
    // Taken apart because the division below has no finite result for 0. For the rest, 64 gives
    // 100 log10(1.984) = 29.76, so -29.
    if (v == 0) return MIXER_ATT_SILENT;
    return -s32(100.0 * std::log10(127.0 / f64(v)));
}

s32 voice_att(u32 volume, u32 base) {
    // Attenuations add where gains multiply: volume 64 on base 64 gives -29 - 29 = -58. The floor
    // matters when either is silent, as the sum then goes below it.
    const s32 att = law(volume) + law(base);
    return att < MIXER_ATT_SILENT ? MIXER_ATT_SILENT : att;
}

// The voice's next ADPCM block, or false when the sound has ended: where it
// starts, and how many of its samples play.
bool next_block(voice_record* v, const u8** block, u32* skip, u32* take) {
    // Only looks: decode_pos moves on in ring_put, once the block is decoded. With blocks of 32
    // samples, a sound of 70 at decode_pos 64 gives skip 0 and take 6.
    if (v->decode_done) return false;
    if (v->decode_pos >= v->sound.samples) {
        if (!v->looping) {
            v->decode_done = true;
            return false;
        }
        // The history carries across the loop, as ADX loops do.
        v->decode_pos = v->sound.loop_start == SNDBANK_NO_LOOP ? 0 : v->sound.loop_start;
    }
    *block = v->data + u64(v->decode_pos / ADX_BLOCK_SAMPLES) * ADX_BLOCK_BYTES;
    *skip = v->decode_pos % ADX_BLOCK_SAMPLES;
    *take = std::min(ADX_BLOCK_SAMPLES - *skip, v->sound.samples - v->decode_pos);
    return true;
}

// Where the ring takes its next sample.
u32 ring_end(const voice_record* v) {
    return (v->ring_read + v->ring_count) % RING_SAMPLES;
}

// Puts the samples of a decoded block into the ring (silence for an end
// block); decoded_in_place when the block was decoded where they go.
void ring_put(voice_record* v, const s16* decoded, bool ok, bool decoded_in_place, u32 skip,
              u32 take) {
    u32 at = ring_end(v);
    // For a block decoded in place the loop is skipped and only the counts below move.
    for (u32 done = 0; done < take && !(ok && decoded_in_place);) {
        // Splits at the ring's end: 32 samples put at 2030 go as 18 there and 14 at the front.
        const u32 n = std::min(take - done, RING_SAMPLES - at);
        if (ok)
            std::memcpy(v->ring + at, decoded + skip + done, n * sizeof(s16));
        else
            std::memset(v->ring + at, 0, n * sizeof(s16));
        done += n;
        at = (at + n) % RING_SAMPLES;
    }
    v->ring_count += take;
    v->decode_pos += take;
}

// Decodes the next blocks of the voices side by side, ADX_LANES at a time,
// until each holds its ring_want samples or has ended. A block from its
// first sample is decoded straight into the ring where the ring has room for
// all of it in one piece (the room past the samples held is free: a voice
// holds less than its ring by a block or more while it decodes).
void decode_ahead(voice_record** list, u32 count) {
    u32 first = 0;
    while (first < count) {
        adx_lane lanes[ADX_LANES];
        voice_record* of[ADX_LANES];
        u32 skip[ADX_LANES], take[ADX_LANES];
        bool in_place[ADX_LANES];
        s16 out[ADX_LANES][ADX_BLOCK_SAMPLES];
        u32 n = 0;
        // A voice gives at most one block a round, because its next block needs the history this
        // one leaves.
        for (u32 i = first; i < count && n < ADX_LANES; ++i) {
            voice_record* v = list[i];
            const u8* block;
            if (v->ring_count >= v->ring_want || !next_block(v, &block, &skip[n], &take[n])) {
                // Done: it moves out of the way of the ones still going.
                std::swap(list[i], list[first]);
                // The voice swapped into place i already has its lane, and of holds pointers, so
                // nothing is decoded twice or missed. With A, B, C and B done, the list becomes B,
                // A, C and the next round starts at A.
                ++first;
                continue;
            }
            const u32 at = ring_end(v);
            // A full block is written even when take is less. The surplus lies in free room, is
            // not counted by ring_put and is overwritten by the next block.
            in_place[n] = skip[n] == 0 && at + ADX_BLOCK_SAMPLES <= RING_SAMPLES;
            s16* to = in_place[n] ? v->ring + at : out[n];
            lanes[n] = {block, v->coef1, v->coef2, &v->history, to, false};
            of[n++] = v;
        }
        if (n == 0) break;
        adx_decode_blocks(lanes, n);
        for (u32 k = 0; k < n; ++k)
            ring_put(of[k], out[k], lanes[k].decoded, in_place[k], skip[k], take[k]);
    }
}

// Before the mixer's frames: every playing ADPCM voice decodes what they
// will pull.
void prepare(u32 frames) {
    if (!server || !server->running) return;
    voice_record* list[EFFECT_VOICES];
    u32 count = 0;
    for (voice_record& v : server->voices) {
        // PCM voices need no decoding, as pull copies them straight from sound memory.
        if (!v.busy || v.sound.encoding != SNDBANK_ADPCM || !v.mix.live || v.mix.paused) continue;
        // The frames the mixer steps over, the two it interpolates between
        // and a pull's worth more: a pull seldom finds the ring short.
        v.ring_want = frames * v.sound.rate / MIXER_RATE + 2 + MIXER_PULL_FRAMES;
        list[count++] = &v;
    }
    decode_ahead(list, count);
}

// One sample a frame: the sounds are mono. A looping voice goes on from its
// loop start (its start when it has none) after its last sample.
u32 pull(void* owner, s16* samples, u32 max) {
    auto* v = static_cast<voice_record*>(owner);
    u32 n = 0;
    if (v->sound.encoding == SNDBANK_PCM16) {
        // Ends because sndbank_check refuses sounds without samples and loop starts past the end,
        // so each pass copies something. A sound of 100 samples looping from 40, asked for 256,
        // gives 100, 60, 60 and 36.
        while (n < max) {
            if (v->pos >= v->sound.samples) {
                if (!v->looping) break;
                v->pos = v->sound.loop_start == SNDBANK_NO_LOOP ? 0 : v->sound.loop_start;
            }
            // Sound memory is little-endian, as the host is.
            const u32 count = std::min(v->sound.samples - v->pos, max - n);
            std::memcpy(samples + n, v->data + 2 * u64(v->pos), count * sizeof(s16));
            v->pos += count;
            n += count;
        }
        return n;
    }
    while (n < max) {
        // The ring ran short of what prepare foresaw, so this voice decodes alone, just enough for
        // the rest of this pull.
        if (v->ring_count == 0) {
            voice_record* self = v;
            v->ring_want = max - n;
            decode_ahead(&self, 1);
            // Still empty after asking for at least one sample: the sound has ended.
            if (v->ring_count == 0) break;
        }
        // Bounded also by the ring's end; samples past the wrap come in the next pass.
        const u32 count = std::min({v->ring_count, max - n, RING_SAMPLES - v->ring_read});
        std::memcpy(samples + n, v->ring + v->ring_read, count * sizeof(s16));
        v->ring_read = (v->ring_read + count) % RING_SAMPLES;
        v->ring_count -= count;
        n += count;
    }
    return n;
}

void ended(void* owner) {
    static_cast<voice_record*>(owner)->busy = false;
}

void stop_voice(voice_record& v) {
    // Callers may match on group alone, which a free voice still carries from its last sound.
    if (!v.busy) return;
    mixer_voice_stop(&v.mix);
    v.busy = false;
}

voice_record* voice_with(u32 id) {
    for (voice_record& v : server->voices)
        if (v.busy && v.id == id) return &v;
    return nullptr;
}

void record_copy(u32 dest, u32 bytes) {
    const u32 end = dest + bytes;
    for (auto it = server->runs.begin(); it != server->runs.end();) {
        // Joins a copy to the run it continues: 0x1000 to 0x3000, then 0x3000 to 0x4800, becomes
        // one run of 0x3800 bytes. Only this direction joins, so a bank sent in pieces has to go
        // from its lowest address up.
        if (it->end == dest) {
            dest = it->start;
            it = server->runs.erase(it);
        } else if (it->start < end && dest < it->end) {
            // The whole run goes, even when only part of it was written over.
            it = server->runs.erase(it); // overwritten
        } else {
            ++it;
        }
    }
    server->runs.push_back({dest, end});
}

u32 copied_at(u32 start) {
    // Matches only a run's first byte; an address inside a run gives 0.
    for (const copy_run& r : server->runs)
        if (r.start == start) return r.end - r.start;
    return 0;
}

void copy(const u8* req, u8* reply) {
    const u32 from = get_u32(req), dest = get_u32(req + 4), bytes = get_u32(req + 8);
    u32 done = 0;
    const u8* src = iop_pointer(from, bytes);
    // The sum is taken in 64 bits so that a dest near the top of the range cannot wrap. It also
    // keeps the 32-bit end in record_copy from overflowing. A refused copy writes nothing and
    // replies 0 bytes.
    if (src && bytes <= EFFECT_STAGING_BYTES && u64(dest) + bytes <= EFFECT_SOUND_MEMORY) {
        std::memcpy(server->memory + dest, src, bytes);
        record_copy(dest, bytes);
        done = bytes;
    }
    if (reply) put_u32(reply, done);
}

void bind(s32 g, const u8* req, u8* reply) {
    const u32 bd = get_u32(req), hd = get_u32(req + 4);
    group_record& group = server->groups[g];
    // The group's voices stop and its old bank goes before the new one is checked, so a refused
    // bind leaves the group unbound.
    for (voice_record& v : server->voices)
        if (v.group == g) stop_voice(v);
    group.bound = false;
    group.sounds.clear();
    const u32 hd_bytes = iop_block_size(hd);
    const u8* head = hd_bytes ? iop_pointer(hd, hd_bytes) : nullptr;
    u32 count = 0;
    std::string why;
    bool ok = false;
    if (!head) {
        why = "the header is not in I/O-processor memory";
    } else if (bd >= EFFECT_SOUND_MEMORY) {
        why = "the wave data is not in sound memory";
    } else if (sndbank_check(head, hd_bytes, copied_at(bd), nullptr, &count, &why)) {
        // The first check only counts, the second fills the list now that its size is known.
        group.sounds.resize(count);
        ok = sndbank_check(head, hd_bytes, copied_at(bd), group.sounds.data(), &count, &why);
    }
    server->refusal = ok ? std::string() : "group " + std::to_string(g) + ": " + why;
    if (ok) {
        group.bound = true;
        group.bd_address = bd;
    } else {
        group.sounds.clear();
    }
    if (reply) put_u32(reply, ok ? 0 : 1);
}

void start(s32 g, const u8* req) {
    const u32 id = get_u32(req), number = get_u32(req + 4);
    const group_record& group = server->groups[g];
    if (!group.bound || number >= group.sounds.size()) return;
    // Stopped before the search, so that restarting an id finds a voice even when all are busy.
    // With none free the start is dropped.
    if (voice_record* old = voice_with(id)) stop_voice(*old);
    for (voice_record& v : server->voices) {
        if (v.busy) continue;
        v.busy = true;
        v.id = id;
        v.group = g;
        v.looping = (id & LOOP_BIT) != 0;
        v.sound = group.sounds[number];
        v.data = server->memory + group.bd_address + v.sound.offset;
        v.pos = 0;
        v.history = adx_history();
        v.decode_pos = 0;
        v.decode_done = false;
        v.ring_read = v.ring_count = 0;
        adx_coefficients(ADPCM_CUTOFF, v.sound.rate, &v.coef1, &v.coef2);
        v.mix.owner = &v;
        v.mix.pull = pull;
        v.mix.ended = ended;
        v.mix.rate = v.sound.rate;
        v.mix.channels = 1;
        // A start is at full volume: law(127) is 0, which leaves the sound's own base.
        v.mix.att = voice_att(127, v.sound.volume);
        v.mix.paused = false;
        // Comes last, as the mixer may use the voice from here on and needs its fields filled.
        mixer_voice_start(&v.mix);
        return;
    }
}

void handle(void*, u32 function, const u8* req, u32, u8* reply) {
    // The low four bits pick the group or port: 0x1013 starts a sound in group 3. Being 0 to 15,
    // low needs only its upper bound tested.
    const s32 low = s32(function & 0xF);
    if (function == CMD_SETUP) {
        // Allocated once; later set-ups reply with the same address. After a failed allocation
        // staging stays 0 and the next set-up tries again.
        if (!server->staging) {
            void* buffer = iop_alloc(get_u32(req));
            server->staging = buffer ? iop_address(buffer) : 0;
        }
        if (reply) put_u32(reply, server->staging);
    } else if (function == CMD_COPY) {
        copy(req, reply);
    } else if ((function & ~0xFu) == CMD_BIND && low < EFFECT_GROUPS) {
        bind(low, req, reply);
    } else if ((function & ~0xFu) == CMD_START && low < EFFECT_GROUPS) {
        start(low, req);
    } else if ((function & ~0xFu) == CMD_STOP && low < EFFECT_GROUPS) {
        // The id alone finds the voice; the group in the command is only tested for range.
        if (voice_record* v = voice_with(get_u32(req))) stop_voice(*v);
    } else if ((function & ~0xFu) == CMD_VOLUME && low < EFFECT_GROUPS) {
        if (voice_record* v = voice_with(get_u32(req)))
            v->mix.att = voice_att(get_u32(req + 12), v->sound.volume);
    } else if ((function & ~0xFu) == CMD_STOP_ALL && low < EFFECT_GROUPS) {
        for (voice_record& v : server->voices)
            if (v.group == low) stop_voice(v);
    } else if ((function & ~0xFu) == CMD_PORT_A && low < PORTS) {
        server->ports[low][0] = get_u32(req);
    } else if ((function & ~0xFu) == CMD_PORT_B && low < PORTS) {
        server->ports[low][1] = get_u32(req);
    }
}

} // namespace

bool sndbank_check(const u8* hd, u32 hd_bytes, u32 bd_bytes, sndbank_sound* out, u32* count,
                   std::string* why) {
    auto fail = [&](const std::string& text) {
        *why = text;
        return false;
    };
    // Comes before any read, as the fields below lie in these first bytes.
    if (hd_bytes < SNDBANK_HEAD_BYTES) return fail("the header is shorter than 16 bytes");
    if (get_u32(hd) != SNDBANK_MAGIC) return fail("no KVSB mark");
    if (get_u16(hd + 4) != SNDBANK_VERSION)
        return fail("version " + std::to_string(get_u16(hd + 4)) + " is not 1");
    const u32 n = get_u16(hd + 6);
    if (n < 1 || n > SNDBANK_SOUNDS_MAX)
        return fail(std::to_string(n) + " sounds is not 1 to 4096");
    if (SNDBANK_HEAD_BYTES + u64(n) * SNDBANK_ENTRY_BYTES > hd_bytes)
        return fail("the " + std::to_string(n) + " entries run past the header's bytes");
    const u32 bd_size = get_u32(hd + 8);
    if (bd_size > bd_bytes) {
        return fail("the wave data should hold " + std::to_string(bd_size) + " bytes, " +
                    std::to_string(bd_bytes) + " were sent");
    }
    for (u32 i = 0; i < n; ++i) {
        const u8* e = hd + SNDBANK_HEAD_BYTES + i * SNDBANK_ENTRY_BYTES;
        sndbank_sound s = {get_u32(e),      get_u32(e + 4), get_u32(e + 8), get_u32(e + 12),
                           get_u32(e + 16), e[20],          e[21]};
        const std::string at = "sound " + std::to_string(i) + ": ";
        if (u64(s.offset) + s.bytes > bd_size) return fail(at + "runs past the wave data");
        if (s.rate < SNDBANK_RATE_MIN || s.rate > SNDBANK_RATE_MAX)
            return fail(at + "rate " + std::to_string(s.rate) + " is not 4000 to 48000");
        if (s.encoding > SNDBANK_ADPCM)
            return fail(at + "encoding " + std::to_string(s.encoding) + " is not 0 or 1");
        if (s.volume > 127) return fail(at + "base volume above 127");
        if (s.samples == 0) return fail(at + "no samples");
        // With ADX blocks of 32 samples in 18 bytes, 33 ADPCM samples need two blocks, 36 bytes;
        // as PCM they need 66. Playback relies on this test and does not check its reads again.
        const u64 need = s.encoding == SNDBANK_PCM16 ? u64(s.samples) * 2
                                                     : (u64(s.samples) + ADX_BLOCK_SAMPLES - 1) /
                                                           ADX_BLOCK_SAMPLES * ADX_BLOCK_BYTES;
        if (need > s.bytes) return fail(at + "its samples do not fit its bytes");
        if (s.loop_start != SNDBANK_NO_LOOP) {
            if (s.loop_start >= s.samples) return fail(at + "loop start past the end");
            if (s.encoding == SNDBANK_ADPCM && s.loop_start % ADX_BLOCK_SAMPLES)
                return fail(at + "loop start not on a block boundary");
        }
        // A later entry may still fail, so out is whole only when the result is true; count is
        // written only then.
        if (out) out[i] = s;
    }
    *count = n;
    return true;
}

void effect_server_start() {
    if (!server) server = new server_state();
    for (voice_record& v : server->voices)
        stop_voice(v);
    server->staging = 0;
    std::memset(server->ports, 0, sizeof server->ports);
    for (group_record& g : server->groups)
        g = group_record();
    // Sound memory keeps its bytes, but with no runs recorded a bank must be copied again before
    // it can be bound.
    server->runs.clear();
    server->refusal.clear();
    server->running = true;
    // Takes out the registration of an earlier start before making the new one.
    iop_rpc_unregister(EFFECT_SERVER_ID);
    iop_rpc_register(EFFECT_SERVER_ID, handle, server);
    mixer_set_prepare(prepare);
}

void effect_server_stop() {
    if (!server) return;
    for (voice_record& v : server->voices)
        stop_voice(v);
    iop_rpc_unregister(EFFECT_SERVER_ID);
    mixer_set_prepare(nullptr);
    // The state is kept, so the queries below still answer after a stop.
    server->running = false;
}

s32 effect_server_voices_playing() {
    s32 n = 0;
    if (server)
        for (const voice_record& v : server->voices)
            n += v.busy ? 1 : 0;
    return n;
}

s32 effect_server_voice_of(u32 id) {
    if (!server) return -1;
    voice_record* v = voice_with(id);
    return v ? s32(v - server->voices) : -1;
}

s32 effect_server_voice_att(s32 voice) {
    return server && voice >= 0 && voice < EFFECT_VOICES ? server->voices[voice].mix.att
                                                         : MIXER_ATT_SILENT;
}

const std::string& effect_server_refusal() {
    // Gives the returned reference something lasting to point at before the first start.
    static const std::string none;
    return server ? server->refusal : none;
}

u32 effect_server_port_word(s32 port, s32 which) {
    return server && port >= 0 && port < PORTS && (which == 0 || which == 1)
               ? server->ports[port][which]
               : 0;
}

const u8* effect_server_sound_memory() {
    return server ? server->memory : nullptr;
}
