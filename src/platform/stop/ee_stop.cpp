#include "platform/stop/ee_stop.h"

#include <cstdlib>

void ee_stop_program() {
#ifdef KOVIR_FUZZ
    throw ee_program_stop{};
#else
    std::exit(1);
#endif
}
