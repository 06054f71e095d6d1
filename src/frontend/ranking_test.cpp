// The front end fills these in; until then the screen shows nothing.
#include "frontend/ranking_test.h"

void ranking_test_init() {}
void ranking_test_main() {}
