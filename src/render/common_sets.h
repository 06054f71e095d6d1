// The resident common texture and model sets from "/init/", loaded at boot.
#pragma once

struct tpl_set;
struct gma_model_set;

extern tpl_set* common_tpl;
extern gma_model_set* common_gma;

struct gcmf_model;
// Model n of the common set, or null when the set is not loaded or has no
// such entry.
gcmf_model* common_model(unsigned n);
