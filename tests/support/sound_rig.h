// The effect side of the sound as the boot leaves it, over a disc a test
// describes: the DVD rig, the effect server, its client bound and set up, the
// MusyX emulation with its loop pool, and the sound groups' start. Also small
// sound files made by the writers in tools/.
#pragma once
#include "adx/adx_writer.h"
#include "core/mode/mode.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/effect_server/effect_server.h"
#include "platform/sound/mixer/mixer.h"
#include "sndbank/sndbank.h"
#include "sound/MusyXEmu.h"
#include "sound/MusyXEmuSe.h"
#include "sound/emx_client.h"
#include "sound/sound.h"
#include "sound/sound_group.h"
#include "sound/sound_system.h"
#include "support/dvd_rig.h"
#include "synth/synth.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_support {

// A tone as an ADX file (mono, 24 kHz), looping whole when asked.
inline std::vector<u8> adx_tone(f64 freq, u32 frames, bool looped = false) {
    adx_source src;
    src.rate = 24000;
    src.pcm = synth_tone(24000, frames, freq, 12000);
    if (looped) {
        src.looped = true;
        src.loop_end = frames / 32 * 32;
        src.pcm.resize(src.loop_end);
    }
    std::vector<u8> out;
    adx_layout layout;
    std::string why;
    EXPECT_TRUE(adx_encode(src, &out, &layout, &why)) << why;
    return out;
}

// A collection of n tones.
inline std::vector<u8> acx_tones(u32 n) {
    std::vector<std::vector<u8>> entries;
    for (u32 i = 0; i < n; ++i)
        entries.push_back(adx_tone(300.0 + 100.0 * i, 2400));
    return acx_build(entries);
}

inline std::vector<u8> text_bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The buffer mxeLoadFile would make of bytes: the length word at the first
// 64-byte boundary, the bytes 64 later.
inline std::vector<u8> loaded_buffer(const std::vector<u8>& bytes) {
    std::vector<u8> buffer(64 + 64 + bytes.size() + 2048, 0);
    auto at = (reinterpret_cast<uintptr_t>(buffer.data()) + 63) & ~uintptr_t{63};
    u8* head = reinterpret_cast<u8*>(at);
    const u32 length = u32((bytes.size() + 2047) / 2048 * 2048);
    std::memcpy(head, &length, 4);
    std::memcpy(head + 64, bytes.data(), bytes.size());
    return buffer;
}

// The same in a block of the system heap, as the loads' hook gives them, so
// that a pop can hand it to UtilFree.
inline void* loaded_block(const std::vector<u8>& bytes) {
    const u32 length = u32((bytes.size() + 2047) / 2048 * 2048);
    void* block = UtilAlloc(length | UTIL_ALLOC_CLEAR);
    auto at = (reinterpret_cast<uintptr_t>(block) + 63) & ~uintptr_t{63};
    u8* head = reinterpret_cast<u8*>(at);
    std::memcpy(head, &length, 4);
    std::memcpy(head + 64, bytes.data(), bytes.size());
    return block;
}

class sound_rig : public dvd_rig {
  protected:
    void SetUp() override {
        dvd_rig::SetUp();
        // Loads that follow the current heap take the system heap here.
        OSSetCurrentHeap(0);
        mxe_reset_for_tests();
        iop_rpc_reset();
        iop_memory_reset();
        mixer_reset();
        mode.game_kind = GAME_KIND_CHALLENGE;
        sound_target_setting = 0;
    }
    // After the disc is booted: the server (unless a test brings its own),
    // the client, the emulation.
    void start_sound(bool real_server = true) {
        if (real_server) effect_server_start();
        emxSetupIop();
        mxeInit();
        emxInit(mxeGetHandlePool());
        sound_init();
    }
    void TearDown() override {
        effect_server_stop();
        mxe_reset_for_tests();
        iop_rpc_reset();
        iop_memory_reset();
        mixer_reset();
        mode.game_kind = GAME_KIND_CHALLENGE;
        dvd_rig::TearDown();
    }
};

} // namespace test_support
