#include "frontend/settings.h"

#include "frontend/otakara.h"
#include "save/sysdata.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

game_settings settings;
s16 sel_stage_id = -1;

namespace {

constexpr s32 BLOCK_COUNT = 15;

struct block_row {
    size_t member; // offset in game_settings
    u32 size;
};
constexpr block_row blocks[BLOCK_COUNT] = {
    {offsetof(game_settings, a), 110}, {offsetof(game_settings, b), 34},
    {offsetof(game_settings, c), 28},  {offsetof(game_settings, d), 28},
    {offsetof(game_settings, e), 16},  {offsetof(game_settings, f), 12},
    {offsetof(game_settings, g), 14},  {offsetof(game_settings, h), 4},
    {offsetof(game_settings, i), 3},   {offsetof(game_settings, j), 6},
    {offsetof(game_settings, k), 8},   {offsetof(game_settings, l), 8},
    {offsetof(game_settings, m), 12},  {offsetof(game_settings, n), 12},
    {offsetof(game_settings, o), 11},
};

constexpr u32 blocks_total() {
    u32 total = 0;
    for (const block_row& b : blocks)
        total += b.size;
    return total;
}
static_assert(blocks_total() == SETTINGS_SAVE_SIZE);
static_assert(SETTINGS_SAVE_OFFSET + SETTINGS_SAVE_SIZE == 702);

void put(u8* block, std::initializer_list<u8> bytes, u32 at = 0) {
    for (u8 v : bytes)
        block[at++] = v;
}

// The race's three-player default triple, copied into block J.
constexpr u8 block_j_triple[3] = {4, 2, 1};

} // namespace

u8* settings_block(s32 index) {
    return reinterpret_cast<u8*>(&settings) + blocks[index].member;
}

u32 settings_block_size(s32 index) {
    return blocks[index].size;
}

u32 settings_block_offset(s32 index) {
    u32 at = SETTINGS_SAVE_OFFSET;
    for (s32 i = 0; i < index; ++i)
        at += blocks[i].size;
    return at;
}

u32 settings_u32(const u8* at) {
    return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

void settings_put_u32(u8* at, u32 v) {
    for (s32 i = 0; i < 4; ++i)
        at[i] = u8(v >> (8 * i));
}

void settings_init() {
    std::memset(&settings, 0, sizeof settings);
    put(settings.a, {0, 1, 2, 3, 0}, 104);
    settings.b[0] = 1;
    put(settings.c, {3, 2, 2, 2, 2}, 12);
    settings.c[22] = 255;
    settings_put_u32(settings.d + 0, 1);
    settings_put_u32(settings.d + 4, 1);
    put(settings.d, {5, 5, 4, 3, 2, 2, 5, 5, 4, 3, 4, 2}, 9);
    settings_put_u32(settings.d + 24, 7);
    put(settings.e, {3, 0, 0, 0}, 4);
    put(settings.e, {2, 2, 2, 2}, 10);
    settings.f[3] = 6;
    settings.f[4] = 1;
    settings_put_u32(settings.f + 8, 6);
    put(settings.g, {3, 2, 2, 2, 2, 2, 0, 0, 1});
    put(settings.h, {0, 255, 0, 0});
    put(settings.i, {0, 0, 1});
    std::memcpy(settings.j + 1, block_j_triple, sizeof block_j_triple);
    settings.j[4] = 14;
    put(settings.l, {0, 0, 1});
    settings_put_u32(settings.l + 4, 1);
    put(settings.m, {0, 0, 0, 2, 1, 2});
    put(settings.n, {0, 0, 3, 0, 0, 9, 2});
    settings_put_u32(settings.n + 8, 1);
    put(settings.o, {0, 0, 0, 4, 3, 2, 2, 2, 2, 2, 0});

    settings.start_apes = u8(otakara_extra_apes());
    sel_stage_id = -1;
    put(settings.working, {0, 1, 1});
}

void settings_load_copy() {
    for (s32 i = 0; i < BLOCK_COUNT; ++i)
        std::memcpy(settings_block(i), sysdata + settings_block_offset(i), blocks[i].size);
}

void settings_save_copy() {
    for (s32 i = 0; i < BLOCK_COUNT; ++i)
        std::memcpy(sysdata + settings_block_offset(i), settings_block(i), blocks[i].size);
}
