// The sound effect targets: a bank script pushed (beside a small collection)
// and every id of its range started; a bank pair bound by the effect server
// as a group load does it and each of its sounds played a little; a
// collection pushed with its script and each of its effects played a little. A script, header or
// collection the checks let through must play without reading past what was
// loaded.
#include "adx/adx_writer.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/MusyXEmuFile.h"
#include "fuzz/fuzz_support.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/adxt/adxt.h"
#include "platform/sound/effect_server/effect_server.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmu.h"
#include "sound/MusyXEmuSe.h"
#include "sound/emx_client.h"
#include "sound/sound_system.h"
#include "synth/synth.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// mxeLoadFile's form of a file: its length word at a 64-byte boundary, the
// bytes 64 after it, the sector's rest zero.
u8* loaded(const u8* data, size_t size) {
    const size_t length = (size + 2047) / 2048 * 2048;
    u8* area = fuzz::take(64 + 64 + length);
    if (!area) return nullptr;
    u8* block = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(area) + 63) & ~uintptr_t{63});
    std::memset(block, 0, 64 + length);
    const u32 word = u32(length);
    std::memcpy(block, &word, 4);
    std::memcpy(block + 64, data, size);
    return block;
}

void sound_boot() {
    fuzz::console_boot();
    mxe_reset_for_tests();
    iop_rpc_reset();
    iop_memory_reset();
    mixer_reset();
    effect_server_start();
    emxSetupIop();
    mxeInit();
    emxInit(mxeGetHandlePool());
    // The bank pops below free nothing: the fuzz file area keeps it.
    mxeSetMemHooks(nullptr, [](void*) {});
}

void play_retraces(int n) {
    static s16 out[2 * MIXER_FRAMES_PER_RETRACE];
    for (int i = 0; i < n; ++i) {
        emxFlushRequests();
        mixer_render(out, MIXER_FRAMES_PER_RETRACE);
        mxeUpdate();
    }
}

// Starts the first ids of the top bank's range.
void start_range(s32 limit) {
    const auto* t = static_cast<const mxm_unit*>(mxe_state->banks[mxe_state->bank_top].table);
    for (s32 id = t->base; id <= std::min(t->last, t->base + limit - 1); ++id) {
        mxeStartSe(id, 100, 0, 0, nullptr);
        play_retraces(1);
    }
    mxeStopAllSe();
    play_retraces(1);
}

void finish() {
    effect_server_stop();
    mxe_reset_for_tests();
    mixer_reset();
}

} // namespace

namespace fuzz {

// The script beside a collection of three short tones.
void sndscp_target(const u8* data, size_t size) {
    if (size < 2) return;
    static const std::vector<u8> acx = [] {
        std::vector<std::vector<u8>> entries;
        for (u32 i = 0; i < 3; ++i) {
            adx_source src;
            src.rate = 24000;
            src.pcm = synth_tone(24000, 600, 300.0 * (i + 1), 9000);
            std::vector<u8> file;
            std::string why;
            if (!adx_encode(src, &file, nullptr, &why)) __builtin_trap();
            entries.push_back(file);
        }
        return acx_build(entries);
    }();
    sound_boot();
    u8* script = loaded(data, size);
    u8* samples = loaded(acx.data(), acx.size());
    if (!script || !samples) return;
    mxePushBank(script, 1, samples, nullptr, nullptr, -1, "fuzz.scp");
    start_range(64);
    mxePopBank();
    finish();
}

// u32 the header's length, the header, the wave data.
void sndbank_target(const u8* data, size_t size) {
    if (size < 4) return;
    u32 hd_size;
    std::memcpy(&hd_size, data, 4);
    if (hd_size > size - 4) return;
    const std::vector<u8> hd(data + 4, data + 4 + hd_size), bd(data + 4 + hd_size, data + size);
    if (hd.empty() || bd.empty()) return;
    sound_boot();
    disc_boot({{"KOVIR/f.hd", hd}, {"KOVIR/f.bd", bd}});
    const s32 group = emxLoadGroup("KOVIR\\f.bd", "KOVIR\\f.hd", 0, 0);
    if (group >= 0) {
        for (s32 n = 0; n < 8; ++n) {
            emxPlaySe(group, n, 127, n & 1);
            play_retraces(2);
        }
        emxStopAll();
        play_retraces(1);
        emxPopGroup();
    }
    finish();
}

// u16 the script's length, the script, the collection.
void sndgrp_target(const u8* data, size_t size) {
    if (size < 2) return;
    const size_t text = size_t(data[0]) | size_t(data[1]) << 8;
    if (text < 2 || text > size - 2) return;
    sound_boot();
    u8* script = loaded(data + 2, text);
    u8* samples = size - 2 - text ? loaded(data + 2 + text, size - 2 - text) : nullptr;
    if (!script) return;
    mxePushBank(script, 3, samples, nullptr, nullptr, -1, "fuzz.scp");
    start_range(16);
    mxePopBank();
    finish();
}

} // namespace fuzz
