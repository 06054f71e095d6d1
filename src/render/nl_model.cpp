/*
 * Fills and clears model slots as bookkeeping only: both names are stored, cut to fit, and no file
 * is read.
 */
#include "render/nl_model.h"

#include <cstdio>

void nl_slot_load(nl_model_slot* slot, const char* texture_file, const char* model_file) {
    std::snprintf(slot->texture_file, sizeof slot->texture_file, "%s", texture_file);
    std::snprintf(slot->model_file, sizeof slot->model_file, "%s", model_file);
    slot->loaded = 1;
}

void nl_slot_free(nl_model_slot* slot) {
    *slot = {};
}
