#include "party/bt_howto_texts.h"

#include "core/util/game_text.h"

#include "party/data/bt_callouts.inc"
#include "screens/data/howto_wheel.inc"
#include "party/data/bt_howto_rules.inc"
#include "party/data/bt_howto_titles.inc"
