// Texts and small tables shared by the floor banners.
#include "screens/banner.h"

#include "core/os/language.h"

void (*screen_sound_hook)(s32 id) = nullptr;

const u8 screen_player_colours[4][3] = {{255, 0, 0}, {44, 101, 255}, {251, 255, 44}, {44, 255, 87}};

const char* const banner_ready_text[6] = {"READY",     "BEREIT", "PRET",
                                          "PREPARADO", "PRONTO", "レディ"};
const char* const banner_go_text[6] = {"GO", "LOS[", "PARTEZ", "YA", "VIA[", "ゴー"};
const char* const banner_time_over_text[6] = {"TIME OVER",      "ZEIT UM",       "TEMPS EXPIRÉ",
                                              "FIN DEL TIEMPO", "TEMPO SCADUTO", "タイムオーバー"};
const char* const banner_fall_out_text[6] = {"FALL OUT", "STURZ",  "CHUTE",
                                             "CAÍDA",    "CADUTA", "フォールアウト"};
const char* const banner_bonus_finish_text[6] = {"BONUS FINISH", "ENDBONUS",
                                                 "BONUS DE FIN", "BONIFICACIÓN FINAL",
                                                 "BONUS ARRIVO", "ボーナスおしまい"};
const char* const banner_perfect_text[6] = {"PERFECT",  "PERFEKT",  "PARFAIT",
                                            "PERFECTO", "PERFETTO", "パーフェクト"};
const char* const banner_jump_text[6] = {"JUMP TO STAGE %d",    "ZU LEVEL %d SPRINGEN",
                                         "SAUTER A L'ETAGE %d", "SALTA AL PISO %d",
                                         "SALTA AL PIANO %d",   "ステージ %d へジャンプ"};
const char* const banner_player_label_text[6] = {"%dP", "SP.%d", "J%d", "%dP", "G%d", "%dP"};
const s32 banner_goal_width[6] = {256, 256, 388, 304, 384, 256};

s32 banner_language() {
    return (language_index >= 0 && language_index < 6) ? language_index : 0;
}

void banner_countdown_main(u8* status, sprite* s) {
    if (--s->owner_counter < 1) *status = 0;
}

void banner_sound(s32 id) {
    if (screen_sound_hook) screen_sound_hook(id);
}
