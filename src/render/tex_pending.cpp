#include "render/tex_pending.h"

// Stand-ins that load nothing: boot goes on without the common sets.
void GsSetTexHeap(s32) {}
tpl_set* qeLoadTexture(const char*) {
    return nullptr;
}
gma_model_set* qeLoadModel(const char*, tpl_set*) {
    return nullptr;
}
void qeResetFileRecord() {}
s32 resident_tex_add(u32, u32, u32, const void*) {
    return 0;
}
