#include "render/common_sets.h"

#include "render/qeload_format.h"

tpl_set* common_tpl;
gma_model_set* common_gma;

gcmf_model* common_model(unsigned n) {
    if (!common_gma || n >= common_gma->count) return nullptr;
    return common_gma->entries.get()[n].model.get();
}
