// The front end fills these in; until then the screen shows nothing.
#include "frontend/adv_info.h"

void adv_info_init() {}
void adv_info_main() {}
