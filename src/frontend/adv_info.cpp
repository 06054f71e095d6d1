// The controls-description screen is not built yet: the stand-in goes
// straight on to the replay showing, as the screen does when its time is up.
#include "frontend/adv_info.h"

#include "core/mode/mode.h"

void adv_info_init() {
    sub_mode_request = SMD_ADV_INFO_MAIN;
}

void adv_info_main() {
    sub_mode_request = SMD_ADV_GAME_READY_INIT;
}
