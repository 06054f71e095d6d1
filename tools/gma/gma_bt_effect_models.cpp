#include "gma/gma_bt_effect_models.h"

#include "tpl/tpl_writer.h"

#include <cmath>

namespace {

using rgba_t = std::array<u8, 4>;

gma_model bt_ring(const std::string& name, f32 inner, f32 outer, rgba_t colour) {
    return gma_make_ring("bte_" + name, inner, outer, colour);
}

} // namespace

std::vector<gma_model> gma_bt_effect_models() {
    std::vector<gma_model> m(GMA_BT_EFFECT_MODEL_COUNT, gma_model{.name = "bte_unused", .empty = true});
    const rgba_t white = {255, 255, 255, 255}, gold = {255, 220, 120, 255};
    // Flashes along a swing, one per variant.
    m[0] = bt_ring("flash_white", 0.0f, 0.12f, white);
    m[1] = bt_ring("flash_gold", 0.0f, 0.12f, gold);
    m[2] = bt_ring("flash_blue", 0.0f, 0.12f, {150, 200, 255, 255});
    m[3] = bt_ring("flash_ring", 0.06f, 0.12f, white);
    // Bursts: a growing ring and its glow, a halo and its star, a hit ring.
    m[4] = bt_ring("burst_ring", 0.08f, 0.1f, {255, 240, 200, 255});
    m[5] = bt_ring("burst_halo", 0.0f, 0.12f, {255, 200, 120, 160});
    m[6] = bt_ring("burst_core", 0.02f, 0.08f, {255, 255, 160, 255});
    m[7] = bt_ring("hit_ring", 0.07f, 0.1f, {200, 255, 220, 255});
    m[10] = bt_ring("burst_glow", 0.0f, 0.1f, {255, 180, 90, 200});
    // A puff of dust or a shower drop.
    m[9] = bt_ring("puff", 0.0f, 0.03f, {230, 225, 215, 200});
    // The crossed flashes' pairs: each pair two frames of one colour.
    const rgba_t pairs[3] = {{255, 250, 180, 255}, {180, 230, 255, 255}, {255, 170, 200, 255}};
    const s32 pair_models[3][2] = {{32, 8}, {35, 36}, {33, 34}};
    for (s32 p = 0; p < 3; ++p)
        for (s32 f = 0; f < 2; ++f)
            m[pair_models[p][f]] = bt_ring("cross_" + std::to_string(p) + "_" + std::to_string(f),
                                           f ? 0.05f : 0.0f, f ? 0.11f : 0.08f, pairs[p]);
    // Splash frames, four per row, the drop spreading into a ring.
    const struct {
        s32 first;
        rgba_t colour;
    } rows[3] = {{30, {200, 230, 255, 220}}, {18, {210, 190, 150, 220}}, {14, {220, 255, 200, 220}}};
    for (const auto& row : rows)
        for (s32 k = 0; k < 4; ++k)
            m[row.first - k] = bt_ring("splash_" + std::to_string(row.first) + "_" + std::to_string(k),
                                       0.02f * f32(k), 0.05f + 0.02f * f32(k), row.colour);
    // Smoke puffs, wide and soft: they grow as they rise.
    m[26] = bt_ring("smoke", 0.0f, 0.45f, {190, 190, 190, 140});
    return m;
}

std::vector<u8> gma_make_bt_effect_models() {
    return gma_build(gma_bt_effect_models());
}

std::vector<u8> gma_make_bt_effect_textures() {
    constexpr u16 size = 16;
    tpl_image spot{.format = 6, .width = size, .height = size};
    std::vector<u32> texels(size * size);
    for (u32 y = 0; y < size; ++y)
        for (u32 x = 0; x < size; ++x) {
            const f32 dx = (f32(x) + 0.5f) / size * 2 - 1, dy = (f32(y) + 0.5f) / size * 2 - 1;
            const f32 k = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            texels[y * size + x] = 0xffffffu | u32(255 * k) << 24;
        }
    spot.levels = {texels};
    return tpl_build({spot});
}
