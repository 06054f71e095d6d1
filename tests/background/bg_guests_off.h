// The spectators of the guest worlds are apes of the ape system, which the
// background tests do not start: while a guard lives, no background type
// has guests (the hall and the soccer ground run without spectators).
#pragma once
#include "ball/bg_guest.h"

struct bg_guests_off {
    s8 saved[2];
    bg_guests_off() {
        for (s32 i = 0; i < 2; ++i) {
            saved[i] = bg_guest_rows[i].bg_type;
            bg_guest_rows[i].bg_type = -1;
        }
    }
    ~bg_guests_off() {
        for (s32 i = 0; i < 2; ++i)
            bg_guest_rows[i].bg_type = saved[i];
    }
    bg_guests_off(const bg_guests_off&) = delete;
    bg_guests_off& operator=(const bg_guests_off&) = delete;
};
