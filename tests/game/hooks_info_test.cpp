// The information tick's hooks as the game installs them.
#include "core/mode/event.h"
#include "game/hooks_info.h"
#include "render/rend_efc.h"
#include "render/rend_efc_wormhole.h"
#include "stage/info.h"
#include "stage/stobj_stage_fixture.h"
#include "stage/wormhole.h"

#include <gtest/gtest.h>

namespace {

class hooks_info_wormhole : public test_support::stobj_stage_test {
  protected:
    void TearDown() override {
        rend_efc_exit(0);
        wormhole_efc_stage = {};
        event_set_state(EVENT_REND_EFC, STAT_NULL);
        info_services = {};
        stobj_stage_test::TearDown();
    }
};

// The game's warp is the one that flashes the wormhole surface: a ball
// carried through restarts the flash, a warp through no wormhole does not.
TEST_F(hooks_info_wormhole, a_warp_through_a_wormhole_flashes_the_surface_and_a_refused_one_does_not) {
    StageBuilder b;
    b.groups.resize(1);
    b.groups[0].wormholes.push_back({1, {0, 0, 0}, {0, 0, 0}, 1});
    b.groups[0].wormholes.push_back({1, {10, 0, 0}, {0, 0x4000, 0}, 0});
    load(b);
    ball_at(0, {0, 2.2f, 0.3f}, {0, 2.2f, 0}, {0, 0, -0.3f});
    hooks_info_install();

    event_set_state(EVENT_REND_EFC, STAT_NORMAL);
    rend_efc_init();
    wormhole_efc_stage = {[] { return true; }, nullptr};
    rend_efc_slot r{};
    r.view_mask = 1;
    rend_efc_set(0, REND_EFC_WORMHOLE, &r);
    auto* w = static_cast<wormhole_work*>(rend_efc_slots[0].work.get());
    ASSERT_NE(w, nullptr);

    info_services.wormhole_warp_ball(0, 7); // no such wormhole
    rend_efc_main();
    EXPECT_EQ(w->flash_counter, 0);
    EXPECT_EQ(wormhole_warp_flags & 1, 0u);

    info_services.wormhole_warp_ball(0, 0);
    rend_efc_main();
    EXPECT_EQ(w->flash_counter, 240);
    EXPECT_EQ(wormhole_warp_flags & 1, 1u);
}

} // namespace
