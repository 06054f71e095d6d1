// bg_tables: the per-type background tables. Types without a theme of their
// own run the default handlers with their own files, work size and colours.
#include "background/background.h"
#include "background/bg_fire.h"
#include "background/bg_themes.h"
#include "background/bg_weather.h"
#include "background/bg_skin.h"
#include "background/bg_worlds.h"
#include "ball/bg_guest.h"

// Selects a background's behaviour by its type number, which is the row index, so the order of
// rows must not change. Sizes go with the work structs: 208, 1388, 1064 and 368 are the limits
// that the space, sand, storm and colony code assert, so a struct that outgrows its limit needs
// both numbers raised. Types 0, 42 and 43 have null handlers, so a caller must check before
// calling. Names are not unique: types 21 and 34 share one but run different handlers, while 25
// and 36 share handlers under different names.
const bg_type_row bg_type_table[BG_TYPE_COUNT] = {
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {-1, -1}}, // 0
    {nullptr, 0, bg_default_init, bg_default_main, bg_empty, bg_default_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 1
    {"bg_jun", 480, bg_jun_init, bg_jun_main, bg_empty, bg_jun_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 2
    {"bg_wat", 528, bg_wat_init, bg_wat_main, bg_empty, bg_wat_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 3
    {"bg_nig", 0, bg_nig_init, bg_nig_main, bg_empty, bg_nig_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 4
    {"bg_sun", 480, bg_sun_init, bg_sun_main, bg_empty, bg_sun_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 5
    {"bg_spa", 208, bg_spa_init, bg_spa_main, bg_empty, bg_spa_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 6
    {"bg_snd", 1388, bg_snd_init, bg_snd_main, bg_empty, bg_snd_draw, bg_empty_banana, {216, 188, 119, 255}, {-1, -1}}, // 7
    {"bg_ice", 0, bg_ice_init, bg_ice_main, bg_empty, bg_ice_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 8
    {"bg_stm", 1064, bg_stm_init, bg_stm_main, bg_empty, bg_stm_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 9
    {"bg_bns", 2144, bg_bns_init, bg_bns_main, bg_empty, bg_bns_draw, bg_bns_notify, {0, 0, 0, 255}, {-1, -1}}, // 10
    {"bg_pil", 960, bg_pil_init, bg_pil_main, bg_empty, bg_pil_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 11
    {nullptr, 0, bg_t12_init, bg_t12_main, bg_empty, bg_t12_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 12
    {"bg_gol", 0, bg_gol_init, bg_gol_main, bg_empty, bg_gol_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 13
    {"bg_bow", 0, bg_bow_init, bg_bow_main, bg_empty, bg_bow_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 14
    {"bg_mst", 3728, bg_mst_init, bg_mst_main, bg_empty, bg_mst_draw, bg_empty_banana, {255, 255, 205, 255}, {-1, -1}}, // 15
    {"bg_ending", 176, bg_ending_init, bg_ending_main, bg_empty, bg_ending_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 16
    {"bg_lav2", 6420, bg_lav2_init, bg_lav2_main, bg_lav2_exit, bg_lav2_draw, bg_empty_banana, {0, 0, 0, 255}, {6, 7}}, // 17
    {"bg_wat2", 1632, bg_wat2_init, bg_wat2_main, bg_wat2_exit, bg_wat2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 18
    {"bg_jun2", 2592, bg_jun2_init, bg_jun2_main, bg_empty, bg_jun2_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 19
    {"bg_par2", 8, bg_par2_init, bg_par2_main, bg_par2_exit, bg_par2_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 20
    {"bg_pot2", 4496, bg_pot2_init, bg_pot2_main, bg_pot2_exit, bg_pot2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 21
    {"bg_spa2", 368, bg_spa2_init, bg_spa2_main, bg_empty, bg_spa2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 22
    {"bg_ele2", 0, bg_ele2_init, bg_ele2_main, bg_empty, bg_ele2_draw, bg_empty_banana, {0, 0, 0, 255}, {6, 7}}, // 23
    {"bg_gea2", 464, bg_gea2_init, bg_gea2_main, bg_empty, bg_gea2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 24
    {"bg_bub2", 6384, bg_bub2_init, bg_bub2_main, bg_bub2_exit, bg_bub2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 25
    {"bg_bns2", 8000, bg_bns2_init, bg_bns2_main, bg_bns2_exit, bg_bns2_draw, bg_empty_banana, {0, 0, 0, 255}, {6, 7}}, // 26
    {"bg_fut2", 0, bg_fut2_init, bg_fut2_main, bg_fut2_exit, bg_fut2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 27
    {"bg_bow2", 0, bg_default_init, bg_default_main, bg_empty, bg_default_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 28
    {"bg_tar2", 960, bg_tar2_init, bg_tar2_main, bg_empty, bg_tar2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 29
    {nullptr, 188, bg_bill_init, bg_bill_main, bg_bill_exit, bg_bill_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 30
    {nullptr, 0, bg_t31_init, bg_t31_main, bg_t31_exit, bg_t31_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 31
    {"bg_wha2", 1552, bg_wha2_init, bg_wha2_main, bg_wha2_exit, bg_wha2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 32
    {"bg_gol2", 0, bg_default_init, bg_default_main, bg_empty, bg_default_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 33
    {"bg_pot2", 4496, bg_pot2b_init, bg_pot2b_main, bg_pot2b_exit, bg_pot2b_draw, bg_empty_banana, {0, 0, 0, 255}, {6, 7}}, // 34
    {"bg_vil2", 0, bg_vil2_init, bg_vil2_main, bg_empty, bg_vil2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 35
    {"bg_au_bub2", 6384, bg_bub2_init, bg_bub2_main, bg_bub2_exit, bg_bub2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 36
    {"bg_au_par2", 0, bg_vil2_init, bg_vil2_main, bg_empty, bg_vil2_draw, bg_empty_banana, {255, 255, 255, 255}, {-1, -1}}, // 37
    {"bg_au_gea2", 464, bg_gea2_init, bg_gea2_main, bg_empty, bg_gea2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 38
    {"bg_au_wat2", 1632, bg_wat2_init, bg_wat2_main, bg_wat2_exit, bg_wat2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 39
    {"bg_au_tar2", 960, bg_tar2_init, bg_tar2_main, bg_empty, bg_tar2_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 40
    {"bg_bow2", 388, bg_bow2_au_init, bg_bow2_au_main, bg_bow2_au_exit, bg_bow2_au_draw, bg_empty_banana, {0, 0, 0, 255}, {-1, -1}}, // 41
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0}}, // 42
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0}}, // 43
};

// Has one entry per background type, indexed like bg_type_table. There is no initialiser, so each
// pointer is null until something sets it, and readers must allow for that. Only the pointer is
// held, so the text it points to has to outlive its use. The shared BG_TYPE_COUNT keeps these
// arrays and the table the same length; raising it without adding a row leaves a new type with
// null handlers.
const char* bg_nl_names[BG_TYPE_COUNT];
// Writable and indexed by background type as well; each entry is zero at program start, so an
// unset value cannot be told from a stored zero.
u32 bg_type_param_a[BG_TYPE_COUNT];
// Kept as a separate array beside the first, so code that sets up a type must use the same index
// in both.
u32 bg_type_param_b[BG_TYPE_COUNT];
