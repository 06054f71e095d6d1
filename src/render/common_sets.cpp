#include "render/common_sets.h"

tpl_set* common_tpl;
gma_model_set* common_gma;
