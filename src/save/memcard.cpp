#include "save/memcard.h"

#include <cstdio>

namespace {

s32 last_result;
bool last_ok;
s32 message = -1;
s32 caption = -1;

} // namespace

void memcard_init() {
    last_result = 0;
    last_ok = false;
    message = caption = -1;
}

void memcard_update() {}

// No card: every job ends at once without a result.
void memcard_start(s32, s32, const memcard_request*) {
    last_ok = false;
    last_result = MEMCARD_NO_CARD;
}

bool memcard_is_busy() {
    return false;
}

bool memcard_has_result() {
    return last_ok;
}

s32 memcard_result_code() {
    return last_result;
}

void memcard_cursor_set(s32, s32 message_id, s32 caption_id, s32) {
    message = message_id;
    caption = caption_id;
}

void memcard_cursor_clear() {
    message = caption = -1;
}

s32 memcard_message_shown() {
    return message;
}

s32 memcard_caption_shown() {
    return caption;
}

void memcard_file_title(s32 kind, char out[32]) {
    std::snprintf(out, 32, kind == 2 ? "Replay" : "Game");
}
