#include "platform/gs/vu1/vu1.h"

#include "platform/stop/ee_fatal.h"
#include "platform/gs/vu1/vu1_program.h"

#include <cstring>

alignas(16) u32 vu1_mem[VU1_DATA_QWORDS][4];
u8 vu1_mem_width[VU1_DATA_QWORDS];
u64 vu1_code[VU1_CODE_INSTRUCTIONS];

namespace {

u32 next_entry = VU1_SETUP_ENTRY;

// The program last decoded and the head it was decoded from: every batch of
// a draw runs the same one.
bool decoded_valid = false;
u64 decoded_head = 0;
vu1_program decoded{};

} // namespace

void vu1_reset() {
    std::memset(vu1_mem, 0, sizeof vu1_mem);
    std::memset(vu1_mem_width, 32, sizeof vu1_mem_width);
    std::memset(vu1_code, 0, sizeof vu1_code);
    next_entry = VU1_SETUP_ENTRY;
    decoded_valid = false;
}

void vu1_run(u32 entry, u32 top) {
    const u64 head = vu1_code[0];
    if (!decoded_valid || head != decoded_head) {
        if (u32(head) != VU1_PROGRAM_MAGIC) {
            ee_emulation_fatal("VU1: started at 0x%x with no program loaded", entry);
        }
        decoded = vu1_program_decode(u32(head >> 32));
        decoded_head = head;
        decoded_valid = true;
    }
    const vu1_program& p = decoded;
    switch (entry) {
    case VU1_SETUP_ENTRY:
        // Every batch reads the state area as it finds it, so the set-up
        // entry has nothing to prepare.
        break;
    case VU1_BATCH_ENTRY:
        vu1_program_batch(p, top);
        break;
    default:
        ee_emulation_fatal("VU1: program 0x%x has no entry at 0x%x", p.id, entry);
    }
    next_entry = VU1_BATCH_ENTRY;
}

u32 vu1_next_entry() {
    return next_entry;
}
