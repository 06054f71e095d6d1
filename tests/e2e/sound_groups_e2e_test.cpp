// The demo disc's sound effects: its four resident groups load (the time it
// takes and what the collections leave of the system heap go to the test's
// record), and one effect of each, from a collection and from the effect
// server, started through mxeStartSe, is in the WAV's next retrace.
#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/disc/file.h"
#include "core/os/os.h"
#include "platform/host/host_audio.h"
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"
#include "platform/sound/effect_server/effect_server.h"
#include "platform/sound/mixer/mixer.h"
#include "sound/MusyXEmuSe.h"
#include "sound/emx_client.h"
#include "sound/sound.h"
#include "sound/sound_group.h"
#include "sound/sound_system.h"
#include "support/test_disc.h"
#include "support/test_support.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

std::vector<u8> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

TEST(SoundDemoDisc, EachResidentGroupSoundsInTheNextRetrace) {
    // A game booted by a suite before may have left its sound system up.
    mxe_reset_for_tests();
    OSInit();
    AramEmuInit();
    aram_file_area_init();
    system_heap_init();
    OSSetCurrentHeap(0);
    DVDEmuInit();
    test_support::mounted_disc disc(KOVIR_DEMO_DISC);
    ASSERT_TRUE(disc.mounted());
    std::vector<u8> work(DVD_PACK_BUFFER_SIZE);
    DVDEmuLoadPacks(work.data(), DVD_PACK_BUFFER_SIZE);
    iop_rpc_reset();
    iop_memory_reset();
    mixer_reset();
    effect_server_start();
    emxSetupIop();
    mxeInit();
    emxInit(mxeGetHandlePool());
    sound_init();

    const u32 heap_free = OSCheckHeap(0);
    const auto t0 = std::chrono::steady_clock::now();
    sound_resident_groups_reload();
    const auto t1 = std::chrono::steady_clock::now();
    ASSERT_EQ(sound_group_stack.depth, 4);
    ASSERT_EQ(emx_group_count(), 1);
    const u32 taken = heap_free - OSCheckHeap(0);
    testing::Test::RecordProperty(
        "resident_load_us",
        int(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
    testing::Test::RecordProperty("resident_heap0_bytes", int(taken));
    testing::Test::RecordProperty("heap0_free_after", int(OSCheckHeap(0)));
    EXPECT_LT(taken, 1u << 20);

    test_support::temp_dir dir;
    const std::string wav = (dir.path() / "fx.wav").string();
    std::string why;
    ASSERT_TRUE(host_audio_open_wav(wav, &why)) << why;
    // allse (a tick, a spoken word), comn (collection and server), comn2,
    // appse0.
    const s32 ids[] = {1, 200, 1000, 1010, 1500, 3006};
    for (s32 id : ids) {
        const s32 h = mxeStartSe(id, 127, 0, 0, nullptr);
        ASSERT_NE(h, -1) << id;
        EXPECT_EQ(emxIsOwnId(h) == 1, id == 1010) << id;
        emxFlushRequests();
        mixer_retrace();
        mxeStopAllSe();
        emxFlushRequests();
        mxeUpdate();
        mixer_retrace(); // a silent retrace between effects
    }
    host_audio_close();
    const std::vector<u8> bytes = read_bytes(wav);
    ASSERT_EQ(bytes.size(), 44 + std::size(ids) * 2 * 960 * 4);
    for (size_t i = 0; i < std::size(ids); ++i) {
        s32 peak = 0, after = 0;
        for (u32 k = 0; k < 2 * 960; ++k) {
            const size_t at = 44 + (2 * i * 960 * 2 + k) * 2;
            peak = std::max(peak, std::abs(s32(s16(bytes[at] | bytes[at + 1] << 8))));
            const size_t quiet = at + 960 * 4;
            after = std::max(after, std::abs(s32(s16(bytes[quiet] | bytes[quiet + 1] << 8))));
        }
        EXPECT_GT(peak, 300) << ids[i];
        EXPECT_EQ(after, 0) << ids[i];
    }
    effect_server_stop();
    mxe_reset_for_tests();
    iop_rpc_reset();
    mixer_reset();
    OSFreeArena();
}

} // namespace
