// The stage select's texts in the six languages, in the order of the
// language index.
#include "core/util/game_text.h"
#include "modules/sel_stg/sel_stg.h"

namespace {

// Looks up a fixed string by text id (row) and language (column), so rows must stay in id order; a
// missing row would leave null pointers. The second row is a format whose %d the caller fills in.
const char* const texts[SEL_STG_TEXT_COUNT][6] = {
    {"STAGE SELECT", "LEVELWAHL", "CHOIX DU NIVEAU", "ELEGIR FASE", "SCELTA FASE",
     game_text<"ステージセレクト">},
    {"STAGE %d", "LEVEL %d", "NIVEAU %d", "FASE %d", "FASE %d", game_text<"ステージ %d">},
    {"- - - - -", "- - - - -", "- - - - -", "- - - - -", "- - - - -", "- - - - -"},
    {"NOT REACHED YET", "NOCH NICHT ERREICHT", "PAS ENCORE ATTEINT", game_text<"AÚN NO ALCANZADA">,
     "NON ANCORA RAGGIUNTA", game_text<"まだあそべません">},
    {"LEFT RIGHT COURSE   A PLAY   B BACK", game_text<"LINKS RECHTS KURS   A SPIELEN   B ZURÜCK">,
     "GAUCHE DROITE PARCOURS   A JOUER   B RETOUR", "IZQUIERDA DERECHA NIVEL   A JUGAR   B VOLVER",
     "SINISTRA DESTRA PERCORSO   A GIOCA   B INDIETRO",
     game_text<"ひだり　みぎ　コース　A　あそぶ　B　もどる">},
};

} // namespace

const char* sel_stg_text_of(s32 text, s32 language) {
    // An unknown id yields an empty string, never null.
    if (text < 0 || text >= SEL_STG_TEXT_COUNT) return "";
    // Language 6 or -1 falls back to column 0, English; the 5 must follow the column count.
    if (language < 0 || language > 5) language = 0;
    return texts[text][language];
}
