// The world select's texts in the six languages, in the order of the
// language index.
#include "core/util/game_text.h"
#include "modules/maingame/maingame_story_select.h"

namespace {

// Rows follow the order of the story_select_text enum and are found by position, so a new text
// needs its row at the same place; a row left out at the end would read as null pointers. The
// world and progress rows are snprintf formats: every language must keep one %d for the world, and
// two for progress, cleared count first, then the count needed.
const char* const texts[STORY_SELECT_TEXT_COUNT][6] = {
    {"STORY MODE", "STORY-MODUS", "MODE HISTOIRE", game_text<"MODO HISTORIA">,
     game_text<"MODALITÀ STORIA">, game_text<"ストーリーモード">},
    {"WORLD %d", "WELT %d", "MONDE %d", "MUNDO %d", "MONDO %d", game_text<"ワールド %d">},
    {"%d OF %d CLEARED", "%d VON %d GESCHAFFT", game_text<"%d SUR %d RÉUSSIS">,
     "%d DE %d SUPERADAS", "%d DI %d SUPERATE", game_text<"クリア %d / %d">},
    {"WORLD COMPLETE", "WELT GESCHAFFT", game_text<"MONDE TERMINÉ">, "MUNDO COMPLETADO",
     "MONDO COMPLETATO", game_text<"ワールドクリア">},
    {"CLEAR", "GESCHAFFT", game_text<"RÉUSSI">, "SUPERADA", "SUPERATA", game_text<"クリア">},
    {"LEFT RIGHT WORLD   A PLAY   B BACK", game_text<"LINKS RECHTS WELT   A SPIELEN   B ZURÜCK">,
     "GAUCHE DROITE MONDE   A JOUER   B RETOUR", "IZQUIERDA DERECHA MUNDO   A JUGAR   B VOLVER",
     "SINISTRA DESTRA MONDO   A GIOCA   B INDIETRO",
     game_text<"ひだり　みぎ　ワールド　A　あそぶ　B　もどる">},
    {"SAVING...", "SPEICHERN...", "SAUVEGARDE...", "GUARDANDO...", "SALVATAGGIO...",
     game_text<"セーブしています">},
};

} // namespace

const char* story_select_text_of(s32 text, s32 language) {
    if (text < 0 || text >= STORY_SELECT_TEXT_COUNT) return "";
    // A language outside 0-5, such as 6 or -1, falls back to column 0, English; the bound must
    // grow with the table's columns.
    if (language < 0 || language > 5) language = 0;
    return texts[text][language];
}
