// Drives the pads through the whole stack for core tests: the none host
// source, the console's pad library, the pad emulation and the pad records.
#pragma once
#include "core/memory/pool.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "core/pad/pad_emu.h"
#include "platform/ee/ee_config.h"
#include "platform/pad/pad_host.h"

#include <gtest/gtest.h>

// The mode words the pad and rumble code read.
inline void set_mode(s32 md, s32 smd, s32 game_kind) {
    main_mode = md;
    sub_mode = smd;
    mode.game_kind = game_kind;
}

struct pad_rig {
    u32 tick = 0;

    pad_rig() {
        pad_host_use_none();
        PADInit();
        pad_init();
        ee_config_set_language(0);
        set_mode(MD_ADV, 0, -1);
        pool_table[POOL_PLAYER].status = nullptr;
    }
    ~pad_rig() {
        pad_host_use_none();
        ee_config_set_language(0);
        pool_table[POOL_PLAYER].status = nullptr;
    }

    // One logic tick as the main loop runs it.
    void step() {
        pad_host_poll(tick++);
        pad_read();
        pad_process();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            step();
    }

    static void hold(int pad, const pad_source_state& s) { pad_host_set(pad, s); }
    static void unplug(int pad) { pad_host_set(pad, pad_source_state{}); }

    // Ticks until the pad reads valid (its set-up takes a handful of ticks).
    void settle(int pad) {
        int i = 0;
        do
            step();
        while (++i < 40 && pad_records[pad].current.err != PAD_ERR_NONE);
        ASSERT_EQ(pad_records[pad].current.err, PAD_ERR_NONE) << "pad " << pad << " never settled";
    }
};

// A plugged-in pad holding buttons (console bits), sticks centred.
inline pad_source_state pad_holding(u16 buttons = 0) {
    pad_source_state s = pad_source_idle();
    s.buttons = buttons;
    return s;
}
