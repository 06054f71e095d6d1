// The sequence steps over the 2-D layer: groups 22 and 23 on the disc (small
// stand-in pictures, or the demo disc's own where a picture is looked at),
// the sprite pool empty, the module queries unset and the effect sounds
// recorded.
#pragma once
#include "core/os/frame_clock.h"
#include "core/os/language.h"
#include "party/bt_seq.h"
#include "party/bt_sound.h"
#include "render/sprite.h"
#include "render/twod_fixture.h"

#include <vector>

inline std::vector<s32> bt_seq_sounds;

class BtSeqTest : public TwoDTest {
  protected:
    void SetUp() override {
        TwoDTest::SetUp();
        boot(files());
        sprite_kill_all();
        tick_rate = 50;
        language_index = 0;
        bt_tennis_plate_query = nullptr;
        bt_tennis_banner_query = nullptr;
        bt_baseball_game_end_query = nullptr;
        bt_snd_reset_for_tests();
        bt_snd_ops.start_se = [](s32 id, s32, s32, s32) -> s32 {
            bt_seq_sounds.push_back(id);
            return 1;
        };
        bt_seq_sounds.clear();
        bt_seq_state = {};
    }
    void TearDown() override {
        if (bt_seq_active()) bt_seq_end(&bt_seq_state);
        sprite_kill_all();
        language_index = 0;
        bt_tennis_plate_query = nullptr;
        bt_tennis_banner_query = nullptr;
        bt_baseball_game_end_query = nullptr;
        bt_snd_reset_for_tests();
        TwoDTest::TearDown();
    }
    // The disc's group files; small flat pictures unless a test looks.
    virtual std::vector<mkdisc_file> files() {
        const std::vector<std::pair<u32, tpl_image>> one = {{0, twod::flat(8, 8, twod::WHITE)}};
        return {{"bmp_tennis.tpl", twod::group_tpl(103, one)}, {"bmp_bbl.tpl", twod::group_tpl(137, one)}};
    }
    bt_seq_state_t* tennis() { return bt_seq_start(BT_SEQ_TENNIS); }
    bt_seq_state_t* baseball() { return bt_seq_start(BT_SEQ_BASEBALL); }
    static sprite* slot(s32 n) { return bt_seq_state.slots[n]; }
    // The picture index a slot shows within its group.
    static s32 picture(s32 n) {
        const sprite* s = slot(n);
        return s ? s->bitmap_id & 0xff : -1;
    }
    static void update_a(s32 n = 1) {
        for (s32 i = 0; i < n; ++i)
            bt_seq_update_a(&bt_seq_state, 0);
    }
    static void update_b(s32 n = 1) {
        for (s32 i = 0; i < n; ++i)
            bt_seq_update_b(&bt_seq_state, 0);
    }
    // Updates until the step stops running; how many it took.
    static s32 run_out_a(s32 step) {
        s32 n = 0;
        while (bt_seq_state.timers[step] != 0 && n < 10000) {
            update_a();
            ++n;
        }
        return n;
    }
    static s32 run_out_b(s32 step) {
        s32 n = 0;
        while (bt_seq_state.timers[step] != 0 && n < 10000) {
            update_b();
            ++n;
        }
        return n;
    }
    static s32 live_sprites() {
        s32 n = 0;
        for (s32 i = 0; i < SPRITE_COUNT; ++i)
            if (sprite_live(&sprites[i])) ++n;
        return n;
    }
};
