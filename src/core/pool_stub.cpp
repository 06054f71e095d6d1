/*
 * Keeps one borrowed status pointer per pool; numbers outside 0 to 7 read as null.
 */
#include "core/pool_stub.h"

namespace {
constexpr s32 POOLS = 8;
u8* stub_status[POOLS];
} // namespace

u8* pool_status_array(s32 pool) { return pool >= 0 && pool < POOLS ? stub_status[pool] : nullptr; }

void pool_stub_set_status_array(s32 pool, u8* status) {
    if (pool >= 0 && pool < POOLS) stub_status[pool] = status;
}
