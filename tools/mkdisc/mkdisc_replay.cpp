// The demo replays of the attract loop: the pack "replay", one file per
// scripted roll on the demo course, named as the debug save names replays.
#include "mkdisc/mkdisc.h"
#include "replay/replay_writer.h"

void mkdisc_add_replay_content(mkdisc_desc* desc) {
    mkdisc_pack pack{"replay", {}};
    for (replay_demo_file& f : replay_demo_files())
        pack.files.push_back({f.name, std::move(f.bytes)});
    desc->packs.push_back(std::move(pack));
}
