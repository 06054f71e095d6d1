// The model sets the effect kinds draw from. The stage's loader fills them
// ("init/efcmdl.gma" from a floor on, the mode's own set for the party
// games); null while none is loaded.
#pragma once

struct gma_model_set;

extern gma_model_set* efcmdl_gma;
extern gma_model_set* minigame_gma;
