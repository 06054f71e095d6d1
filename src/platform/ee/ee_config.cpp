/*
 * Keeps one language index, checked when it is set, so reading it cannot fail.
 */
#include "platform/ee/ee_config.h"

#include "platform/stop/ee_fatal.h"

namespace {
int language = 0;
}

void ee_config_set_language(int index) {
    if (index < 0 || index >= EE_LANGUAGE_COUNT) ee_fatal("no language with index %d", index);
    language = index;
}

int ee_config_language() {
    return language;
}
