// The demo disc's stage content and the common set, served by the DVD
// emulation; the display as boot leaves it; the stage draw set up for one
// player of the normal game. Tests that draw stages derive from it.
#pragma once
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file.h"
#include "core/memory/ar.h"
#include "core/mode/mode.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "render/common_sets.h"
#include "render/model_fixture.h"
#include "render/world_draw.h"
#include "stage/stage_draw.h"
#include "stage/stage_fog.h"
#include "stage/stage_load.h"
#include "support/test_disc.h"
#include "tpl/tpl_writer.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

class DemoStageTest : public ModelTest {
  protected:
    // The common model set the disc carries, and the pictures it draws from.
    virtual std::vector<u8> common_models() { return gma_make_demo_common(); }
    virtual std::vector<u8> common_textures() { return tpl_make_demo_common(); }
    // The stage packs, made once for every test of the run: the disc's
    // floors take seconds to generate.
    virtual void add_content(mkdisc_desc* d) {
        static const std::vector<mkdisc_pack> packs = [] {
            mkdisc_desc stages;
            mkdisc_add_stage_content(&stages);
            return stages.packs;
        }();
        d->packs.insert(d->packs.end(), packs.begin(), packs.end());
    }

    void SetUp() override {
        ModelTest::SetUp();
        AramEmuInit();
        aram_file_area_init();
        DVDEmuInit();
        mkdisc_desc d;
        d.packs.push_back(
            {"init", {{"common.tpl", common_textures()}, {"common.gma", common_models()}}});
        add_content(&d);
        std::string why;
        ASSERT_TRUE(mkdisc_write_tree(d, dir_.path().string(), &why)) << why;
        disc_ = std::make_unique<test_support::mounted_disc>(dir_.path());
        DVDEmuLoadPacks(work_.data(), DVD_PACK_BUFFER_SIZE);
        OSSetCurrentHeap(0);
        StageHeap = 0;
        qeSetDefaultFileHooks();
        qeSetDefaultMemHooks();
        DVDEmuChangeDir("/init/");
        common_tpl = qeLoadTexture("common.tpl");
        common_gma = qeLoadModel("common.gma", common_tpl);
        DVDEmuChangeDir("/");
        stage_draw_wait = [] {};
        stage_name_entry = -1;
        stage_boot_init();
        mode.game_kind = 0;
        mode.player_count = 1;
        sub_mode = 0;
        draw_pass_flags = 0;
        draw_layer_mask = 0xffffffff;
    }
    // A camera above the start, looking down the floor toward the goal.
    static void camera_behind_start() {
        const vec3 eye = {0.0f, 9.0f, 20.0f};
        mtx_a_from_translate(eye.x, eye.y, eye.z);
        mtx_a_rotate_x(-0x0c00);
        mtx_a_rigid_invert();
        mtx_a_to_mtx_b();
        stage_view.eye = eye;
        stage_view.tan_half_fov = std::tan(22.5f * 3.14159265f / 180.0f);
    }
    void TearDown() override {
        free_stage();
        common_gma = nullptr;
        common_tpl = nullptr;
        stage_draw_wait = GsDrawSyncWait;
        disc_.reset();
        ModelTest::TearDown();
    }

    test_support::temp_dir dir_;
    std::unique_ptr<test_support::mounted_disc> disc_;
    std::vector<u8> work_ = std::vector<u8>(DVD_PACK_BUFFER_SIZE);
};

// The same with every floor the disc carries: the stages with the gallery's
// and the ring's floors, as the disc has them.
class DiscStagesTest : public DemoStageTest {
  protected:
    void add_content(mkdisc_desc* d) override {
        static const std::vector<mkdisc_pack> packs = [] {
            mkdisc_desc stages;
            mkdisc_add_stage_content(&stages);
            mkdisc_add_ring_content(&stages);
            mkdisc_add_background_content(&stages);
            return stages.packs;
        }();
        d->packs.insert(d->packs.end(), packs.begin(), packs.end());
    }
};
