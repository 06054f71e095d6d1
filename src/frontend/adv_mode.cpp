// The front end fills these in; until then the attract mode shows nothing.
#include "frontend/adv_mode.h"

#include "core/mode/mode.h"

// Runs the handler of the current attract sub-mode.
void sub_mode_adv() {
    if (mode_handler_fn handler = sub_mode_handler_table[sub_mode]) handler();
}
void adv_movie_init() {}
void adv_movie_return() {}
void adv_logo_init() {}
void adv_logo_main() {}
void adv_demo_init() {}
void adv_demo_main() {}
void adv_start_init() {}
void adv_start_main() {}
void adv_title_init() {}
void adv_title_main() {}
void adv_title_reinit() {}
// Only the hand-over to the first logo's main step so far: its timer and
// the request.
void adv_first_logo_init() {
    mode.timer = 60;
    mode.flag &= ~M_MODE_READY;
    sub_mode_request = SMD_ADV_FIRST_LOGO_MAIN;
}
void adv_first_logo_main() {}
