#include "mkdisc/mkdisc.h"

#include "sndbank/sound_content.h"

#include <cstdio>
#include <cstdlib>

void mkdisc_add_sound_content(mkdisc_desc* desc) {
    mkdisc_pack sndvrk{"sndvrk", {}};
    mkdisc_pack sndhdbd{"sndhdbd", {}};
    for (const sound_group_desc& group : sound_content_groups()) {
        std::vector<sound_file> scripts, banks;
        std::string why;
        if (!sound_content_files(group, &scripts, &banks, &why)) {
            std::fprintf(stderr, "kovir-mkdisc: sound group %s: %s\n", group.base, why.c_str());
            std::exit(1);
        }
        for (sound_file& f : scripts)
            sndvrk.files.push_back({f.name, std::move(f.bytes)});
        for (sound_file& f : banks)
            sndhdbd.files.push_back({f.name, std::move(f.bytes)});
    }
    desc->packs.push_back(std::move(sndvrk));
    if (!sndhdbd.files.empty()) desc->packs.push_back(std::move(sndhdbd));
}
