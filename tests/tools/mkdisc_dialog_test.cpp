// The disc builder's check of the dialog texts against font 3: escapes and
// newlines take no glyph, accented Latin letters are drawn, a character the
// font lacks is named.
#include "core/util/game_text.h"
#include "mkdisc/mkdisc_dialog.h"

#include <gtest/gtest.h>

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
