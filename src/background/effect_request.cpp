// Effect creation, kept as a record until the effect pool lands.
#include "background/effect_request.h"

// Keeps the newest 512 effect descriptions in a ring, where entry i counted from the oldest sits
// at (first + i) % 512.
effect_log effect_record;

s32 effect_create(const effect_entry* desc) {
    if (!desc) return -1;
    effect_log& log = effect_record;
    if (log.count < EFFECT_LOG_SIZE) {
        log.entries[(log.first + log.count) % EFFECT_LOG_SIZE] = *desc;
        ++log.count;
    } else {
        // When full, the new entry replaces the oldest and first steps past it, wrapping from 511
        // to 0.
        log.entries[log.first] = *desc;
        log.first = (log.first + 1) % EFFECT_LOG_SIZE;
    }
    // The mask keeps the id from being negative, so it can't equal the -1 returned for a null
    // description.
    return log.serial++ & 0x7FFFFFFF;
}

void effect_log_clear() {
    effect_record.count = 0;
    effect_record.first = 0;
}

const effect_entry* effect_log_at(s32 i) {
    if (i < 0 || i >= effect_record.count) return nullptr;
    return &effect_record.entries[(effect_record.first + i) % EFFECT_LOG_SIZE];
}

s32 effect_log_count(u8 kind) {
    s32 n = 0;
    for (s32 i = 0; i < effect_record.count; ++i)
        if (effect_log_at(i)->kind == kind) ++n;
    return n;
}
