// The commend line-up's files on the demo disc: "commend.tpl" and
// "commend.gma" under /init (stage pieces, pedestals, the crown pedestal,
// the prop and the banner letters, entries 0-56). Our own simple shapes.
#pragma once
#include "platform/types.h"

#include <vector>

struct mkdisc_pack;

std::vector<u8> commend_demo_gma();
std::vector<u8> commend_demo_tpl();
void mkdisc_add_commend_files(mkdisc_pack* init);
