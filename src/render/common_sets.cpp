/*
 * Holds the common sets and looks models up in them, with a fallback entry for models that a set
 * may lack.
 */
#include "render/common_sets.h"

#include "render/qeload.h"

tpl_set* common_tpl;
gma_model_set* common_gma;

namespace {

// Our disc's own entries, which a set may lack.
gcmf_model* common_model_if_held(unsigned n, unsigned fallback) {
    // The count is tested before indexing, and an empty slot also takes the fallback, which can
    // itself come back null.
    if (common_gma && n < common_gma->count) {
        if (gcmf_model* m = common_gma->entries.get()[n].model.get()) return m;
    }
    return common_model(fallback);
}

} // namespace

gcmf_model* common_model(unsigned n) {
    return qeModelAt(common_gma, n);
}

gcmf_model* common_light_disc() {
    return common_model_if_held(COMMON_LIGHT_DISC, COMMON_LIGHT_DISC_FALLBACK);
}

gcmf_model* common_puff() {
    return common_model_if_held(COMMON_PUFF, COMMON_PUFF_FALLBACK);
}
