// Little-endian words at byte offsets of a file image, for tests that look
// into what a writer made or damage it on purpose.
#pragma once
#include "platform/types.h"

#include <cstring>
#include <vector>

namespace test_support {

inline u32 get32(const std::vector<u8>& f, size_t at) {
    u32 v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}
inline u16 get16(const std::vector<u8>& f, size_t at) {
    u16 v;
    std::memcpy(&v, f.data() + at, 2);
    return v;
}
inline void set32(std::vector<u8>& f, size_t at, u32 v) { std::memcpy(f.data() + at, &v, 4); }
inline void set16(std::vector<u8>& f, size_t at, u16 v) { std::memcpy(f.data() + at, &v, 2); }

} // namespace test_support
