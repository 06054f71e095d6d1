// Game settings: the option and selection values that the option and
// selection modules edit and the rest of the game reads, from the pause menu
// and the how-to pages to the party games. Fifteen blocks of bytes that the
// system save image keeps (frontend/settings.h copies them), plus a few
// working values that are not saved. Multi-byte values inside a block are
// stored little-endian, as the console keeps them.
#pragma once
#include "platform/types.h"

constexpr u32 SETTINGS_SAVE_OFFSET = 396;
constexpr u32 SETTINGS_SAVE_SIZE = 306; // the blocks' bytes
constexpr u32 SETTINGS_SAVE_END = 703;  // one past the last block (the unlock record is at 704)

struct game_settings {
    u8 a[110]; // per-mode choices (13 rows of 8), one value per player
    u8 b[34];
    u8 c[28];
    u8 d[28];
    u8 e[16];
    u8 f[12];
    u8 g[14];
    u8 h[4];
    u8 i[3];
    u8 j[6];
    u8 k[8];
    u8 l[8];
    u8 m[12];
    u8 n[12];
    u8 o[11];
    // Not saved.
    u8 start_apes; // the apes a new normal game starts with
    u8 working[3]; // 0, 1, 1
};
extern game_settings settings;

// Values the resident program reads.
u32 settings_u32(const u8* at);
void settings_put_u32(u8* at, u32 v);
// Block B byte 1 asks the story's playback to read the system save's icon
// ahead while its last step runs (0, the default, leaves it).
inline bool settings_icon_read_ahead() {
    return settings.b[1] != 0;
}
inline u32 settings_item_word() {
    return settings_u32(settings.c + 8);
}
inline u32 settings_race_word() {
    return settings_u32(settings.d + 24);
}
inline u8 settings_target_version() {
    return settings.f[2];
}
inline u8 settings_bowling() {
    return settings.h[0];
}
// The golf kind played: 0 mini golf, else normal golf.
inline u8 settings_golf_kind() {
    return settings.i[2];
}
inline void settings_set_golf_kind(u8 kind) {
    settings.i[2] = kind;
}
inline u16 settings_boat_word() {
    return u16(settings.j[4] | settings.j[5] << 8);
}
