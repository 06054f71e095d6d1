// The front end fills these in; until then the attract mode shows nothing.
#include "frontend/adv_mode.h"

void sub_mode_adv() {}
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
void adv_first_logo_init() {}
void adv_first_logo_main() {}
