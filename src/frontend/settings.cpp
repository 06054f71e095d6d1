/*
 * Holds the defaults of the game settings and carries them between the live record and the system
 * save image. One table gives each block's place in the record, its size and its save offset, and
 * the accessors and both copy loops work from it. The options in block K are stored so that zero
 * is the default, which is why their getters and setters invert the byte. Each setter ends in
 * settings_apply, as the load copy does, to pass the new values on to the sound and autosave
 * variables.
 */
#include "frontend/settings.h"

#include "frontend/otakara.h"
#include "save/sysdata.h"
#include "sound/bgm_ctrl.h"
#include "sound/sound.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

s16 sel_stage_id = -1;

namespace {

constexpr s32 BLOCK_COUNT = 15;

struct block_row {
    size_t member; // offset in game_settings
    u32 size;
    u32 save_offset;
};
// Block J keeps a 16-bit word and starts on an even offset: one byte lies
// unused between blocks I and J.
constexpr block_row blocks[BLOCK_COUNT] = {
    {offsetof(game_settings, a), 110, 396}, {offsetof(game_settings, b), 34, 506},
    {offsetof(game_settings, c), 28, 540},  {offsetof(game_settings, d), 28, 568},
    {offsetof(game_settings, e), 16, 596},  {offsetof(game_settings, f), 12, 612},
    {offsetof(game_settings, g), 14, 624},  {offsetof(game_settings, h), 4, 638},
    {offsetof(game_settings, i), 3, 642},   {offsetof(game_settings, j), 6, 646},
    {offsetof(game_settings, k), 8, 652},   {offsetof(game_settings, l), 8, 660},
    {offsetof(game_settings, m), 12, 668},  {offsetof(game_settings, n), 12, 680},
    {offsetof(game_settings, o), 11, 692},
};

// Proves at compile time that no block overlaps the one before and that the table fills the save
// range. The sizes add up to 306 while the offsets run from 396 to 703, one byte more, for the
// unused byte at 645.
constexpr bool blocks_in_order() {
    u32 total = 0;
    for (s32 i = 0; i < BLOCK_COUNT; ++i) {
        total += blocks[i].size;
        if (i > 0 && blocks[i].save_offset < blocks[i - 1].save_offset + blocks[i - 1].size)
            return false;
    }
    return total == SETTINGS_SAVE_SIZE && blocks[0].save_offset == SETTINGS_SAVE_OFFSET &&
           blocks[BLOCK_COUNT - 1].save_offset + blocks[BLOCK_COUNT - 1].size <= SETTINGS_SAVE_END;
}
static_assert(blocks_in_order());

// Writes consecutive bytes from position at, with no check against the block's end: five bytes at
// 104 fill 104-108 of block A's 110.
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
    return blocks[index].save_offset;
}

// The clearing must come first, since the lines after it write only the defaults that are not
// zero. Block K gets none, so its options start at their zero defaults.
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

    // These values are not in the block table, so neither save copy carries them.
    settings.start_apes = u8(otakara_extra_apes());
    sel_stage_id = -1;
    put(settings.working, {0, 1, 1});
}

void settings_load_copy() {
    for (s32 i = 0; i < BLOCK_COUNT; ++i)
        std::memcpy(settings_block(i), sysdata + settings_block_offset(i), blocks[i].size);
    settings_apply();
}

bool settings_mono() {
    return settings.k[SETTINGS_K_MONO] != 0;
}

void settings_set_mono(bool mono) {
    settings.k[SETTINGS_K_MONO] = mono ? 1 : 0;
    settings_apply();
}

bool settings_autosave() {
    return settings.k[SETTINGS_K_AUTOSAVE_OFF] == 0;
}

void settings_set_autosave(bool on) {
    settings.k[SETTINGS_K_AUTOSAVE_OFF] = on ? 0 : 1;
    settings_apply();
}

// The byte counts steps below full: 3 gives 10 - 1 - 3 = 6. A loaded byte of 10 or more reads as
// silent instead of going negative.
s32 settings_effects_volume() {
    const s32 quieter = settings.k[SETTINGS_K_EFFECTS_QUIETER];
    return quieter >= SETTINGS_EFFECTS_STEPS ? 0 : SETTINGS_EFFECTS_STEPS - 1 - quieter;
}

void settings_set_effects_volume(s32 level) {
    if (level < 0) level = 0;
    if (level > SETTINGS_EFFECTS_STEPS - 1) level = SETTINGS_EFFECTS_STEPS - 1;
    settings.k[SETTINGS_K_EFFECTS_QUIETER] = u8(SETTINGS_EFFECTS_STEPS - 1 - level);
    settings_apply();
}

void settings_apply() {
    // The stored byte is 1 for mono, but the sound call takes 0 for it.
    sound_output_mode_set(settings_mono() ? 0 : 1);
    // Full is 100%, silent 0, the steps between even; the sound's tick sends it.
    se_volume_setting = s8(100 * settings_effects_volume() / (SETTINGS_EFFECTS_STEPS - 1));
    sysdata_autosave = settings_autosave() ? 1 : 0;
}

// Writes only the blocks' own bytes, so the rest of the image, the gap at 645 included, keeps its
// contents.
void settings_save_copy() {
    for (s32 i = 0; i < BLOCK_COUNT; ++i)
        std::memcpy(sysdata + settings_block_offset(i), settings_block(i), blocks[i].size);
}
