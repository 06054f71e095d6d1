/*
 * Looks names up in constant tables by thing and language, and makes capitals of them in two ways.
 * The three plain lookups share pick, which turns a bad index into an empty string and a bad
 * language into English, so they return a string for any numbers. game_run_caps fills a static
 * table through game_name_caps at its first call and reads from it afterwards;
 * game_name_plain_caps works on the caller's text alone.
 */
#include "core/util/game_names.h"

#include "core/util/game_text.h"

namespace {

using name_row = const char* const[GAME_NAME_LANGUAGES];

// Rows follow the game_run values and columns the language numbers. A row or column left out would
// hold null pointers, which pick would hand out. Text beyond ASCII goes through game_text, since
// the text engine does not read UTF-8.
const name_row run_names[GAME_RUNS] = {
    {"Beginner", game_text<"Anfänger">, game_text<"Débutant">, "Principiante", "Principiante",
     game_text<"ビギナー">},
    {"Advanced", "Fortgeschritten", game_text<"Avancé">, "Avanzado", "Avanzato",
     game_text<"アドバンス">},
    {"Expert", "Experte", "Expert", "Experto", "Esperto", game_text<"エキスパート">},
    {"Beginner Extra", game_text<"Anfänger Extra">, game_text<"Débutant Extra">,
     "Principiante Extra", "Principiante Extra", game_text<"ビギナー　エクストラ">},
    {"Advanced Extra", "Fortgeschritten Extra", game_text<"Avancé Extra">, "Avanzado Extra",
     "Avanzato Extra", game_text<"アドバンス　エクストラ">},
    {"Expert Extra", "Experte Extra", "Expert Extra", "Experto Extra", "Esperto Extra",
     game_text<"エキスパート　エクストラ">},
    {"Master", "Meister", game_text<"Maître">, "Maestro", "Maestro", game_text<"たつじん">},
    {"Ultimate", "Ultimativ", "Ultime", "Supremo", "Supremo", game_text<"てつじん">},
    {"Master Extra", "Meister Extra", game_text<"Maître Extra">, "Maestro Extra", "Maestro Extra",
     game_text<"たつじん　エクストラ">},
};

// Index 0 is the prologue, 1 to 10 are the scenes of the same number and 11 is the finale.
const name_row movie_names[GAME_MOVIES] = {
    {"Prologue", "Prolog", "Prologue", game_text<"Prólogo">, "Prologo", game_text<"プロローグ">},
    {"Scene 1", "Szene 1", game_text<"Scène 1">, "Escena 1", "Scena 1", game_text<"シーン１">},
    {"Scene 2", "Szene 2", game_text<"Scène 2">, "Escena 2", "Scena 2", game_text<"シーン２">},
    {"Scene 3", "Szene 3", game_text<"Scène 3">, "Escena 3", "Scena 3", game_text<"シーン３">},
    {"Scene 4", "Szene 4", game_text<"Scène 4">, "Escena 4", "Scena 4", game_text<"シーン４">},
    {"Scene 5", "Szene 5", game_text<"Scène 5">, "Escena 5", "Scena 5", game_text<"シーン５">},
    {"Scene 6", "Szene 6", game_text<"Scène 6">, "Escena 6", "Scena 6", game_text<"シーン６">},
    {"Scene 7", "Szene 7", game_text<"Scène 7">, "Escena 7", "Scena 7", game_text<"シーン７">},
    {"Scene 8", "Szene 8", game_text<"Scène 8">, "Escena 8", "Scena 8", game_text<"シーン８">},
    {"Scene 9", "Szene 9", game_text<"Scène 9">, "Escena 9", "Scena 9", game_text<"シーン９">},
    {"Scene 10", "Szene 10", game_text<"Scène 10">, "Escena 10", "Scena 10",
     game_text<"シーン１０">},
    {"Finale", "Finale", "Final", "Final", "Finale", game_text<"エンディング">},
};

const name_row race_course_names[GAME_RACE_COURSES] = {
    {"Jungle Circuit", "Dschungelkurs", "Circuit jungle", "Circuito selva", "Circuito giungla",
     game_text<"ジャングルサーキット">},
    {"Aqua Off-Road", game_text<"Wasser-Gelände">, "Aqua tout-terrain", "Aqua todoterreno",
     "Aqua fuoristrada", game_text<"アクアオフロード">},
    {"Charming Banana Road", "Reizende Bananenstr.", "Chemin de la banane", "Preciosa C/ Banana",
     "Via delle banane", game_text<"みわくのバナナロード">},
    {"Lovely Heart Ring", game_text<"Hübscher Herzring">, "Anneau du coeur",
     game_text<"Anillo de Corazón">, "Anelli a cuore", game_text<"ラブリーゆうえんち">},
    {"Frozen Highway", "Eis-Autobahn", game_text<"Autoroute gelée">, "Autopista helada",
     "Autostrada gelata", game_text<"フローズンハイウェイ">},
    {"Sky Downtown", "Himmelsstadt", "Ville du ciel", "Ciudad del cielo",
     game_text<"Città nel cielo">, game_text<"スカイダウンタウン">},
    {"Clock Tower Hill", game_text<"Turmuhr-Hügel">, "Colline du beffroi", "Colina del Reloj",
     "Collina dell'orologio", game_text<"チクタクはぐるまざか">},
    {"Cannon Ball Circuit", "Kanonenkugelstr.", "Circuit du boulet",
     game_text<"Circuito del cañón">, "Circuito cannonata", game_text<"アッチッチーサーキット">},
    {"Pipe Warp Tunnel", "Rohr-Warptunnel", "Tunnel des tuyaux", game_text<"Túnel de tubos">,
     "Tunnel dei tubi", game_text<"パイプワープトンネル">},
    {"Speed Desert", game_text<"Tempo-Wüste">, game_text<"Désert rapide">, "Desierto veloz",
     "Deserto veloce", game_text<"スピードデザート">},
    {"Submarine Street", game_text<"U-Boot-Straße">, "Rue sous-marine", "Calle submarina",
     "Strada sommersa", game_text<"ちんぼつストリート">},
    {"Starlight Highway", "Sternen-Highway", game_text<"Route des étoiles">, "Autopista estrellada",
     "Autostrada stellare", game_text<"スペースコロコロニー">},
};

// count has to be the length of rows, which the pointer does not carry.
const char* pick(const name_row* rows, s32 count, s32 index, s32 language) {
    if (index < 0 || index >= count) return "";
    if (language < 0 || language >= GAME_NAME_LANGUAGES) language = 0;
    return rows[index][language];
}

} // namespace

const char* game_run_name(s32 run, s32 language) {
    return pick(run_names, GAME_RUNS, run, language);
}

const char* game_movie_name(s32 movie, s32 language) {
    return pick(movie_names, GAME_MOVIES, movie, language);
}

const char* game_race_course_name(s32 course, s32 language) {
    return pick(race_course_names, GAME_RACE_COURSES, course, language);
}

// Writes one or two letters for each byte, so the copy can be longer than the text. A two-byte
// code such as 0x826F (full-width P) would have its second byte raised like an "o", so Japanese
// text does not belong here.
void game_name_plain_caps(const char* text, char* out, u32 out_size) {
    if (out_size == 0) return;
    // The base letter of each Latin-1 letter from 0xC0, in capitals.
    static const char bases[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYPSAAAAAAACEEEEIIIIDNOOOOO/OUUUUYPY";
    u32 n = 0;
    const auto put = [&](const char* s) {
        for (; *s; ++s) {
            // Keeps one byte for the terminator. A two-letter replacement can be cut in half:
            // "Tür" with out_size 3 gives "TU".
            if (n + 1 >= out_size) return false;
            out[n++] = *s;
        }
        return true;
    };
    for (const char* p = text; *p; ++p) {
        // Unsigned, because a plain char may be negative and would then miss the tests from 0xC0
        // up.
        const u8 c = u8(*p);
        char one[2] = {char(c >= 'a' && c <= 'z' ? c - 0x20 : c), 0};
        // s points at one, so a later change of one[0] shows through it: é (0xE9) reads bases[41],
        // an "E".
        const char* s = one;
        if (c == 0xC4 || c == 0xE4)
            s = "AE";
        else if (c == 0xD6 || c == 0xF6)
            s = "OE";
        else if (c == 0xDC || c == 0xFC)
            s = "UE";
        else if (c == 0xDF)
            s = "SS";
        else if (c >= 0xC0)
            one[0] = bases[c - 0xC0];
        if (!put(s)) break;
    }
    out[n] = 0;
}

void game_name_caps(const char* text, char* out, u32 out_size) {
    if (out_size == 0) return;
    u32 n = 0;
    for (const char* p = text; *p && n + 1 < out_size;) {
        const u8 c = u8(*p);
        // Latin-1 texts from game_text hold no bytes from 0x81 to 0x9F, so such a byte starts a
        // two-byte code. ビ is 0x83 0x72, and raising the 0x72 like an "r" would make it コ. The
        // test of p[1] keeps the step of two from passing the terminator, and a code that does not
        // fit whole is left out.
        if (c >= 0x81 && c <= 0x9F && p[1]) {
            // A two-byte code: its second byte is no letter of its own.
            if (n + 2 >= out_size) break;
            out[n++] = p[0];
            out[n++] = p[1];
            p += 2;
            continue;
        }
        u8 up = c;
        if (c >= 'a' && c <= 'z') up = u8(c - 0x20);
        // Latin-1 capitals lie 0x20 below: é (0xE9) becomes É (0xC9). 0xF7 is the division sign; ß
        // (0xDF) and ÿ (0xFF) have no capital in Latin-1 and stay.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) up = u8(c - 0x20);
        out[n++] = char(up);
        ++p;
    }
    out[n] = 0;
}

const char* game_run_caps(s32 run, s32 language) {
    // Static, so the returned pointers stay valid. The longest name, the Japanese one of the
    // expert extra run, takes 24 bytes, so 48 cuts none.
    static char caps[GAME_RUNS][GAME_NAME_LANGUAGES][48];
    static bool made;
    if (!made) {
        made = true;
        for (s32 r = 0; r < GAME_RUNS; ++r)
            for (s32 l = 0; l < GAME_NAME_LANGUAGES; ++l)
                game_name_caps(run_names[r][l], caps[r][l], sizeof caps[r][l]);
    }
    if (run < 0 || run >= GAME_RUNS) return "";
    if (language < 0 || language >= GAME_NAME_LANGUAGES) language = 0;
    return caps[run][language];
}
