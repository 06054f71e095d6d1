// NL model packs: a texture file and a model file loaded together into a
// slot. A stand-in until the NL loader is built: loading records the names.
#pragma once
#include "platform/types.h"

struct nl_model_slot {
    u8 loaded;
    char texture_file[32];
    char model_file[32];
};

void nl_slot_load(nl_model_slot* slot, const char* texture_file, const char* model_file);
void nl_slot_free(nl_model_slot* slot);
