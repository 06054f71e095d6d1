/*
 * Always answers 0, so every pad counts during player choice.
 */
#include "frontend/sel_pad_scope_stub.h"

s32 sel_pad_scope() {
    return 0;
}
