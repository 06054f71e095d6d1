// The placed images over host memory, driven by a seeded random sequence of
// placings, replacings and removals (at most one image per begin, the
// images apart, as the movie player places them) and checked after every
// step against a model of what each byte reads as.
#include "platform/gs/gs_host_image.h"

#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

struct pattern_image : gs_host_image {
    u8 seed;
    explicit pattern_image(u8 s) : seed(s) {}
    u8 at(size_t offset) const { return u8(seed * 37 + offset * 11 + (offset >> 8)); }
    void fill(size_t offset, size_t size, u8* out) const override {
        for (size_t k = 0; k < size; ++k)
            out[k] = at(offset + k);
    }
};

constexpr size_t SLOTS = 8, SLOT_BYTES = 512;

struct model_slot {
    size_t start = 0, size = 0; // size 0: nothing placed here
    std::shared_ptr<const pattern_image> image;
};

TEST(GsHostImage, RandomPlacingsReadAsTheirModel) {
    std::vector<u8> memory(SLOTS * SLOT_BYTES);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = u8(i * 7 + 3);
    std::array<model_slot, SLOTS> model{};
    std::mt19937 rng(20261215);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    std::shared_ptr<const pattern_image> held; // a queued transfer's reference
    u8 held_seed = 0;

    for (int step = 0; step < 3000; ++step) {
        model_slot& m = model[pick(SLOTS)];
        const size_t slot_at = size_t(&m - model.data()) * SLOT_BYTES;
        if (pick(3) == 0) {
            gs_host_image_remove(memory.data() + (m.size ? m.start : slot_at));
            m = {};
        } else {
            // A new begin inside the slot (the old image there, if any,
            // goes first, as a player moves its picture).
            if (m.size) gs_host_image_remove(memory.data() + m.start);
            const size_t start = slot_at + pick(SLOT_BYTES / 2);
            const size_t size = pick(slot_at + SLOT_BYTES - start + 1); // 0 places nothing
            auto image = std::make_shared<const pattern_image>(u8(step));
            gs_host_image_place(memory.data() + start, size, image);
            m = size ? model_slot{start, size, image} : model_slot{};
            if (pick(4) == 0) {
                held = image;
                held_seed = u8(step);
            }
        }

        // Every range reads as the memory with each image's bytes over it.
        for (int probe = 0; probe < 8; ++probe) {
            const size_t from = pick(memory.size());
            const size_t size = 1 + pick(std::min<size_t>(memory.size() - from, 700));
            std::vector<u8> scratch(size), want(memory.begin() + from, memory.begin() + from + size);
            bool meets = false;
            const model_slot* inside = nullptr;
            for (const model_slot& s : model) {
                if (!s.size) continue;
                const size_t lo = std::max(from, s.start), hi = std::min(from + size, s.start + s.size);
                for (size_t b = lo; b < hi; ++b)
                    want[b - from] = s.image->at(b - s.start);
                meets |= lo < hi;
                if (from >= s.start && from + size <= s.start + s.size) inside = &s;
            }
            ASSERT_EQ(gs_host_image_meets(memory.data() + from, size), meets) << step;
            const u8* got = gs_host_image_read(memory.data() + from, size, scratch.data());
            ASSERT_EQ(std::vector<u8>(got, got + size), want) << step;
            size_t offset = 0;
            const auto* found = gs_host_image_at(memory.data() + from, size, &offset);
            ASSERT_EQ(found != nullptr, inside != nullptr) << step;
            if (inside) {
                EXPECT_EQ(found->get(), inside->image.get()) << step;
                EXPECT_EQ(offset, from - inside->start) << step;
            }
        }
        // The memory itself is never written.
        for (size_t i = 0; i < memory.size(); i += 97)
            ASSERT_EQ(memory[i], u8(i * 7 + 3));
        // An image a queued transfer holds still makes its bytes when it
        // has been removed or replaced.
        if (held) {
            u8 b = 0;
            held->fill(5, 1, &b);
            ASSERT_EQ(b, pattern_image(held_seed).at(5));
        }
    }
    for (const model_slot& s : model)
        if (s.size) gs_host_image_remove(memory.data() + s.start);
    EXPECT_FALSE(gs_host_image_meets(memory.data(), memory.size()));
}

} // namespace
