/*
 * Stores the settings and converts 32-bit values byte by byte, lowest first, whatever the host's
 * byte order or the address's alignment.
 */
#include "world/settings_record.h"

game_settings settings;

u32 settings_u32(const u8* at) {
    return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

void settings_put_u32(u8* at, u32 v) {
    for (s32 i = 0; i < 4; ++i)
        at[i] = u8(v >> (8 * i));
}
