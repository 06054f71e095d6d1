// The Sound Test's names of the tunes: each music row named after the floor,
// game or screen it belongs to, in the player's language ("Jungle",
// "Bowling - Strike", "Race - Expert", "Scene 2 - 3"), from a few words and
// the game's names of the runs and the movies.
#include "core/util/game_names.h"
#include "core/util/game_text.h"
#include "modules/option/option_point.h"
#include "sound/sound_tables_music.h"

#include <cstdio>

namespace option_tunes {

// Makes the display name of a music row in one of six languages. Each row of the tunes table is
// built by w, r or m and says which parts its name has: shared words, a run's name or a movie's
// name, and perhaps a number. option_tune_name looks those parts up, joins them and keeps the
// result in a static buffer, so a name is put together on its first request and handed back from
// there afterwards. The enumerators from WORLD_SELECT on index the words table by position, so the
// two must keep the same order and grow together.
enum tune_word : s8 {
    // Stands for a part the name does not have. At -1 it leaves index 0 to the first real word,
    // and it must never reach the words table; word() catches it.
    NONE = -1,
    WORLD_SELECT,
    VOLCANO,
    FUTSAL,
    WATER,
    MENU,
    COOKPOT,
    JUNGLE,
    BOAT,
    BILLIARDS,
    BOWLING,
    GOLF,
    CONTINUE,
    GAME_OVER,
    FIGHT,
    SPACE_COLONY,
    FOUL,
    // The enumerator is not the shown text: this one reads "Defeat" in English, and WIN reads
    // "Victory".
    LOSS,
    BREAK,
    WIN,
    MISS,
    SCORE,
    PERFECT,
    SPARE,
    STRIKE,
    TURKEY,
    BIRDIE,
    BOGEY,
    GIVE_UP,
    HOLE_IN_ONE,
    OUT_OF_BOUNDS,
    PAR,
    TARGET,
    HIGH_SCORE,
    SUPER_SCORE,
    LOGO,
    INTERLUDE,
    BONUS_FLOOR,
    BASEBALL,
    NAME_ENTRY,
    AWARD,
    CREDITS,
    TITLE,
    REPLAY,
    POWER_PLANT,
    TENNIS,
    AMUSEMENT_PARK,
    BUBBLES,
    WHALE,
    RACE,
    ENDING,
    CLOCK_TOWER,
    SHOT,
    DOGFIGHT,
    CLEAR,
    BOSS,
    GOAL,
    PLAY_POINTS,
    EAGLE,
    DEMO,
    CLASSIC,
    // Not a word but their count, 60, which sizes the table below. New words go before it, and the
    // count must stay within the enum's s8 range.
    WORDS
};

// One line for each tune_word, in the enum's order. The columns are the language index: 0 English,
// 1 German, 2 French, 3 Spanish, 4 Italian, 5 Japanese. A line left out would shift the names
// after it and leave the last one with null pointers, which the name builder would then read
// through.
const char* const words[WORDS][6] = {
    {"World Select", "Weltauswahl", "Choix du monde", game_text<"Selección de mundo">,
     "Scelta del mondo", game_text<"ワールドセレクト">},
    {"Volcano", "Vulkan", "Volcan", game_text<"Volcán">, "Vulcano", game_text<"かざん">},
    {"Futsal", "Futsal", "Futsal", game_text<"Fútbol sala">, "Calcetto", game_text<"フットサル">},
    {"Water", "Wasser", "Eau", "Agua", "Acqua", game_text<"みず">},
    {"Menu", game_text<"Menü">, "Menu", game_text<"Menú">, "Menu", game_text<"メニュー">},
    {"Cooking Pot", "Kochtopf", "Marmite", "Olla", "Pentolone", game_text<"おなべ">},
    {"Jungle", "Dschungel", "Jungle", "Selva", "Giungla", game_text<"ジャングル">},
    {"Boat", "Boot", "Bateau", "Barco", "Barca", game_text<"ボート">},
    {"Billiards", "Billard", "Billard", "Billar", "Biliardo", game_text<"ビリヤード">},
    {"Bowling", "Bowling", "Bowling", "Bolos", "Bowling", game_text<"ボウリング">},
    {"Golf", "Golf", "Golf", "Golf", "Golf", game_text<"ゴルフ">},
    {"Continue", "Fortsetzen", "Continuer", "Continuar", "Continua", game_text<"コンティニュー">},
    {"Game Over", "Spielende", "Fin de partie", "Fin del juego", "Fine partita",
     game_text<"ゲームオーバー">},
    {"Fight", "Kampf", "Combat", "Lucha", "Lotta", game_text<"ファイト">},
    {"Space Colony", "Weltraumkolonie", "Colonie spatiale", "Colonia espacial", "Colonia spaziale",
     game_text<"スペースコロニー">},
    {"Foul", "Foul", "Faute", "Falta", "Fallo", game_text<"ファウル">},
    {"Defeat", "Niederlage", game_text<"Défaite">, "Derrota", "Sconfitta", game_text<"まけ">},
    {"Break", game_text<"Anstoß">, "Casse", "Saque", "Spaccata", game_text<"ブレイク">},
    {"Victory", "Sieg", "Victoire", "Victoria", "Vittoria", game_text<"かち">},
    {"Miss", "Fehlwurf", game_text<"Raté">, "Fallo", "Errore", game_text<"ミス">},
    {"Score", "Punkte", "Score", game_text<"Puntuación">, "Punteggio", game_text<"スコア">},
    {"Perfect", "Perfekt", "Parfait", "Perfecto", "Perfetto", game_text<"パーフェクト">},
    {"Spare", "Spare", "Spare", "Semipleno", "Spare", game_text<"スペア">},
    {"Strike", "Strike", "Strike", "Pleno", "Strike", game_text<"ストライク">},
    {"Turkey", "Turkey", "Turkey", "Triple pleno", "Turkey", game_text<"ターキー">},
    {"Birdie", "Birdie", "Birdie", "Birdie", "Birdie", game_text<"バーディー">},
    {"Bogey", "Bogey", "Bogey", "Bogey", "Bogey", game_text<"ボギー">},
    {"Give Up", "Aufgabe", "Abandon", "Abandono", "Ritiro", game_text<"ギブアップ">},
    {"Hole in One", "Hole-in-One", "Trou en un", "Hoyo en uno", "Buca in uno",
     game_text<"ホールインワン">},
    {"Out of Bounds", "Aus", "Hors limites", game_text<"Fuera de límites">, "Fuori limite",
     game_text<"ＯＢ">},
    {"Par", "Par", "Par", "Par", "Par", game_text<"パー">},
    {"Target", "Ziel", "Cible", "Objetivo", "Bersaglio", game_text<"ターゲット">},
    {"High Score", "Hohe Punktzahl", "Gros score", game_text<"Puntuación alta">, "Punteggio alto",
     game_text<"ハイスコア">},
    {"Super Score", "Superpunktzahl", "Super score", game_text<"Superpuntuación">,
     "Super punteggio", game_text<"スーパースコア">},
    {"Logo", "Logo", "Logo", "Logotipo", "Logo", game_text<"ロゴ">},
    {"Interlude", "Zwischenspiel", "Interlude", "Interludio", "Interludio",
     game_text<"インタールード">},
    {"Bonus Floor", "Bonus-Level", "Niveau bonus", "Fase de bonus", "Livello bonus",
     game_text<"ボーナスステージ">},
    {"Baseball", "Baseball", "Baseball", game_text<"Béisbol">, "Baseball",
     game_text<"ベースボール">},
    {"Name Entry", "Namenseingabe", "Saisie du nom", "Nombre", "Inserisci nome",
     game_text<"ネームエントリー">},
    {"Award", "Siegerehrung", "Remise des prix", "Premios", "Premiazione",
     game_text<"ひょうしょうしき">},
    {"Credits", "Abspann", game_text<"Générique">, game_text<"Créditos">, "Titoli di coda",
     game_text<"スタッフロール">},
    {"Title", "Titel", "Titre", game_text<"Título">, "Titolo", game_text<"タイトル">},
    {"Replay", "Wiederholung", "Replay", game_text<"Repetición">, "Replay", game_text<"リプレイ">},
    {"Power Plant", "Kraftwerk", "Centrale", "Central", "Centrale", game_text<"はつでんしょ">},
    {"Tennis", "Tennis", "Tennis", "Tenis", "Tennis", game_text<"テニス">},
    {"Amusement Park", "Freizeitpark", "Parc d'attractions", "Parque de atracciones", "Luna park",
     game_text<"ゆうえんち">},
    {"Bubbles", "Blasen", "Bulles", "Burbujas", "Bolle", game_text<"あわあわ">},
    {"Whale", "Wal", "Baleine", "Ballena", "Balena", game_text<"くじら">},
    {"Race", "Rennen", "Course", "Carrera", "Corsa", game_text<"レース">},
    {"Ending", "Ende", "Fin", "Final", "Finale", game_text<"エンディング">},
    {"Clock Tower", "Uhrturm", "Beffroi", "Torre del reloj", "Torre dell'orologio",
     game_text<"とけいとう">},
    {"Shot", "Schuss", "Tir", "Tiro", "Tiro", game_text<"ショット">},
    {"Dogfight", "Luftkampf", game_text<"Combat aérien">, game_text<"Combate aéreo">,
     "Duello aereo", game_text<"ドッグファイト">},
    {"Clear", "Geschafft", game_text<"Réussi">, "Superado", "Superato", game_text<"クリア">},
    {"Boss", "Boss", "Boss", "Jefe", "Boss", game_text<"ボス">},
    {"Goal", "Tor", "But", "Gol", "Gol", game_text<"ゴール">},
    {"Play Points", "Spielpunkte", "Points de jeu", "Puntos de juego", "Punti di gioco",
     game_text<"プレイポイント">},
    {"Eagle", "Eagle", "Eagle", game_text<"Águila">, "Eagle", game_text<"イーグル">},
    {"Demo", "Demo", game_text<"Démo">, "Demo", "Demo", game_text<"デモ">},
    {"Classic", "Klassisch", "Classique", game_text<"Clásico">, "Classico",
     game_text<"クラシック">},
};

// A row's name: a word and a second word or a run, or a movie and the
// number of its song.
struct tune_row {
    // The first part of the name, used only when movie is negative.
    tune_word word = NONE;
    // The part after the dash, used only when run is negative; NONE leaves out both the part and
    // its dash.
    tune_word second = NONE;
    // Takes the place of second when it is 0 or more. The default is -1 and not 0, so that run 0
    // can still be named.
    s8 run = -1;
    // Takes the place of word when it is 0 or more, and also changes how the number is joined on.
    s8 movie = -1;
    // 0 means no number is shown, so numbering starts at 1.
    u8 number = 0;
};

// Plain words: w(FUTSAL, MENU) gives "Futsal - Menu", and w(INTERLUDE, NONE, 2) gives "Interlude
// 2". A number without a second word needs the NONE written out, because the arguments go by
// position.
constexpr tune_row w(tune_word word, tune_word second = NONE, u8 number = 0) {
    return {word, second, -1, -1, number};
}
// A word and a run: the run's name comes from game_run_name, so r(RACE, GAME_RUN_EXPERT) is "Race
// - " followed by that run's name in the asked language.
constexpr tune_row r(tune_word word, s8 run) {
    return {word, NONE, run, -1, 0};
}
// A movie's song: m(3, 2) is movie 3's name followed by " - 2". Both words stay NONE, so nothing
// comes between the name and the number.
constexpr tune_row m(s8 movie, u8 song) {
    return {NONE, NONE, -1, movie, song};
}

// The rows in the music table's order, each line after the number of its
// first row.
// clang-format off
const tune_row tunes[BGM_ROWS] = {
    // the floors, menus and screens
    /*   0 */ w(WORLD_SELECT), w(VOLCANO), w(FUTSAL, MENU), w(FUTSAL), w(WATER), w(MENU),
    /*   6 */ w(COOKPOT), w(JUNGLE), w(BOAT), w(BILLIARDS), w(BOWLING, MENU), w(GOLF, MENU),
    /*  12 */ w(CONTINUE), w(GAME_OVER), w(FIGHT), w(FIGHT, MENU), w(SPACE_COLONY),
    // the party games' jingles
    /*  17 */ w(BILLIARDS, FOUL), w(BILLIARDS, LOSS), w(BILLIARDS, BREAK), w(BILLIARDS, WIN),
    /*  21 */ w(BOWLING, MISS), w(BOWLING, SCORE), w(BOWLING, PERFECT), w(BOWLING, SPARE),
    /*  25 */ w(BOWLING, STRIKE), w(BOWLING, TURKEY), w(FIGHT, WIN), w(GOLF, BIRDIE),
    /*  29 */ w(GOLF, BOGEY), w(GOLF, GIVE_UP), w(GOLF, HOLE_IN_ONE), w(GOLF, OUT_OF_BOUNDS),
    /*  33 */ w(GOLF, PAR), w(RACE, LOSS), w(RACE, WIN), w(TARGET, MISS), w(TARGET, HIGH_SCORE),
    /*  38 */ w(TARGET, SCORE), w(TARGET, SUPER_SCORE),
    // screens, menus and floors
    /*  40 */ w(LOGO), w(INTERLUDE, NONE, 1), w(BONUS_FLOOR), w(BOWLING), w(INTERLUDE, NONE, 2),
    /*  45 */ w(BASEBALL, MENU), w(BOAT, MENU), w(TARGET, MENU), w(NAME_ENTRY), w(AWARD),
    /*  50 */ w(CREDITS), m(1, 1), m(1, 2), m(1, 3), w(TITLE), m(1, 4), w(FIGHT, REPLAY),
    /*  57 */ w(GOLF, REPLAY), w(POWER_PLANT), w(TENNIS, MENU), w(TARGET), w(AMUSEMENT_PARK),
    /*  62 */ w(RACE, MENU), w(BUBBLES), w(WHALE), w(RACE), w(GOLF), w(BILLIARDS, MENU), w(ENDING),
    /*  69 */ r(RACE, GAME_RUN_ADVANCED), w(CLOCK_TOWER), r(BOAT, GAME_RUN_ADVANCED), w(SHOT, MENU),
    /*  73 */ r(RACE, GAME_RUN_EXPERT), w(DOGFIGHT, MENU), r(BOAT, GAME_RUN_EXPERT), w(BOAT, LOSS),
    /*  77 */ w(BOAT, WIN), w(SHOT), w(SHOT, CLEAR), w(SHOT, LOSS), w(DOGFIGHT),
    /*  82 */ r(SHOT, GAME_RUN_ADVANCED), w(SHOT, BOSS), w(DOGFIGHT, WIN), w(DOGFIGHT, LOSS),
    /*  86 */ w(FUTSAL, GOAL), w(PLAY_POINTS), r(SHOT, GAME_RUN_EXPERT), w(GOLF, EAGLE), w(REPLAY),
    /*  91 */ m(11, 1),
    // the story's scenes, their songs numbered
    /*  92 */ m(3, 1), m(3, 2), m(3, 3), w(DEMO), m(3, 4), m(3, 5), m(3, 6), m(3, 7), m(3, 8),
    /* 101 */ m(11, 2), m(1, 5), m(1, 6), m(1, 7), m(2, 1), m(2, 2), m(2, 3), m(2, 4), m(2, 5),
    /* 110 */ m(2, 6), m(2, 7), m(2, 8), m(4, 1), m(4, 2), m(4, 3), m(4, 4), m(4, 5), m(4, 6),
    /* 119 */ m(4, 7), m(6, 1), m(6, 2), m(6, 3), m(5, 1), m(5, 2), m(5, 3), m(5, 4), m(5, 5),
    /* 128 */ m(5, 6), m(5, 7), m(7, 1), m(7, 2), m(7, 3), m(7, 4), m(7, 5), m(7, 6), m(11, 3),
    /* 137 */ m(11, 4), m(8, 1), m(8, 2), m(9, 1), m(9, 2), m(10, 1), m(10, 2), m(10, 3), m(10, 4),
    /* 146 */ m(10, 5),
    // the classic floors
    /* 147 */ w(CLASSIC, NONE, 8), w(CLASSIC, NONE, 6), r(CLASSIC, GAME_RUN_MASTER),
    /* 150 */ w(CLASSIC, NONE, 1), w(CLASSIC, NONE, 2), w(CLASSIC, NONE, 3), w(CLASSIC, NONE, 4),
    /* 154 */ w(CLASSIC, NONE, 5), w(CLASSIC, NONE, 7), w(CLASSIC, BONUS_FLOOR),
};
// clang-format on

const char* word(tune_word t, s32 language) {
    // An empty string and not null for NONE, because the caller looks at the first character and
    // prints the result with %s.
    return t == NONE ? "" : words[t][language];
}

} // namespace option_tunes

// Finds the buffer for this row and language, returns it if it is filled, and otherwise builds the
// name in it. The pointer stays valid for the whole run and must not be freed; a later call for
// another row or language does not overwrite it.
const char* option_tune_name(s32 row, s32 language) {
    using namespace option_tunes;
    // Tested before anything is indexed; the caller gets an empty string, never null.
    if (row < 0 || row >= BGM_ROWS) return "";
    // An unknown language reads as English. This has to come before the buffer is picked, as the
    // language indexes both names and words.
    if (language < 0 || language > 5) language = 0;
    // 64 bytes for each name and six names a row, 384 bytes a row in all. Being static, the
    // buffers start zeroed, which the next test relies on.
    static char names[BGM_ROWS][6][64];
    char* out = names[row][language];
    // A first character other than zero means the name was built by an earlier call. The language
    // is part of the index, so a change of language needs no clearing.
    if (*out) return out;
    const tune_row& t = tunes[row];
    // The movie is asked about first: m rows have NONE as their word, and would come out without a
    // first part otherwise.
    const char* first = t.movie >= 0 ? game_movie_name(t.movie, language) : word(t.word, language);
    // A run wins over a second word in the same way; an m row has neither and gets an empty second
    // part.
    const char* second = t.run >= 0 ? game_run_name(t.run, language) : word(t.second, language);
    char number[8] = "";
    // A movie's song is set off with a dash, other numbers with a space only: " - 2" against " 2".
    // The longest case, " - 255", takes 7 bytes with its terminator and fits in number.
    if (t.number) std::snprintf(number, sizeof number, t.movie >= 0 ? " - %d" : " %d", t.number);
    // The dash is printed only if there is a second part. The size is taken from the array element
    // because out is a pointer, whose sizeof would not be 64; a longer name is cut to 63 bytes and
    // still terminated.
    std::snprintf(out, sizeof names[0][0], "%s%s%s%s", first, *second ? " - " : "", second, number);
    return out;
}
