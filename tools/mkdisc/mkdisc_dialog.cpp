/*
 * Makes the pack "dlg" after checking the dialogue records of each category and language.
 * mkdisc_dialog_missing_char steps over the markup in a text and looks up the remaining characters
 * in font 3. The first one without a glyph ends the program with status 1, before the pack is
 * added.
 */
#include "mkdisc/mkdisc_dialog.h"

#include "dialog/dialog_demo.h"
#include "mkdisc/mkdisc_font_check.h"
#include "render/font_sys.h"
#include "scene/dialog_balloon.h"
#include "scene/dialog_tbl.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A byte may map to a base character, a mark or both, and each part present needs a glyph. A byte
// that gives neither counts as not drawn.
bool draws_byte(u8 c) {
    if (c == ' ') return true;
    u16 mark = 0;
    const u16 code = text_to_fullwidth(c, &mark);
    // A sign drawn from its mark alone (the inverted marks) has no base.
    const bool base = code != 0x8200;
    return (!base || mkdisc_font3_draws(code)) && (mark == 0 || mkdisc_font3_draws(mark)) &&
           (base || mark != 0);
}

} // namespace

std::string mkdisc_dialog_missing_char(const char* s) {
    char name[16];
    while (*s) {
        const u8 c = u8(*s);
        if (c == '\n') {
            ++s;
            continue;
        }
        if (c == '\\') {
            const char e = s[1];
            if (!e) break;
            s += 2;
            if (e == 'l') continue;
            // These escapes may carry a number: in "\c1.5A" the 1.5 is skipped and A is the next
            // character checked.
            if (e == 't' || e == 'p' || e == 'c' || e == 's') {
                while ((*s >= '0' && *s <= '9') || *s == '.') ++s;
                continue;
            }
            // Goes back onto the letter, so the next turn of the loop checks it like ordinary
            // text.
            s -= 1; // any other letter is shown
            continue;
        }
        if (dialog_lead_byte(char(c))) {
            // A lead byte with nothing after it ends the scan, which keeps s from passing the
            // terminator.
            if (!s[1]) break;
            const u16 code = u16(c << 8 | u8(s[1]));
            if (!mkdisc_font3_draws(code)) {
                std::snprintf(name, sizeof name, "0x%04X", code);
                return name;
            }
            s += 2;
            continue;
        }
        if (!draws_byte(c)) {
            std::snprintf(name, sizeof name, "'%c'", c);
            return name;
        }
        ++s;
    }
    return {};
}

void mkdisc_add_dialog_content(mkdisc_desc* desc) {
    mkdisc_pack pack{"dlg", {}};
    for (s32 c = 0; c < DIALOG_CATEGORIES; ++c) {
        for (s32 l = 0; l < DIALOG_LANGUAGES; ++l) {
            for (const dialog_record_desc& r : dialog_demo_records(c, l)) {
                const std::string missing = mkdisc_dialog_missing_char(r.text.c_str());
                if (missing.empty()) continue;
                std::fprintf(stderr, "kovir-mkdisc: dlg/%s, line \"%s\": font 3 has no character %s\n",
                             dialog_file_name(dialog_base_table[c], l).c_str(), r.key.c_str(),
                             missing.c_str());
                std::exit(1);
            }
        }
    }
    for (auto& [name, bytes] : dialog_demo_files()) pack.files.push_back({name, std::move(bytes)});
    desc->packs.push_back(std::move(pack));
}
