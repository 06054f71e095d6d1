// Texts and small tables shared by the floor banners.
#include "core/util/game_text.h"
#include "screens/banner.h"

#include "core/os/language.h"
#include "world/ball_record.h"

#include <algorithm>

// Holds the banner wording in six languages and the small helpers the banners share. The text
// tables are indexed by banner_language, so their entries must keep one order: English, German,
// French, Spanish, Italian, Japanese. Sounds go out through screen_sound_hook, and while it is
// null banner_sound does nothing.
void (*screen_sound_hook)(s32 id) = nullptr;

const u8 screen_player_colours[4][3] = {{255, 0, 0}, {44, 101, 255}, {251, 255, 44}, {44, 255, 87}};

const char* const banner_ready_text[6] = {"READY",     "BEREIT", game_text<"PRÊT">,
                                          "PREPARADO", "PRONTO", game_text<"レディ">};
// Each entry needs an even number of letters, because GO is drawn as mirrored pairs.
const char* const banner_go_text[6] = {"GO", "LOS[", "PARTEZ", "YA", "VIA[", game_text<"ゴー">};
const char* const banner_time_over_text[6] = {
    "TIME OVER",      "ZEIT UM",       game_text<"TEMPS EXPIRÉ">,
    "FIN DEL TIEMPO", "TEMPO SCADUTO", game_text<"タイムオーバー">};
const char* const banner_fall_out_text[6] = {
    "FALL OUT", "STURZ", "CHUTE", game_text<"CAÍDA">, "CADUTA", game_text<"フォールアウト">};
const char* const banner_bonus_finish_text[6] = {"BONUS FINISH", "ENDBONUS",
                                                 "BONUS DE FIN", game_text<"BONIFICACIÓN FINAL">,
                                                 "BONUS ARRIVO", game_text<"ボーナスおしまい">};
const char* const banner_perfect_text[6] = {"PERFECT",  "PERFEKT",  "PARFAIT",
                                            "PERFECTO", "PERFETTO", game_text<"パーフェクト">};
const char* const banner_jump_text[6] = {
    "JUMP TO STAGE %d", "ZU LEVEL %d SPRINGEN", game_text<"SAUTER À L'ÉTAGE %d">,
    "SALTA AL PISO %d", "SALTA AL PIANO %d",    game_text<"ステージ %d へジャンプ">};
const char* const banner_player_label_text[6] = {"%dP", "SP.%d", "J%d", "%dP", "G%d", "%dP"};
const s32 banner_goal_width[6] = {256, 256, 388, 304, 384, 256};

// Falls back to 0 for an index outside 0 to 5, which keeps the table lookups in bounds.
s32 banner_language() {
    return (language_index >= 0 && language_index < 6) ? language_index : 0;
}

// A counter of n lasts n ticks; one of 0 or less ends on the first.
void banner_countdown_main(u8* status, sprite* s) {
    if (--s->owner_counter < 1) *status = 0;
}

void banner_sound(s32 id) {
    if (screen_sound_hook) screen_sound_hook(id);
}

void banner_player_tag(sprite* s) {
    // Without a current ball the first of the pool stands in; the clamp then keeps the player
    // within the four colour rows.
    const ball* b = nowball ? nowball : &ball_pool[0];
    const s32 player = std::clamp<s32>(b->player, 0, 3);
    s->font = FONT_ASC_72x64;
    s->align = 4;
    s->r = screen_player_colours[player][0];
    s->g = screen_player_colours[player][1];
    s->b = screen_player_colours[player][2];
    sprite_printf(s, banner_player_label_text[banner_language()], player + 1);
}
