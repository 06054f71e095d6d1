// Picture goldens: a picture compared with tests/<folder>/golden/<name>.png,
// or written there instead with KOVIR_UPDATE_GOLDENS=1. A mismatch leaves
// <name>.actual.png in the working folder and says how many pixels differ.
#pragma once
#include "platform/host/host_png.h"
#include "support/test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test_support {

// rgba: w x h pixels, 4 bytes each, alpha already as the golden keeps it.
inline void check_golden_png(const std::vector<u8>& rgba, u32 w, u32 h, const std::string& folder,
                             const std::string& name) {
    const std::string golden = (source_dir() / folder / "golden" / (name + ".png")).string();
    std::string error;
    if (update_goldens()) {
        ASSERT_TRUE(host_png_write(golden, w, h, rgba.data(), &error)) << error;
        golden_rewritten(golden);
        return;
    }
    u32 gw = 0, gh = 0;
    std::vector<u8> want;
    ASSERT_TRUE(host_png_read(golden, &gw, &gh, &want, &error))
        << error << " (KOVIR_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    if (want == rgba) return;
    const std::string actual = name + ".actual.png";
    host_png_write(actual, w, h, rgba.data(), &error);
    u32 differing = 0;
    for (size_t i = 0; i < want.size(); i += 4)
        differing += !std::equal(&want[i], &want[i] + 4, &rgba[i]);
    FAIL() << differing << " pixels differ from " << golden << "; see " << actual;
}

} // namespace test_support
