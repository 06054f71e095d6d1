// The menu's texts in the six languages, in the order of the language index.
#include "core/util/game_text.h"
#include "modules/sel_ngc/sel_ngc.h"

namespace {

// Each row is one text and each column one language: English, German, French, Spanish, Italian,
// Japanese. Rows are matched to the SEL_TEXT values by position alone, so a text added, removed or
// moved here needs the same change in that enum. A row too few still compiles and leaves null
// pointers at the end; a row in the wrong place shows another text's words. The players row
// carries a %d, which its translations must all keep as an integer conversion. Strings with
// accents or kana go through game_text, while plain ASCII can stand bare.
const char* const texts[SEL_TEXT_COUNT][6] = {
    {"HOW MANY PLAYERS?", "WIE VIELE SPIELER?", "COMBIEN DE JOUEURS ?",
     game_text<"¿CUÁNTOS JUGADORES?">, "QUANTI GIOCATORI?", game_text<"なんにんであそぶ？">},
    {"PRESS START", game_text<"START DRÜCKEN">, "APPUIE SUR START", "PULSA START", "PREMI START",
     game_text<"スタートをおしてね">},
    {"READY", "BEREIT", game_text<"PRÊT">, "LISTO", "PRONTO", game_text<"じゅんびOK">},
    {"NO CONTROLLER", "KEIN CONTROLLER", "PAS DE MANETTE", "SIN MANDO", "NESSUN CONTROLLER",
     game_text<"コントローラーなし">},
    {"START JOIN   A GO ON   B BACK", game_text<"START MITSPIELEN   A WEITER   B ZURÜCK">,
     "START REJOINDRE   A SUITE   B RETOUR", "START UNIRSE   A SEGUIR   B VOLVER",
     "START PARTECIPA   A AVANTI   B INDIETRO",
     game_text<"スタート　さんか　A　つぎへ　B　もどる">},
    {"GAME SELECT", "SPIELAUSWAHL", "CHOIX DU JEU", game_text<"ELIGE JUEGO">, "SCELTA GIOCO",
     game_text<"ゲームセレクト">},
    {"1 PLAYER", "1 SPIELER", "1 JOUEUR", "1 JUGADOR", "1 GIOCATORE", game_text<"1にん">},
    {"%d PLAYERS", "%d SPIELER", "%d JOUEURS", "%d JUGADORES", "%d GIOCATORI", game_text<"%dにん">},
    {"NORMAL GAME", "NORMALES SPIEL", "PARTIE NORMALE", "JUEGO NORMAL", "GIOCO NORMALE",
     game_text<"ノーマルゲーム">},
    {"COMPETITION", "WETTKAMPF", game_text<"COMPÉTITION">, game_text<"COMPETICIÓN">, "COMPETIZIONE",
     game_text<"たいせんゲーム">},
    {"STORY MODE", "STORY-MODUS", "MODE HISTOIRE", "MODO HISTORIA", game_text<"MODALITÀ STORIA">,
     game_text<"ストーリーモード">},
    {"PRACTICE", "TRAINING", game_text<"ENTRAÎNEMENT">, game_text<"PRÁCTICA">, "ALLENAMENTO",
     game_text<"れんしゅう">},
    {"PARTY GAMES", "PARTYSPIELE", "JEUX DE GROUPE", "JUEGOS DE GRUPO", "GIOCHI DI GRUPPO",
     game_text<"パーティーゲーム">},
    {"RANKING", "BESTENLISTE", "CLASSEMENT", game_text<"CLASIFICACIÓN">, "CLASSIFICA",
     game_text<"ランキング">},
    {"OPTIONS", "OPTIONEN", "OPTIONS", "OPCIONES", "OPZIONI", game_text<"オプション">},
    {"A CHOOSE   B BACK", game_text<"A WÄHLEN   B ZURÜCK">, "A CHOISIR   B RETOUR",
     "A ELEGIR   B VOLVER", "A SCEGLI   B INDIETRO", game_text<"A　けってい　B　もどる">},
    {"SCREEN LAYOUT", "BILDAUFTEILUNG", game_text<"ÉCRAN PARTAGÉ">, "PANTALLA DIVIDIDA",
     "SCHERMO DIVISO", game_text<"がめんのわけかた">},
    {"LEFT RIGHT CHOOSE   A OK   B BACK", game_text<"LINKS RECHTS WÄHLEN   A OK   B ZURÜCK">,
     "GAUCHE DROITE CHOISIR   A OK   B RETOUR", "IZQUIERDA DERECHA ELEGIR   A OK   B VOLVER",
     "SINISTRA DESTRA SCEGLI   A OK   B INDIETRO",
     game_text<"ひだり　みぎ　えらぶ　A　けってい　B　もどる">},
    {"PARTY GAMES", "PARTYSPIELE", "JEUX DE GROUPE", "JUEGOS DE GRUPO", "GIOCHI DI GRUPPO",
     game_text<"パーティーゲーム">},
    {"RACE", "RENNEN", "COURSE", "CARRERA", "CORSA", game_text<"レース">},
    {"GOLF", "GOLF", "GOLF", "GOLF", "GOLF", game_text<"ゴルフ">},
    {"TENNIS", "TENNIS", "TENNIS", "TENIS", "TENNIS", game_text<"テニス">},
    {"BASEBALL", "BASEBALL", "BASEBALL", game_text<"BÉISBOL">, "BASEBALL",
     game_text<"ベースボール">},
    {"BILLIARDS", "BILLARD", "BILLARD", "BILLAR", "BILIARDO", game_text<"ビリヤード">},
    {"BOWLING", "BOWLING", "BOWLING", "BOLOS", "BOWLING", game_text<"ボウリング">},
    {"FIGHT", "KAMPF", "COMBAT", "LUCHA", "LOTTA", game_text<"ファイト">},
    {"TARGET", "ZIELFLUG", "CIBLE", "DIANA", "BERSAGLIO", game_text<"ターゲット">},
    {"SHOOTING", "SCHIESSEN", "TIR", "DISPAROS", "TIRO", game_text<"シューティング">},
    {"FUTSAL", "FUTSAL", "FUTSAL", "FUTSAL", "CALCETTO", game_text<"フットサル">},
    {"BOAT", "BOOT", "BATEAU", "BARCO", "BARCA", game_text<"ボート">},
    {"DOGFIGHT", "LUFTKAMPF", game_text<"COMBAT AÉRIEN">, game_text<"COMBATE AÉREO">,
     "DUELLO AEREO", game_text<"ドッグファイト">},
    {"NOT IN THIS BUILD", "NICHT IN DIESER VERSION", "PAS DANS CETTE VERSION",
     game_text<"NO ESTÁ EN ESTA VERSIÓN">, "NON IN QUESTA VERSIONE",
     game_text<"このゲームははいっていません">},
    {"LEFT RIGHT PAGE   B BACK", game_text<"LINKS RECHTS SEITE   B ZURÜCK">,
     "GAUCHE DROITE PAGE   B RETOUR", game_text<"IZQUIERDA DERECHA PÁGINA   B VOLVER">,
     "SINISTRA DESTRA PAGINA   B INDIETRO", game_text<"ひだり　みぎ　ページ　B　もどる">},
    {"LEFT RIGHT COURSE   A CHOOSE   B BACK", game_text<"LINKS RECHTS KURS   A WÄHLEN   B ZURÜCK">,
     "GAUCHE DROITE PARCOURS   A OK   B RETOUR", "IZQUIERDA DERECHA NIVEL   A OK   B VOLVER",
     "SINISTRA DESTRA PERCORSO   A OK   B INDIETRO",
     game_text<"ひだり　みぎ　コース　A　けってい　B　もどる">},
    {"Y HOW TO PLAY", "Y SPIELREGELN", "Y COMMENT JOUER", game_text<"Y CÓMO JUGAR">,
     "Y COME GIOCARE", game_text<"Y　あそびかた">},
};

} // namespace

// Both indexes are checked before the table is read, and they fail differently: a bad text gives
// an empty string, a bad language still gives words. The pointer returned is to constant data, so
// a caller may keep it but must not write to it or free it.
const char* sel_ngc_text_of(s32 text, s32 language) {
    // SEL_TEXT_COUNT itself is refused here, which lets sel_ngc_game_text use it to mean "no
    // text".
    if (text < 0 || text >= SEL_TEXT_COUNT) return "";
    // The 5 is the last of the table's six columns and must grow with them. Language 5 reads the
    // Japanese column; 6 or -1 falls back to 0, English.
    if (language < 0 || language > 5) language = 0;
    return texts[text][language];
}

// Takes a game's kind, not the cursor's row: the games screen may list fewer rows, so a row goes
// through sel_ngc_game_rows first, as the stage code does.
s32 sel_ngc_game_text(s32 game) {
    // Stands in the same order as game_stage in sel_ngc_stage.cpp; a new kind of game needs an
    // entry in both.
    static const s32 rows[SEL_GAME_KINDS] = {
        SEL_TEXT_NORMAL, SEL_TEXT_COMPETITION, SEL_TEXT_STORY,  SEL_TEXT_PRACTICE,
        SEL_TEXT_PARTY,  SEL_TEXT_RECORDS,     SEL_TEXT_OPTIONS};
    // An unknown game, say -1, gives SEL_TEXT_COUNT, which sel_ngc_text_of turns into an empty
    // string, so the two calls can be chained without a check between.
    return game >= 0 && game < SEL_GAME_KINDS ? rows[game] : SEL_TEXT_COUNT;
}
