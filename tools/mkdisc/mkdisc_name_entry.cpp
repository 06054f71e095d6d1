// The demo disc's name-entry stage (stage 200): its floor and its model set,
// in which every letter model of the four letter sets stands at the stage
// model index the letter sets give it, with the end letter, the gear, the A
// button and the backdrop at theirs. Letters are set in a free font at
// disc-build time as flat blocks of cells, so they read at any size.
#include "font/font_writer.h"
#include "frontend/name_entry_wheel.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "stage/stage_course.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr u32 MODEL_COUNT = 107;
constexpr u32 MODEL_BUTTON_A = 73;
constexpr u32 MODEL_GEAR = 94;
constexpr u32 MODEL_BACKDROP = 106;
constexpr u32 MODEL_FLOOR = 61; // a free index: the floor goes by its name
// Indexes no letter set gives a model: the space and delete letters' models.
constexpr u32 MODEL_SPACE = 4;
constexpr u32 MODEL_DELETE = 5;
constexpr f32 LETTER_SIZE = 0.6f;
constexpr u32 CELLS = 12;
constexpr u32 PIXELS_PER_CELL = 3;
constexpr std::array<u8, 4> LETTER_COLOUR = {255, 214, 60, 255};
constexpr std::array<u8, 4> END_COLOUR = {255, 80, 70, 255};
constexpr std::array<u8, 4> DELETE_COLOUR = {90, 170, 255, 255};

// The character a letter code stands for (Latin-1, with 140 the OE ligature).
u32 character_of(u8 code) {
    if (code == 140) return 0x152;
    if (code == NAME_ENTRY_CODE_DELETE) return '<';
    if (code == ' ') return '_';
    return code;
}

// The cells of a character: a cell is set where the glyph covers most of it;
// without a font, a frame.
std::vector<bool> glyph_cells(u32 ch) {
    std::vector<bool> cells(CELLS * CELLS, false);
    std::vector<u8> coverage;
    constexpr u32 side = CELLS * PIXELS_PER_CELL;
    std::string why;
    if (font_raster_available(&why) &&
        font_raster_char(ch, side, side, side * 4 / 5, side * 4 / 5, &coverage) &&
        coverage.size() >= side * side) {
        for (u32 cy = 0; cy < CELLS; ++cy)
            for (u32 cx = 0; cx < CELLS; ++cx) {
                u32 sum = 0;
                for (u32 y = 0; y < PIXELS_PER_CELL; ++y)
                    for (u32 x = 0; x < PIXELS_PER_CELL; ++x)
                        sum += coverage[(cy * PIXELS_PER_CELL + y) * side + cx * PIXELS_PER_CELL + x];
                cells[cy * CELLS + cx] = sum > 96u * PIXELS_PER_CELL * PIXELS_PER_CELL;
            }
        return cells;
    }
    for (u32 i = 0; i < CELLS; ++i)
        cells[i] = cells[(CELLS - 1) * CELLS + i] = cells[i * CELLS] = cells[i * CELLS + CELLS - 1] =
            true;
    return cells;
}

// A flat model of set cells, centred on the origin in the xy plane facing
// +z, width units wide per character.
gma_model cells_model(const std::string& name, const std::vector<std::vector<bool>>& glyphs,
                      f32 size, std::array<u8, 4> colour) {
    std::vector<std::vector<gma_vertex>> strips;
    const f32 cell = size / f32(CELLS);
    const f32 width = size * f32(glyphs.size());
    for (u32 g = 0; g < glyphs.size(); ++g)
        for (u32 cy = 0; cy < CELLS; ++cy)
            for (u32 cx = 0; cx < CELLS; ++cx) {
                if (!glyphs[g][cy * CELLS + cx]) continue;
                const f32 x0 = -width / 2 + size * f32(g) + cell * f32(cx);
                const f32 y0 = size / 2 - cell * f32(cy + 1);
                std::vector<gma_vertex> quad(4);
                const f32 xs[4] = {x0, x0, x0 + cell, x0 + cell};
                const f32 ys[4] = {y0, y0 + cell, y0, y0 + cell};
                for (int k = 0; k < 4; ++k) {
                    quad[k].position = {xs[k], ys[k], 0.0f};
                    quad[k].colour = colour;
                }
                strips.push_back(quad);
            }
    if (strips.empty()) {
        // A glyph with no cell (the font lacks it) still shows as a dot.
        std::vector<gma_vertex> quad(4);
        const f32 c = cell;
        const f32 xs[4] = {-c, -c, c, c};
        const f32 ys[4] = {-c, c, -c, c};
        for (int k = 0; k < 4; ++k) {
            quad[k].position = {xs[k], ys[k], 0.0f};
            quad[k].colour = colour;
        }
        strips.push_back(quad);
    }
    gma_model m{.name = name};
    m.radius = width / 2 + size / 2;
    m.box = {-width / 2, -size / 2, -0.01f, 0, width / 2, size / 2, 0.01f, 0};
    const std::vector<u8> list = gma_display_list(0xa00, strips);
    m.layer1 = {gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = list,
                         .list1 = list}};
    return m;
}

gma_model letter_model(const std::string& name, u8 code) {
    if (code == NAME_ENTRY_CODE_END)
        return cells_model(name, {glyph_cells('E'), glyph_cells('N'), glyph_cells('D')},
                           LETTER_SIZE / 2, END_COLOUR);
    return cells_model(name, {glyph_cells(character_of(code))}, LETTER_SIZE,
                       code == NAME_ENTRY_CODE_DELETE ? DELETE_COLOUR : LETTER_COLOUR);
}

} // namespace

gma_model mkdisc_letter_model(const std::string& name, u32 character, f32 size,
                              std::array<u8, 4> colour) {
    return cells_model(name, {glyph_cells(character)}, size, colour);
}

std::vector<gma_model> mkdisc_name_entry_models() {
    std::vector<gma_model> models(MODEL_COUNT);
    for (u32 i = 0; i < MODEL_COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "st200_free%03u", i);
        models[i] = gma_model{.name = name, .empty = true};
    }
    for (const name_entry_letter_set& set : name_entry_letter_sets)
        for (s32 i = 0; i < set.count; ++i) {
            const u8 code = set.codes[i];
            u32 index = u32(set.stage_models[i]);
            if (code == ' ') index = MODEL_SPACE;
            if (code == NAME_ENTRY_CODE_DELETE) index = MODEL_DELETE;
            if (index >= MODEL_COUNT || !models[index].empty) continue;
            models[index] = letter_model(set.models[i], code);
        }
    // The gear turns about its own centre; the A button and the backdrop are
    // drawn where they are built.
    models[MODEL_GEAR] = gma_make_ring("NAME_GEAR", 0.55f, 1.0f, {120, 130, 150, 255});
    models[MODEL_BUTTON_A] =
        gma_make_ring("NAME_BUTTON_A", 0.0f, 0.28f, {60, 200, 90, 255}, {1.9f, 0.3f, -0.3f});
    models[MODEL_BACKDROP] =
        gma_make_ring("NAME_BACKDROP", 11.0f, 11.5f, {40, 60, 120, 255}, {0.0f, 3.0f, -12.0f});
    const stage_course_floor f = stage_course_make(STAGE_NAME_ENTRY_ID);
    std::vector<gma_model> floor = stage_course_models(f);
    if (!floor.empty()) models[MODEL_FLOOR] = floor[0];
    return models;
}

void mkdisc_add_name_entry_content(mkdisc_desc* desc) {
    stage_course_floor f = stage_course_make(STAGE_NAME_ENTRY_ID);
    stage_course_keep_design(&f);
    char gma[32];
    std::snprintf(gma, sizeof gma, "st%03d.gma", STAGE_NAME_ENTRY_ID);
    for (mkdisc_pack& p : desc->packs)
        if (p.name == "stage") {
            p.files.push_back({stage_file_name(STAGE_NAME_ENTRY_ID), f.stage.file()});
            p.files.push_back({gma, gma_build(mkdisc_name_entry_models())});
            return;
        }
}
