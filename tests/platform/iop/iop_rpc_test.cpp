// The I/O processor's memory given back out of order, and remote calls by
// server id: the request and reply a handler sees, calls without a server.
#include "platform/iop/iop_modules.h"
#include "platform/iop/iop_rpc.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(IopMemory, BlocksComeFreeOnceEveryBlockAboveIsGivenBack) {
    iop_memory_reset();
    void* a = iop_alloc(1000);
    void* b = iop_alloc(100);
    void* c = iop_alloc(5000);
    ASSERT_TRUE(a && b && c);
    // Sizes are rounded up to multiples of 256: 1000 takes 1024, 100 takes 256 and 5000 takes
    // 5120.
    EXPECT_EQ(iop_block_size(iop_address(a)), 1024u);
    EXPECT_EQ(iop_memory_in_use(), 1024u + 256 + 5120);
    iop_free(b);
    // With c still held above it, b's bytes stay in use, though its block size already reads 0.
    EXPECT_EQ(iop_memory_in_use(), 1024u + 256 + 5120);
    EXPECT_EQ(iop_block_size(iop_address(b)), 0u);
    iop_free(b); // twice: nothing
    iop_free(c);
    // Freeing c, the topmost block, gives back b's 256 bytes along with its own 5120, so the next
    // small block lands at b's old address.
    EXPECT_EQ(iop_memory_in_use(), 1024u);
    EXPECT_EQ(iop_alloc(100), b);
    EXPECT_EQ(iop_pointer(iop_address(a), 2 * 1024 * 1024 + 1), nullptr);
    EXPECT_EQ(iop_pointer(0, 1), nullptr);
    EXPECT_FALSE(iop_dma_to_address(iop_address(a) + 2 * 1024 * 1024, a, 1));
    EXPECT_EQ(iop_alloc(4u << 20), nullptr);
    iop_memory_reset();
}

struct seen {
    u32 function = 0;
    u32 size = 0;
    u32 first = 0;
    bool reply = false;
};

void handler(void* user, u32 function, const u8* request, u32 size, u8* reply) {
    auto* s = static_cast<seen*>(user);
    s->function = function;
    s->size = size;
    // Reads four bytes unchecked, so a call that reaches this handler needs a request of at least
    // that size.
    std::memcpy(&s->first, request, 4);
    s->reply = reply != nullptr;
    // Four bytes take in the terminator, which the string comparison in the test relies on.
    if (reply) std::memcpy(reply, "ok!", 4);
}

TEST(IopRpc, CallsReachTheServerOfTheirId) {
    iop_rpc_reset();
    seen s;
    iop_rpc_client c{};
    // Binding succeeds even with no server; only the bound field tells, so the client must bind
    // again after the server registers.
    ASSERT_EQ(iop_rpc_bind(&c, 0x777), 0);
    EXPECT_EQ(c.bound, 0);
    EXPECT_EQ(iop_rpc_call(&c, 1, nullptr, 16, nullptr, 0), -1);
    ASSERT_EQ(iop_rpc_register(0x777, handler, &s), 1);
    EXPECT_EQ(iop_rpc_register(0x777, handler, &s), 0);
    ASSERT_EQ(iop_rpc_bind(&c, 0x777), 0);
    EXPECT_EQ(c.bound, 1);
    u32 words[16] = {0x4000};
    char reply[64] = {};
    ASSERT_EQ(iop_rpc_call(&c, 0x8010, words, 16, reply, 64), 0);
    EXPECT_EQ(s.function, 0x8010u);
    EXPECT_EQ(s.size, 16u);
    EXPECT_EQ(s.first, 0x4000u);
    EXPECT_TRUE(s.reply);
    EXPECT_STREQ(reply, "ok!");
    ASSERT_EQ(iop_rpc_call(&c, 0x1010, words, 64, nullptr, 0), 0);
    EXPECT_FALSE(s.reply);
    EXPECT_EQ(s.size, 64u);
    iop_rpc_unregister(0x777);
    // The client was bound earlier, yet the call fails once its server is gone, and the null
    // request never reaches the handler.
    EXPECT_EQ(iop_rpc_call(&c, 1, nullptr, 16, nullptr, 0), -1);
    iop_rpc_reset();
}

} // namespace
