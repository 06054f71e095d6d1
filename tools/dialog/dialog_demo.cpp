#include "dialog/dialog_demo.h"

#include "core/util/game_text.h"
#include "scene/dialog_tbl.h"

namespace {

// One line in the six languages, in language order (English, German,
// French, Spanish, Italian, Japanese).
struct line6 {
    const char* text[DIALOG_LANGUAGES];
};

// A speaker's line: follows the ape, grows in and shrinks away, swings, its
// tail reaching past the edge; width from the text, two lines visible so
// the third scrolls.
const line6 scn1a_123 = {{
    "Look, a ball!\\t0.6\nLet's roll it\nto the goal!\\t1.6",
    "Schau, ein Ball!\\t0.6\nRollen wir ihn\nbis ins Ziel?\\t1.8",
    "Regarde, une balle !\\t0.6\nOn la fait rouler\njusqu'au but ?\\t1.8",
    game_text<"¡Mira, una bola!\\t0.6\n¿La hacemos rodar\nhasta la meta?\\t1.8">,
    "Guarda, una palla!\\t0.6\nLa facciamo rotolare\nfino al traguardo?\\t1.8",
    game_text<"ほら、ボール!\\t0.6\nゴールまで\nころがそう!\\t1.8">,
}};
// The second scene's speaker: four lines, the first word popping in small.
const line6 scn1a_124 = {{
    "\\p1Wow\\p0, a hill!\nUp we go,\nthen down,\nand round!\\t1.6",
    "\\p1Oh\\p0, ein Berg!\nHinauf,\ndann hinab,\nund herum!\\t1.6",
    "\\p1Oh\\p0, une colline !\nOn monte,\npuis on descend,\net on tourne !\\t1.6",
    game_text<"\\p1Oh\\p0, ¡una colina!\nSubimos,\nluego bajamos,\n¡y damos vueltas!\\t1.6">,
    game_text<"\\p1Oh\\p0, una collina!\nSu,\npoi giù,\ne in giro!\\t1.6">,
    game_text<"\\p1わあ\\p0、さかだ!\nのぼって\nくだって\nまわろう!\\t1.6">,
}};
// A caption without a speaker at a fixed place and width, coloured words,
// a skipped number and a new page. The balloon types at most a character
// (or an escape) a frame, 0.04 s: each page's first time is when that pace
// has it whole; the time after it, with no characters between, holds the
// page a little over half a second to be read before "\l" turns it.
const line6 scn1a_125 = {{
    "\\c4Bananas\\c0 wait ahead!\\s3\\t0.9\\t1.4\\l\\c12Roll on!\\t1.8",
    "\\c4Bananen\\c0 warten!\\s3\\t0.7\\t1.2\\l\\c12Los geht's!\\t1.7",
    "\\c4Des bananes\\c0 attendent !\\s3\\t1.0\\t1.5\\l\\c12En avant !\\t2.0",
    game_text<"¡\\c4Bananas\\c0 esperan!\\s3\\t0.8\\t1.3\\l\\c12¡Adelante!\\t1.8">,
    "\\c4Banane\\c0 in vista!\\s3\\t0.8\\t1.3\\l\\c12Avanti!\\t1.7",
    game_text<"\\c4バナナ\\c0が まってる!\\s3\\t0.6\\t1.1\\l\\c12いこう!\\t1.4">,
}};
// The second file: a hop that pops in large, then a frameless caption.
const line6 scn1b_123 = {{
    "\\p2Hop!\\p0 Here we are.\\t1.2",
    "\\p2Hopp!\\p0 Da sind wir.\\t1.2",
    game_text<"\\p2Hop !\\p0 Nous y voilà.\\t1.2">,
    game_text<"\\p2¡Hop!\\p0 Ya llegamos.\\t1.2">,
    "\\p2Op!\\p0 Eccoci qua.\\t1.2",
    game_text<"\\p2ぴょん!\\p0 ついたよ。\\t1.2">,
}};
const line6 scn1b_125 = {{
    "The next floor waits.",
    "Die Bahn wartet.",
    "Le parcours attend.",
    "La pista espera.",
    "La pista aspetta.",
    game_text<"つぎの コースへ">,
}};
const line6 end1_123 = {{
    "We made it!\\t0.6\nWhat a ride!\\t1.2",
    game_text<"Geschafft!\\t0.6\nWas für eine Fahrt!\\t1.2">,
    game_text<"On a réussi !\\t0.6\nQuelle course !\\t1.2">,
    game_text<"¡Lo logramos!\\t0.6\n¡Qué viaje!\\t1.2">,
    "Ce l'abbiamo fatta!\\t0.6\nChe corsa!\\t1.2",
    game_text<"やったね!\\t0.6\nたのしかった!\\t1.2">,
}};
const line6 end1_125 = {{
    "\\c1The end\\c0 of the first story.",
    "\\c1Das Ende\\c0 der ersten Geschichte.",
    game_text<"\\c1La fin\\c0 de la première histoire.">,
    "\\c1El fin\\c0 de la primera historia.",
    "\\c1La fine\\c0 della prima storia.",
    game_text<"\\c1おしまい\\c0 だいいちわ">,
}};
// The close of the second world: a caption over the core as it breaks,
// its second page once the pieces fly.
const line6 scn2_125 = {{
    "\\c4The core\\c0 gives way!\\t1.2\\t1.8\\lThe road ahead is open.\\t3.0",
    "\\c4Der Kern\\c0 bricht auf!\\t1.2\\t1.8\\lDer Weg ist frei.\\t3.0",
    game_text<"\\c4Le noyau\\c0 se brise !\\t1.2\\t1.8\\lLa route est ouverte.\\t3.0">,
    game_text<"¡\\c4El núcleo\\c0 se rompe!\\t1.2\\t1.8\\l¡El camino está libre!\\t3.0">,
    game_text<"\\c4Il nucleo\\c0 si spezza!\\t1.2\\t1.8\\lLa strada è libera.\\t3.0">,
    game_text<"\\c4コア\\c0が くだけた!\\t1.0\\t1.6\\lさあ、 さきへ すすもう!\\t2.4">,
}};
// The close of the third world: a caption as the whale walks in.
const line6 scn3_125 = {{
    "\\c4The whale\\c0 comes along!\\t1.4",
    "\\c4Der Wal\\c0 kommt mit!\\t1.4",
    "\\c4La baleine\\c0 vient avec nous !\\t1.6",
    game_text<"¡\\c4La ballena\\c0 viene con nosotros!\\t1.6">,
    "\\c4La balena\\c0 viene con noi!\\t1.4",
    game_text<"\\c4くじら\\c0も いっしょに いくよ!\\t1.4">,
}};
// The credits, one record a line, blank records between.
const line6 credits[] = {
    {{"kovir", "kovir", "kovir", "kovir", "kovir", "kovir"}},
    {{"", "", "", "", "", ""}},
    {{"made by", "gemacht von", "fait par", "hecho por", "fatto da", game_text<"せいさく">}},
    {{"kovir developers", "den kovir-Entwicklern", game_text<"les développeurs de kovir">,
      "los desarrolladores de kovir", "gli sviluppatori di kovir", game_text<"kovir かいはつチーム">}},
    {{"", "", "", "", "", ""}},
    {{"thank you for playing", game_text<"danke fürs Spielen">, game_text<"merci d'avoir joué avec nous">,
      "gracias por jugar", "grazie per aver giocato", game_text<"あそんでくれて ありがとう">}},
};

dialog_record_desc speaker_line(const char* key, const char* text) {
    dialog_record_desc d;
    d.key = key;
    d.text = text;
    d.frame = 1;
    d.position_mode = 1;
    d.x = 0;
    d.y = -110;
    d.tail = 1;
    d.tail_reach = 36.0f;
    d.width = 0;
    return d;
}

dialog_record_desc caption_line(const char* key, const char* text) {
    dialog_record_desc d;
    d.key = key;
    d.text = text;
    d.frame = 1;
    d.position_mode = 0;
    d.x = 320;
    d.y = 412;
    d.depth_step = 1;
    d.lines = 2;
    return d;
}

} // namespace

std::vector<dialog_record_desc> dialog_demo_records(s32 category, s32 language) {
    const s32 l = language >= 0 && language < DIALOG_LANGUAGES ? language : 0;
    std::vector<dialog_record_desc> out;
    switch (category) {
    case DIA_CTGR_SCN_ALL: {
        // The first record is no credit: the roll starts at its key.
        dialog_record_desc title = caption_line("000", "kovir");
        out.push_back(title);
        for (size_t i = 0; i < std::size(credits); ++i) {
            dialog_record_desc d = caption_line(std::to_string(900 + i).c_str(), credits[i].text[l]);
            d.frame = 0;
            out.push_back(d);
        }
        break;
    }
    case DIA_CTGR_SCN1_A: {
        dialog_record_desc a = speaker_line("123", scn1a_123.text[l]);
        a.size_mode = 1;
        a.close_mode = 1;
        a.swing = 1;
        a.lines = 2;
        out.push_back(a);
        dialog_record_desc b = speaker_line("124", scn1a_124.text[l]);
        b.lines = 4;
        b.tail_reach = 20.0f;
        b.scale_x = b.scale_y = 0.9f;
        out.push_back(b);
        dialog_record_desc c = caption_line("125", scn1a_125.text[l]);
        c.width = 440;
        c.size_mode = 1;
        out.push_back(c);
        break;
    }
    case DIA_CTGR_SCN1_B: {
        dialog_record_desc a = speaker_line("123", scn1b_123.text[l]);
        a.lines = 2;
        a.size_mode = 1;
        out.push_back(a);
        dialog_record_desc c = caption_line("125", scn1b_125.text[l]);
        c.frame = 0;
        c.lines = 1;
        out.push_back(c);
        break;
    }
    case DIA_CTGR_SCN2: {
        dialog_record_desc c = caption_line("125", scn2_125.text[l]);
        c.width = 440;
        out.push_back(c);
        break;
    }
    case DIA_CTGR_SCN3: {
        dialog_record_desc c = caption_line("125", scn3_125.text[l]);
        c.width = 440;
        out.push_back(c);
        break;
    }
    case DIA_CTGR_SCN_END1: {
        dialog_record_desc a = speaker_line("123", end1_123.text[l]);
        a.lines = 2;
        a.swing = 1;
        a.close_mode = 1;
        out.push_back(a);
        out.push_back(caption_line("125", end1_125.text[l]));
        break;
    }
    default: break;
    }
    return out;
}

std::vector<std::pair<std::string, std::vector<u8>>> dialog_demo_files() {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    for (s32 c : {DIA_CTGR_SCN_ALL, DIA_CTGR_SCN1_A, DIA_CTGR_SCN1_B, DIA_CTGR_SCN2, DIA_CTGR_SCN3,
                  DIA_CTGR_SCN_END1}) {
        for (s32 l = 0; l < DIALOG_LANGUAGES; ++l)
            files.push_back({dialog_file_name(dialog_base_table[c], l), dialog_table_write(dialog_demo_records(c, l))});
    }
    return files;
}
