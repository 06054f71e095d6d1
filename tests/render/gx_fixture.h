// A fresh GX state and an open packet buffer in console memory for the
// render tests, and ways to read back what was appended.
#pragma once
#include "platform/ee/ee_memory.h"
#include "platform/gs/dma/gs_path.h"
#include "render/gs_packet.h"
#include "render/gx_state.h"
#include "support/gx_test_state.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>


class GxTest : public testing::Test {
  protected:
    static constexpr u32 FIFO_SIZE = 0x10000;

    void SetUp() override {
        gs_path_reset();
        gx_test_state_640x448();
        gx->scissor[2] = 640;
        gx->scissor[3] = 448;
        fifo = static_cast<u8*>(ee_memory_take(FIFO_SIZE));
        ASSERT_NE(fifo, nullptr);
        GsPacketInit(&buf, fifo, FIFO_SIZE);
        GsPacketReset(&buf, fifo, fifo);
        GsPacketBegin(&buf);
    }
    void TearDown() override {
        gs_packet_current = nullptr;
        ee_memory_release(fifo);
    }

    u8* mark() const { return gs_pkt_ptr(); }
    // The quadwords appended since a mark, as u64 pairs (low half first).
    std::vector<u64> since(const u8* from) const {
        std::vector<u64> out((gs_pkt_ptr() - from) / 8);
        if (!out.empty()) std::memcpy(out.data(), from, out.size() * 8);
        return out;
    }

    u8* fifo = nullptr;
    gs_packet_buf buf{};
};
