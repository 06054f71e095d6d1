/*
 * Turns the sound groups, the general ones first and then the party sets, into script files and
 * bank files, gathers them in two packs and appends those to the disc description.
 */
#include "mkdisc/mkdisc.h"

#include "sndbank/sound_content.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The packs once per run: the words come from espeak-ng, which takes a while,
// and the same build always makes the same bytes.
struct sound_packs {
    mkdisc_pack sndvrk{"sndvrk", {}};
    mkdisc_pack sndhdbd{"sndhdbd", {}};
};

sound_packs make_packs() {
    sound_packs p;
    mkdisc_pack& sndvrk = p.sndvrk;
    mkdisc_pack& sndhdbd = p.sndhdbd;
    std::vector<sound_group_desc> groups = sound_content_groups();
    for (const sound_group_desc& set : sound_content_party_sets())
        groups.push_back(set);
    for (const sound_group_desc& group : groups) {
        std::vector<sound_file> scripts, banks;
        std::string why;
        // One failing group ends the program, so the packs are never returned with a group left
        // out.
        if (!sound_content_files(group, &scripts, &banks, &why)) {
            std::fprintf(stderr, "kovir-mkdisc: sound group %s: %s\n", group.base, why.c_str());
            std::exit(1);
        }
        for (sound_file& f : scripts)
            sndvrk.files.push_back({f.name, std::move(f.bytes)});
        for (sound_file& f : banks)
            sndhdbd.files.push_back({f.name, std::move(f.bytes)});
    }
    return p;
}

} // namespace

void mkdisc_add_sound_content(mkdisc_desc* desc) {
    // Later calls reuse these packs, so the pushes below copy them rather than move.
    static const sound_packs packs = make_packs();
    desc->packs.push_back(packs.sndvrk);
    // With no banks the pack is left out, whereas sndvrk is added even when empty.
    if (!packs.sndhdbd.files.empty()) desc->packs.push_back(packs.sndhdbd);
}
