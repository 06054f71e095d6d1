// The stage subsystem fills the INFO event in; until then nothing is judged
// and the record keeps what the modes write into it.
#include "stage/info.h"

info_record info;

void info_init() {}
void info_main() {}
void info_dest(s32) {}
