// Sound effects: 48 voices of the effect server (looping PCM and ADPCM sounds
// of one bank) and 6 collection voices mixed into 48 000 Hz stereo, one
// iteration one second of audio (50 retraces), the goal 3 ms of one core or
// less per second; and the boot's four resident group loads from the demo
// disc, the goal 30 ms or less.
#include "bench_mix.h"

#include "adx/adx_writer.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/os/os.h"
#include "platform/disc/disc.h"
#include "platform/ee/ee_memory.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/sound/effect_server/effect_server.h"
#include "platform/sound/mixer/mixer.h"
#include "sndbank/sndbank.h"
#include "sound/MusyXEmu.h"
#include "sound/emx_client.h"
#include "sound/sound.h"
#include "sound/sound_system.h"
#include "synth/synth.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// The first 32 bits of a reply. Copying them avoids reading a byte buffer through a u32 pointer.
u32 word(const u8* reply) {
    u32 v;
    std::memcpy(&v, reply, 4);
    return v;
}

// Loads a bank pair straight through the server's commands and starts every
// sound of it, looping.
void server_play_all(const std::vector<u8>& hd, const std::vector<u8>& bd, u32 sounds) {
    iop_rpc_client c{};
    iop_rpc_bind(&c, EFFECT_SERVER_ID);
    u8 req[64] = {}, reply[64] = {};
    const u32 staging_size = EFFECT_STAGING_BYTES;
    std::memcpy(req, &staging_size, 4);
    // This command sends the wanted size and gets back the address of the staging buffer, which
    // the uploads below go through.
    iop_rpc_call(&c, 0x8010, req, 16, reply, 64);
    const u32 staging = word(reply);
    const u32 base = 0x5010;
    // Each piece goes to the staging buffer and is then moved on to its place after base, before
    // the next one overwrites the buffer. A body of two and a half buffers takes three rounds, the
    // last one half full.
    for (u32 at = 0; at < bd.size(); at += EFFECT_STAGING_BYTES) {
        const u32 n = std::min<u32>(EFFECT_STAGING_BYTES, u32(bd.size()) - at);
        iop_dma_to_address(staging, bd.data() + at, n);
        const u32 words[3] = {staging, base + at, n};
        std::memcpy(req, words, sizeof words);
        iop_rpc_call(&c, 0x9060, req, 64, reply, 64);
    }
    // The header is copied to IOP memory because the server is given its address there. It is not
    // freed here, since the sounds are started after it is bound.
    void* head = iop_alloc(u32(hd.size()));
    std::memcpy(head, hd.data(), hd.size());
    const u32 bind[2] = {base, iop_address(head)};
    // The upload command filled three words and this one fills two, so clearing the request keeps
    // the old third word from being sent along.
    std::memset(req, 0, sizeof req);
    std::memcpy(req, bind, sizeof bind);
    iop_rpc_call(&c, 0x9050, req, 64, reply, 64);
    // Any answer but zero means that the bank was not accepted, and there would be nothing to
    // measure.
    if (word(reply) != 0) std::abort();
    for (u32 n = 0; n < sounds; ++n) {
        // The first word holds the number of the sound in its low bits, bit 23 set, and the low
        // six bits of the number again from bit 24 up. Sound 5 gives 0x05800005.
        const u32 start[3] = {n | 1u << 23 | (n & 63) << 24, n, 64};
        std::memset(req, 0, sizeof req);
        std::memcpy(req, start, sizeof start);
        // No reply is taken, so a sound that fails to start goes unnoticed here; the caller counts
        // the playing voices instead.
        iop_rpc_call(&c, 0x1010, req, 64, nullptr, 0);
    }
}

void BM_Mix48ServerAnd6CollectionVoices(benchmark::State& state) {
    adxt_reset();
    mixer_reset();
    iop_rpc_reset();
    iop_memory_reset();
    effect_server_start();
    std::vector<sndbank_source> sounds(EFFECT_VOICES);
    for (u32 i = 0; i < sounds.size(); ++i) {
        sndbank_source& s = sounds[i];
        // Three rates and two encodings take turns, so that the mix has to resample and decode in
        // every combination. Sound 4 is PCM at 32000 and sound 5 is ADPCM at 44100.
        s.rate = i % 3 == 0 ? 22050 : i % 3 == 1 ? 32000 : 44100;
        s.pcm = synth_tone(s.rate, 4000 + 320 * i, 100.0 + 20 * i, 6000, SYNTH_SAW);
        s.encoding = i % 2 ? SNDBANK_ADPCM : SNDBANK_PCM16;
        // Looping from the first sample keeps the voices from running out, however long the
        // benchmark goes on.
        s.loop_start = 0;
        s.volume = u8(60 + i);
    }
    std::vector<u8> hd, bd;
    std::string why;
    if (!sndbank_write(sounds, &hd, &bd, &why)) std::abort();
    server_play_all(hd, bd, EFFECT_VOICES);

    std::vector<std::vector<u8>> files;
    for (u32 i = 0; i < 6; ++i) {
        adx_source src;
        src.rate = i % 2 ? 22050 : 32000;
        src.pcm = synth_tone(src.rate, 8000 + 3200 * i, 220.0 * (i + 1), 8000);
        src.looped = true;
        // ADX codes 32 samples to a frame, so the loop end is rounded down to a whole frame and
        // the samples are cut there. A length of 100 would give 96.
        src.loop_end = u32(src.pcm.size()) / 32 * 32;
        src.pcm.resize(src.loop_end);
        std::vector<u8> file;
        if (!adx_encode(src, &file, nullptr, &why)) std::abort();
        files.push_back(file);
    }
    const std::vector<u8> acx = acx_build(files);
    u8* at = bench_collection_in_memory(acx);
    // Static, so that the players' work areas outlast the loop that creates them and stay in place
    // until adxt_reset.
    static u8 work[6][16];
    for (int i = 0; i < 6; ++i)
        ADXT_StartMemIdx(ADXT_Create(2, work[i], 16), at, i);
    // With fewer voices the time would look better than it is, so the run stops unless all of them
    // are playing.
    if (effect_server_voices_playing() != EFFECT_VOICES) std::abort();

    bench_mix_seconds(state);
    effect_server_stop();
    adxt_reset();
    mixer_reset();
    // Released only after adxt_reset, because the players read the collection from this memory
    // until then.
    ee_memory_release(at);
}
BENCHMARK(BM_Mix48ServerAnd6CollectionVoices)->Unit(benchmark::kMillisecond);

// Times the loads through the same chain the game uses, from the mounted disc through the effect
// server to the sound system, so all of it has to be up before the loop.
void BM_ResidentGroupLoads(benchmark::State& state) {
    OSInit();
    AramEmuInit();
    aram_file_area_init();
    system_heap_init();
    OSSetCurrentHeap(0);
    DVDEmuInit();
    std::string why;
    // The mount has to come before the packs are loaded, and a failed one skips the benchmark with
    // the reason.
    if (!disc_mount(KOVIR_DEMO_DISC, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    static std::vector<u8> work(DVD_PACK_BUFFER_SIZE);
    DVDEmuLoadPacks(work.data(), DVD_PACK_BUFFER_SIZE);
    mxe_reset_for_tests();
    iop_rpc_reset();
    iop_memory_reset();
    effect_server_start();
    emxSetupIop();
    mxeInit();
    emxInit(mxeGetHandlePool());
    sound_init();
    for (auto _ : state) {
        sound_resident_groups_reload();
        state.PauseTiming();
        // Unloading is left out of the time, but it has to happen so that the next round loads the
        // groups from nothing again.
        sound_resident_groups_unload();
        state.ResumeTiming();
    }
    effect_server_stop();
    mxe_reset_for_tests();
    disc_unmount();
    OSFreeArena();
}
BENCHMARK(BM_ResidentGroupLoads)->Unit(benchmark::kMillisecond);

} // namespace
