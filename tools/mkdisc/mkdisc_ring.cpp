// The demo disc's ring floor (the name-entry switch's floor): its stage, and
// a model set holding the floor, the push button "BUTTON" and the 44 ring
// letters the NAME_ENTRY event looks up by name.
#include "frontend/name_entry_event.h"
#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "modules/maingame/maingame.h"
#include "stage/stage_course.h"

#include <cstdio>
#include <string>

static_assert(STAGE_RING_ID == MAINGAME_RING_STAGE);

namespace {

constexpr f32 RING_LETTER_SIZE = 1.6f;
constexpr std::array<u8, 4> RING_LETTER_COLOUR = {255, 230, 90, 255};
constexpr std::array<u8, 4> RING_DELETE_COLOUR = {255, 110, 90, 255};
constexpr std::array<u8, 4> RING_SPACE_COLOUR = {120, 200, 255, 255};

// The button: a white box (the event tints it with its cell's colour) whose
// front face, towards the middle of the ring, is at local z 0.7.
gma_model button_model() {
    const f32 lo[3] = {-0.9f, 0.0f, -0.7f}, hi[3] = {0.9f, 0.6f, 0.7f};
    std::vector<std::vector<gma_vertex>> strips;
    // Each face by its normal axis and sign, with the two in-plane axes u, v
    // ordered so that u x v points out of the box.
    struct face {
        int n;
        bool positive;
        int u, v;
    };
    const face faces[6] = {{2, true, 0, 1}, {2, false, 1, 0}, {0, true, 1, 2},
                           {0, false, 2, 1}, {1, true, 2, 0}, {1, false, 0, 2}};
    for (const face& f : faces) {
        std::vector<gma_vertex> quad(4);
        const f32 us[4] = {lo[f.u], lo[f.u], hi[f.u], hi[f.u]};
        const f32 vs[4] = {lo[f.v], hi[f.v], lo[f.v], hi[f.v]};
        const u8 shade = f.n == 1 ? 255 : f.n == 2 ? 215 : 175;
        for (int k = 0; k < 4; ++k) {
            std::array<f32, 3> p = {0, 0, 0};
            p[size_t(f.n)] = f.positive ? hi[f.n] : lo[f.n];
            p[size_t(f.u)] = us[k];
            p[size_t(f.v)] = vs[k];
            quad[k].position = p;
            quad[k].normal = {0, 0, 0};
            quad[k].normal[size_t(f.n)] = f.positive ? 1.0f : -1.0f;
            quad[k].colour = {shade, shade, shade, 255};
        }
        strips.push_back(quad);
    }
    gma_model m{.name = "BUTTON"};
    m.centre = {0.0f, 0.3f, 0.0f};
    m.radius = 1.18f;
    m.box = {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0};
    const std::vector<u8> list = gma_display_list(0xa00, strips);
    m.layer1 = {gma_mesh{.flags = 0x09, .layer_count = 0, .attr_mask = 0xa00, .list0 = list,
                         .list1 = list}};
    return m;
}

// What a ring position's letter shows: its character, with the two arrows
// (space and delete) set as angle brackets.
u32 shown_character(u8 character) {
    if (character == NAME_RING_DELETE) return '<';
    if (character == ' ') return '>';
    return character;
}

std::vector<gma_model> ring_models() {
    const stage_course_floor f = stage_course_make(STAGE_RING_ID);
    std::vector<gma_model> models = stage_course_models(f);
    models.push_back(button_model());
    for (const name_ring_position& p : name_ring_positions) {
        if (!p.model) continue;
        const std::array<u8, 4> colour = p.character == NAME_RING_DELETE ? RING_DELETE_COLOUR
                                         : p.character == ' '             ? RING_SPACE_COLOUR
                                                                          : RING_LETTER_COLOUR;
        models.push_back(
            mkdisc_letter_model(p.model, shown_character(p.character), RING_LETTER_SIZE, colour));
    }
    return models;
}

} // namespace

void mkdisc_add_ring_content(mkdisc_desc* desc) {
    stage_course_floor f = stage_course_make(STAGE_RING_ID);
    stage_course_keep_design(&f);
    char gma[32];
    std::snprintf(gma, sizeof gma, "st%03d.gma", STAGE_RING_ID);
    for (mkdisc_pack& p : desc->packs)
        if (p.name == "stage") {
            p.files.push_back({stage_file_name(STAGE_RING_ID), f.stage.file()});
            p.files.push_back({gma, gma_build(ring_models())});
            return;
        }
}
