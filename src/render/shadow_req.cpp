/*
 * Supplies the default shadow hook, which ignores the request and answers 1.
 */
#include "render/shadow_req.h"

s32 ret_true_hook(const shadow_req*) {
    return 1;
}

s32 (*shadow_hook)(const shadow_req* req) = ret_true_hook;
