// The resident common texture and model sets from "/init/", loaded at boot.
#pragma once

struct tpl_set;
struct gma_model_set;

extern tpl_set* common_tpl;
extern gma_model_set* common_gma;
