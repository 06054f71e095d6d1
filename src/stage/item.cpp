// The stage subsystem fills these in; until then there are no items.
#include "stage/item.h"

void item_init() {}
void item_main() {}
void item_exit(s32) {}
