// System queries: language, memory sizes and the sound output mode.
#include "core/os/os.h"

#include "platform/ee/ee_config.h"
#include "platform/ee/ee_memory.h"

namespace {
s32 sound_mode = 1;
}

u8 OSGetLanguage() {
    return static_cast<u8>(ee_config_language());
}

u32 OSGetPhysicalMemorySize() {
    return EE_MEMORY_SIZE;
}
u32 OSGetSimulatedMemorySize() {
    return EE_MEMORY_SIZE;
}

void OSSetSoundMode(s32 mode) {
    sound_mode = mode;
}
s32 OSGetSoundMode() {
    return sound_mode;
}
