// The disc builder's check of the dialog texts against font 3: escapes and
// newlines take no glyph, a character the font lacks is named.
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
    };
    for (const row& r : rows) EXPECT_EQ(mkdisc_dialog_missing_char(r.text), r.missing) << r.text;
}

} // namespace
