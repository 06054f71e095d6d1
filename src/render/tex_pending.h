// The resident small textures that boot registers, declared here until the
// resident texture table provides them.
#pragma once
#include "platform/types.h"

// 1 when the texture was registered, 0 when refused.
s32 resident_tex_add(u32 key, u32 w, u32 h, const void* pixels);
