#include "render/common_sets.h"

#include "render/qeload_format.h"

tpl_set* common_tpl;
gma_model_set* common_gma;

gcmf_model* common_model(unsigned n) {
    if (!common_gma || n >= common_gma->count) return nullptr;
    return common_gma->entries.get()[n].model.get();
}

gcmf_model* common_light_disc() {
    if (gcmf_model* m = common_model(COMMON_LIGHT_DISC)) return m;
    return common_model(COMMON_LIGHT_DISC_FALLBACK);
}

gcmf_model* common_puff() {
    if (gcmf_model* m = common_model(COMMON_PUFF)) return m;
    return common_model(COMMON_PUFF_FALLBACK);
}
