// kovir-mkdisc: writes the demo disc as a folder tree, and optionally an ISO
// 9660 image of it.
#include "mkdisc/mkdisc.h"
#include "stage/course.h"
#include "stage/stage_family.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <set>

// The exit status is 0 when the disc or the floor list came out and 1 when the folder is not given
// or a write fails. Messages go to stderr, so the list on stdout holds numbers only.
int main(int argc, char** argv) {
    CLI::App app{"Writes the kovir demo disc."};
    std::string out_dir;
    std::string iso;
    bool named_floors = false;
    // Not marked as required, since --named-floors works without a folder; the empty case is
    // checked by hand further down.
    app.add_option("out_dir", out_dir,
                   "folder to write the disc into (an earlier disc there is "
                   "replaced)");
    app.add_option("--iso", iso, "also write an ISO 9660 image of it (needs xorriso)");
    app.add_flag("--named-floors", named_floors,
                 "print the stage id of every floor the course scripts (the ten-floor course "
                 "among them), the story's worlds and the selection menu's stage list name, "
                 "one a line in rising order, and write nothing");
    CLI11_PARSE(app, argc, argv);

    if (named_floors) {
        // The family's floors (those of scripts 0-6 and the story) and the
        // ten-floor course's hand-made ones (script 7, which 8 repeats).
        std::set<s32> ids;
        // The set drops floors that several scripts share and keeps the rest in rising order, so
        // the printing loop needs no sort.
        for (s32 id : stage_family_named_ids())
            ids.insert(id);
        for (s32 s = 0; s < 8; ++s)
            for (const course_cmd* c = course_scripts[s]; c && c->opcode != COURSE_END; ++c)
                if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR && c->value > 0)
                    ids.insert(c->value);
        for (s32 id : ids)
            std::printf("%d\n", id);
        return 0;
    }
    if (out_dir.empty()) {
        std::fprintf(stderr, "kovir-mkdisc: give the folder to write the disc into\n");
        return 1;
    }

    std::string why;
    // The image is made from the tree on disk, so the tree must be complete first. The short
    // circuit sees to that, and why holds the message of the step that failed.
    if (!mkdisc_write_tree(mkdisc_demo_disc(), out_dir, &why) ||
        (!iso.empty() && !mkdisc_write_iso(out_dir, iso, &why))) {
        std::fprintf(stderr, "kovir-mkdisc: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
