// Texture-cache and model-loader calls that boot makes, declared here until
// the texture cache and the model loader provide them.
#pragma once
#include "platform/types.h"

struct tpl_set;
struct gma_model_set;

void GsSetTexHeap(s32 heap);
tpl_set* qeLoadTexture(const char* name);
gma_model_set* qeLoadModel(const char* name, tpl_set* tpl);
void qeResetFileRecord();
// 1 when the texture was registered, 0 when refused.
s32 resident_tex_add(u32 key, u32 w, u32 h, const void* pixels);
