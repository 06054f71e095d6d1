// Apes over a disc: the display and model display as boot leaves them, the
// demo disc's character pack (every kind's motion files, model sets of the
// kinds the tests use) mounted through the DVD emulation, a character heap
// over the rest of the arena, and APE init run once.
#pragma once
#include "ball/ape.h"
#include "ball/ape_parts.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/alloc.h"
#include "core/memory/ar.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "mkdisc/mkdisc.h"
#include "motion/ape_demo.h"
#include "render/model_fixture.h"
#include "stage/stage_load.h"
#include "support/test_disc.h"
#include "world/ball_record.h"

#include <cstring>
#include <memory>

namespace ape_fixture {

// The pack, built once per process.
inline const mkdisc_desc& disc() {
    static const mkdisc_desc d = [] {
        mkdisc_desc desc;
        mkdisc_pack ape{"ape", {}};
        for (auto& [name, bytes] : ape_demo_motion_files())
            ape.files.push_back({name, std::move(bytes)});
        for (u32 kind : {0u, 1u, 4u}) {
            std::string n = ape_kind_table[kind].name;
            ape.files.push_back({n + "_sh.gma", ape_demo_model_set(kind, 0)});
            ape.files.push_back({n + "_sm.gma", ape_demo_model_set(kind, 1)});
            ape.files.push_back({n + "_sl.gma", ape_demo_model_set(kind, 2)});
        }
        for (auto& [name, bytes] : ape_demo_texture_files())
            ape.files.push_back({name, std::move(bytes)});
        desc.packs.push_back(std::move(ape));
        return desc;
    }();
    return d;
}

// Forgets everything the ape runtime keeps between tests of one process.
inline void reset_globals() {
    std::memset(ape_slots, 0, sizeof ape_slots);
    std::memset(ape_cache, 0, sizeof ape_cache);
    std::memset(ape_refs, 0, sizeof ape_refs);
    std::memset(ape_face_trees, 0, sizeof ape_face_trees);
    std::memset(ape_hand_r_trees, 0, sizeof ape_hand_r_trees);
    std::memset(ape_hand_l_trees, 0, sizeof ape_hand_l_trees);
    ape_joint_trees = nullptr;
    ape_tail_tree = nullptr;
    ape_tail_clips = nullptr;
    ape_serial_counter = 0;
    ape_free_mode = 0;
    ape_cutscene_flag = 0;
    ape_voice_hook = nullptr;
    ape_effect_hook = nullptr;
    ape_draw_camera = 0;
    ape_eye_cycle = {0, 0, nullptr, -1, 0};
    for (ball& b : ball_pool)
        b = ball{};
    // Blinks, cheers and reaction nodes draw from the game's generator: each
    // test starts it where a fresh process does.
    game_srand(1);
}

} // namespace ape_fixture

class ApeTest : public ModelTest {
  protected:
    static constexpr u32 CHARA_HEAP_SIZE = 0x1800000;

    void SetUp() override {
        ModelTest::SetUp();
        ape_fixture::reset_globals();
        AramEmuInit();
        aram_file_area_init();
        DVDEmuInit();
        std::string why;
        mkdisc_desc d = ape_fixture::disc();
        edit_disc(d);
        ASSERT_TRUE(mkdisc_write_tree(d, dir_.path().string(), &why)) << why;
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        ASSERT_TRUE(disc_->mounted());
        DVDEmuLoadPacks(work_.data(), DVD_PACK_BUFFER_SIZE);
        qeSetDefaultFileHooks();
        qeSetDefaultMemHooks();

        u8* lo = static_cast<u8*>(OSGetArenaLo());
        chara = OSCreateHeap(lo, lo + CHARA_HEAP_SIZE);
        OSSetArenaLo(lo + CHARA_HEAP_SIZE);
        ASSERT_GE(chara, 0);
        CharaHeap = MainHeap = chara;
        OSSetCurrentHeap(chara);
        mode.game_kind = GAME_KIND_CHALLENGE;
        tick_rate = 50;
        tick_rate_f = 50.0f;
        stage_loaded_id = 1;
        ape_init();
        DVDEmuChangeDir("/");
    }
    void TearDown() override {
        ape_fixture::reset_globals();
        CharaHeap = MainHeap = -1;
        stage_loaded_id = -1;
        disc_.reset();
        ModelTest::TearDown();
    }

    // Lets a test damage or drop files before the disc is written.
    virtual void edit_disc(mkdisc_desc&) {}

    // Runs the per-tick update n times.
    static void ticks(ape* a, s32 n) {
        for (s32 i = 0; i < n; ++i)
            ape_update(a);
    }

    s32 chara = -1;
    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
    std::vector<u8> work_ = std::vector<u8>(DVD_PACK_BUFFER_SIZE);
};
