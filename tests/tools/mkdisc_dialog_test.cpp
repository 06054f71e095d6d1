// The disc builder's check of the dialog texts against font 3: escapes and
// newlines take no glyph, accented Latin letters are drawn, a character the
// font lacks is named.
#include "core/util/game_text.h"
#include "dialog/dialog_demo.h"
#include "mkdisc/mkdisc_dialog.h"
#include "scene/dialog_tbl.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MkdiscDialog, TextsAreCheckedAgainstFontThree) {
    struct row {
        const char* text;
        const char* missing;
    } rows[] = {
        {"kovir developers", ""},
        {"\\c12Roll on!\\t1.0\\l\\p2Hop!\\s3\nnext", ""},
        {game_text<"ゴールまで ころがそう!">, ""},
        {"a kanji \x88\x9f here", "0x889F"},
        {"ends on a lead byte \x82", ""},
        // The accented letters and inverted signs of the European texts are
        // one byte each, a base letter under a mark or a mark alone.
        {game_text<"¡Qué viaje! ¿Sí? Was für eine Fahrt! On a réussi, à bientôt. Più così.">, ""},
        {game_text<"Ça, ñ, ß, ü">, ""},
        {"a sign font 3 lacks \xa7", "'\xa7'"},
    };
    for (const row& r : rows) EXPECT_EQ(mkdisc_dialog_missing_char(r.text), r.missing) << r.text;
}

} // namespace

namespace {

// The demo disc's European dialogue lines are spelt with their own letters:
// each word of the table is in its language's lines as the disc holds them
// (Latin-1), and the bare stand-in is not.
TEST(MkdiscDialog, TheDemoLinesKeepTheirAccentsAndInvertedSigns) {
    const struct {
        s32 language;
        const char* present;
        const char* absent;
    } rows[] = {
        {4, game_text<"poi giù,">, "poi giu,"},
        {2, game_text<"Nous y voilà.">, "Nous y voila."},
        {3, game_text<"¡Hop!">, "p2Hop!"},
        {3, game_text<"¡Adelante!">, "c12Adelante!"},
    };
    for (const auto& r : rows) {
        std::string lines;
        for (s32 c : {DIA_CTGR_SCN_ALL, DIA_CTGR_SCN1_A, DIA_CTGR_SCN1_B, DIA_CTGR_SCN_END1})
            for (const dialog_record_desc& d : dialog_demo_records(c, r.language)) lines += d.text + "\n";
        EXPECT_NE(lines.find(r.present), std::string::npos) << r.present;
        EXPECT_EQ(lines.find(r.absent), std::string::npos) << r.absent;
    }
}

} // namespace
