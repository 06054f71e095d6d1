// The disc builder's check of the card messages against font 3: a text that
// does not convert, or holds a character the font has no glyph for, is named
// by language, message and character; the game's own six tables pass whole.
#include "core/util/game_text.h"
#include "font/font_writer.h"
#include "mkdisc/mkdisc_font_check.h"
#include "party/bt_howto_texts.h"
#include "screens/howto.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(MkdiscFontCheck, CardMessagesAreNamedByLanguageMessageAndCharacter) {
    struct row {
        mc_message_source source;
        const char* problem;
    } rows[] = {
        {{4, 0, "{839F} {8163} Retry\nKB:"}, ""},
        {{12, 1, "Bitte {839F} drücken. Löschen? Weiß"}, ""},
        {{30, 2, "Échec ? D'accord"}, ""},
        {{31, 3, "¿Quieres formatear? ¡Sí!"}, ""},
        {{34, 5, "はい、いいえ。メモリーカード（PS2）２〜１０"}, ""},
        {{3, 5, "バージョン漢"}, "Japanese message 3: no code for the character U+6F22"},
        {{7, 4, "a \u00A7 sign"}, "Italian message 7: font 3 has no character 0x00A7"},
        {{9, 0, "no glyph {83FF}"}, "English message 9: font 3 has no character 0x83FF"},
    };
    for (const row& r : rows)
        EXPECT_EQ(mkdisc_card_message_problem(&r.source, 1), r.problem) << r.source.utf8;
}

TEST(MkdiscFontCheck, EveryCardMessageOfEveryLanguageIsDrawnWhole) {
    s32 count = 0;
    const mc_message_source* sources = mc_message_sources(&count);
    EXPECT_EQ(count, MC_MESSAGE_COUNT * MC_LANGUAGE_COUNT);
    EXPECT_EQ(mkdisc_card_message_problem(sources, count), "");
    u32 bad = 0;
    EXPECT_EQ(mc_messages_unconverted(&bad), -1) << bad;
    // Each row is its language's own, given once: none falls back to English.
    s32 seen[MC_MESSAGE_COUNT][MC_LANGUAGE_COUNT] = {};
    for (s32 i = 0; i < count; ++i) ++seen[sources[i].id][sources[i].language];
    for (s32 id = 0; id < MC_MESSAGE_COUNT; ++id)
        for (s32 l = 0; l < MC_LANGUAGE_COUNT; ++l) EXPECT_EQ(seen[id][l], 1) << id << " " << l;
}

} // namespace

namespace {

// The texts turn white before a button picture, and white leaves a glyph's
// palette as it is: over the light message windows the A button must draw
// green and the lever dark, while letters stay white for their colours.
TEST(MkdiscFontCheck, ButtonPicturesKeepTheirOwnColours) {
    const u16 codes[] = {0x839F, 0x83AD, u16('A'), 0};
    const std::vector<u8> file = font_file_build(codes, 3);
    ASSERT_EQ(file.size(), 3 * FONT_FILE_RECORD);
    auto opaque = [&](u32 glyph) { // palette entry 15: the glyph's full colour
        const u8* p = &file[glyph * FONT_FILE_RECORD + 15 * 4];
        return std::array<u32, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<u32, 4> a = opaque(0), lever = opaque(1), letter = opaque(2);
    EXPECT_EQ(a[3], 0x80u);
    EXPECT_GT(a[1], a[0] + 80);
    EXPECT_GT(a[1], a[2] + 80);
    EXPECT_LT(lever[0] + lever[1] + lever[2], 300u);
    EXPECT_EQ(letter, (std::array<u32, 4>{255, 255, 255, 0x80}));
}

} // namespace

namespace {

// The party games' how-to texts pass the disc builder's check, and the
// European tennis rules are spelt with their own letters (no "ae" for an
// umlaut, no bare vowel for an accented one): each letter of the table is
// in its language's rules and font 3 draws it.
TEST(MkdiscFontCheck, ThePartyGamesHowToTextsAreDrawnWithTheirAccentedLetters) {
    EXPECT_EQ(mkdisc_party_text_problem(), "");
    const struct {
        s32 language;
        std::vector<u8> letters; // Latin-1, as the game's texts hold them
    } rows[] = {
        {1, {0xE4, 0xDF}},       // Sätze, heißen
        {2, {0xE0, 0xE9, 0xC0}}, // à, égalité, À
        {3, {0xFA, 0xED, 0xE1}}, // número, mayoría, harás
        {4, {0xE9, 0xE8}},       // finché, è
    };
    for (const auto& r : rows) {
        std::string rules;
        for (const bt_rule_pair& p : bt_rules_tennis)
            rules += std::string(p.lines[r.language][0]) + " " + p.lines[r.language][1] + " ";
        for (u8 letter : r.letters) {
            EXPECT_NE(rules.find(char(letter)), std::string::npos)
                << "language " << r.language << " letter 0x" << std::hex << int(letter);
            const char one[2] = {char(letter), 0};
            EXPECT_EQ(mkdisc_font3_missing_char(one), "") << std::hex << int(letter);
        }
    }
}

} // namespace

namespace {

std::string howto_texts_of(s32 language) {
    std::string all;
    howto_texts_each(
        language,
        [](const char*, s32, const char* text, void* context) {
            if (text) *static_cast<std::string*>(context) += std::string(text) + "\n";
        },
        &all);
    return all;
}

// The front end's how-to pages pass the disc builder's check, and their
// European texts are spelt with their own letters: each word of the table is
// on the pages as the game holds it (Latin-1), and none of the ASCII
// stand-ins that used to replace them is left.
TEST(MkdiscFontCheck, TheFrontEndHowToTextsAreDrawnWithTheirAccentedLetters) {
    EXPECT_EQ(mkdisc_howto_text_problem(), "");
    const struct {
        s32 language;
        std::vector<const char*> present, absent;
    } rows[] = {
        {1,
         {game_text<"über die Strecke">, game_text<"Regeln Zählspiel">, game_text<"Elfmeterschießen">,
          game_text<"Pausenmenü">, game_text<"Überall">},
         {"ueber", "aehl", "Faellst", "schiess", "Stoss"}},
        {2,
         {game_text<"à chaque">, game_text<"Règles Mode simple">, game_text<"délicieuses">,
          game_text<"Compétition">, game_text<"Entraînement">},
         {"Regles", "apres", " a la ", "Competition", "equipe"}},
        {3,
         {game_text<"¡Termina tres vueltas">, game_text<"Reglas Modo Desafío">, game_text<"compañero">,
          game_text<"más">, game_text<"botón">},
         {"Desafio", " mas ", "boton", "\nTermina"}},
        {4,
         {game_text<"Regole Modalità singolo">, game_text<"più">, game_text<"è il piazzamento">,
          game_text<"velocità">, game_text<"dà punti">},
         {"Modalita", "piu ", "velocita"}},
    };
    for (const auto& r : rows) {
        const std::string texts = howto_texts_of(r.language);
        for (const char* word : r.present)
            EXPECT_NE(texts.find(word), std::string::npos) << "language " << r.language << ": " << word;
        for (const char* word : r.absent)
            EXPECT_EQ(texts.find(word), std::string::npos) << "language " << r.language << ": " << word;
    }
}

} // namespace

namespace {

// The big letters draw the Latin sheet's glyphs (a letter with a mark as its
// base letter) and, for a two-byte code, font 3's glyph; the check names the
// first character that neither has.
TEST(MkdiscFontCheck, TheBigLettersAreCheckedAgainstTheSheetAndFont3) {
    const struct {
        const char* text;
        const char* missing;
    } rows[] = {
        {"READY", ""},
        {"LOS[", ""},
        {"1UP 2P", ""},
        {game_text<"¿SEGUIR?">, ""},
        {game_text<"TEMPS EXPIRÉ">, ""},
        {game_text<"コンティニュー？">, ""},
        {"Ready", "'y'"}, // the sheet ends at f
        {"A%B", "'%'"},
        {"\x83\xFF", "0x83FF"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mkdisc_font9_missing_char(r.text), r.missing) << r.text;
}

// Every banner and prompt text and every text of the selection menu passes
// in the six languages; a name left in UTF-8 is told from the same name in
// the font's letters.
TEST(MkdiscFontCheck, TheBannerAndMenuTextsAreDrawnWhole) {
    EXPECT_EQ(mkdisc_banner_text_problem(), "");
    EXPECT_EQ(mkdisc_menu_text_problem(), "");
    const struct {
        const char* text;
        bool utf8;
    } rows[] = {
        {"COMBAT A\xC3\x89RIEN", true},
        {"B\xC3\x89ISBOL", true},
        {game_text<"COMBAT AÉRIEN">, false},
        {game_text<"BÉISBOL">, false},
        {game_text<"ゲームセレクト">, false},
        {game_text<"ドッグファイト">, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mkdisc_text_holds_utf8(r.text), r.utf8) << r.text;
}

} // namespace
