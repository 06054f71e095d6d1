// The commend line-up's demo models: boxes in plain colours and block
// letters of 3 x 5 squares.
#include "mkdisc/mkdisc_commend.h"

#include "gma/gma_writer.h"
#include "mkdisc/mkdisc.h"
#include "tpl/tpl_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// Used both for the mesh's attribute mask and for building its display list; the two must agree,
// or the list would be read with the wrong vertex layout.
constexpr u32 POS_NRM = 0x600;
constexpr u32 MESH_COLOUR = 0x08;
constexpr u32 MESH_DOUBLE_SIDED = 0x02;

using rgb = std::array<u8, 3>;

// The six faces of a box from lo to hi, counter-clockwise from outside.
void add_box(std::vector<std::vector<gma_vertex>>& strips, std::array<f32, 3> lo,
             std::array<f32, 3> hi) {
    struct face {
        int axis;
        f32 sign;
    };
    const face faces[6] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    for (const face& f : faces) {
        // u and v are the next two axes in cyclic order, so u cross v points along +axis. Swapping
        // them for a negative face turns the winding round, which keeps it counter-clockwise from
        // outside.
        int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
        if (f.sign < 0) std::swap(u, v);
        std::vector<gma_vertex> strip;
        // Bit 0 of k picks the u side and bit 1 the v side: lo-lo, hi-lo, lo-hi, hi-hi, the zigzag
        // a strip of two triangles needs.
        for (int k = 0; k < 4; ++k) {
            gma_vertex vx;
            std::array<f32, 3> p;
            p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
            p[u] = (k & 1) ? hi[u] : lo[u];
            p[v] = (k & 2) ? hi[v] : lo[v];
            vx.position = p;
            // Corners are not shared between faces, so each face has its own flat unit normal and
            // the edges stay sharp.
            vx.normal = {0, 0, 0};
            vx.normal[f.axis] = f.sign;
            strip.push_back(vx);
        }
        strips.push_back(strip);
    }
}

// Each box is six numbers, the low x, y, z and then the high ones. All boxes go into a single
// mesh, so a model has one colour.
gma_model box_model(const std::string& name, const std::vector<std::array<f32, 6>>& boxes,
                    rgb colour, bool both_sides = false) {
    std::vector<std::vector<gma_vertex>> strips;
    f32 r = 0;
    // Low bounds sit in slots 0 to 2 and high bounds in 4 to 6; slots 3 and 7 stay 0. The bounds
    // start inside out so that the first box replaces them all.
    std::array<f32, 8> bb = {1e9f, 1e9f, 1e9f, 0, -1e9f, -1e9f, -1e9f, 0};
    for (const auto& b : boxes) {
        add_box(strips, {b[0], b[1], b[2]}, {b[3], b[4], b[5]});
        for (int c = 0; c < 3; ++c) {
            bb[c] = std::min(bb[c], b[c]);
            bb[4 + c] = std::max(bb[4 + c], b[3 + c]);
        }
    }
    // The radius is taken about the model's origin, not the box's centre: the largest coordinate
    // times the root of 3 reaches the farthest possible corner. For "stage" that is 2.5 * 1.7321,
    // about 4.33.
    for (int c = 0; c < 3; ++c)
        r = std::max({r, std::fabs(bb[c]), std::fabs(bb[4 + c])});
    gma_model m{.name = name, .radius = r * 1.7321f};
    m.box = bb;
    m.layer1 = {gma_mesh{.flags = MESH_COLOUR | (both_sides ? MESH_DOUBLE_SIDED : 0u),
                         .colour = colour,
                         // The whole colour under the ambient light, as
                         // the apes have it: a theme whose main light
                         // comes from behind the row would leave the
                         // pedestals' and letters' fronts black.
                         .ambient = {255, 255, 255},
                         .layer_count = 0,
                         .attr_mask = POS_NRM,
                         .list0 = gma_display_list(POS_NRM, strips)}};
    return m;
}

// 3 x 5 block letters, top row first.
struct letter {
    char c;
    // Three characters a row; "#" is a filled square and anything else is left open.
    const char* rows[5];
};
constexpr letter font[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "##.", "..#", "##."}},
    {'6', {".##", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "##."}},
    {'!', {".#.", ".#.", ".#.", "...", ".#."}}, {'.', {"...", "...", "...", "...", ".#."}},
};

// Null when the table lacks the character, which includes all small letters. The pointer leads
// into the constant table and stays valid.
const letter* find(char c) {
    for (const letter& l : font)
        if (l.c == c) return &l;
    return nullptr;
}

// A letter of cubes 0.3 on a side, centred on the origin; marks are extra
// squares above it (the accents).
gma_model glyph_model(char c, const std::vector<int>& marks) {
    // With a null letter the loop below adds no squares, and only the marks are drawn.
    const letter* l = find(c);
    std::vector<std::array<f32, 6>> boxes;
    const f32 s = 0.3f;
    for (int y = 0; l && y < 5; ++y)
        for (int x = 0; x < 3; ++x)
            if (l->rows[y][x] == '#') {
                // Rows count downwards while y grows upwards, and y0 is the square's lower edge,
                // hence the extra 1. Row 0 spans y 0.45 to 0.75 and row 4 spans -0.75 to -0.45;
                // the columns run from x -0.45 to 0.45.
                f32 x0 = (f32(x) - 1.5f) * s, y0 = (2.5f - f32(y) - 1) * s;
                boxes.push_back({x0, y0, -0.1f, x0 + s, y0 + s, 0.1f});
            }
    // A mark is a column number from 0 to 2. Its square is half as high as a letter's and spans y
    // 0.81 to 0.96, so a gap of 0.06 stays above the letter's top at 0.75.
    for (int x : marks) {
        f32 x0 = (f32(x) - 1.5f) * s, y0 = 2.7f * s;
        boxes.push_back({x0, y0, -0.1f, x0 + s, y0 + 0.5f * s, 0.1f});
    }
    return box_model(std::string("glyph_") + c, boxes, {255, 215, 40});
}

} // namespace

std::vector<u8> commend_demo_gma() {
    // Models are found by their index, so all 57 places exist from the start. Those not filled
    // below (5, 6, 7, 9, 13 and 15) stay empty models that keep the later ones in place.
    std::vector<gma_model> m(57, gma_model{.name = "commend_unused", .empty = true});
    // The stage square (x -2.5..1.5 once turned about) and the row's stage.
    m[8] = box_model("stage", {{-1.5f, -0.25f, -0.5f, 2.5f, -0.05f, 0.5f}}, {90, 110, 160});
    m[0] = box_model("row_stage", {{-2.2f, -0.25f, -0.6f, 2.2f, -0.05f, 0.6f}}, {90, 110, 160});
    // A post 3 high with a bar 3 wide across its top.
    m[1] = box_model("prop",
                     {{-0.5f, 0, -0.5f, 0.5f, 3.0f, 0.5f}, {-1.5f, 3.0f, -0.3f, 1.5f, 3.6f, 0.3f}},
                     {255, 200, 60});
    // Pedestals by rank: the top at the slot's height (the model's origin),
    // 0.7 across so that the player plate 0.4 in front of the slot stands
    // clear of the front face.
    const f32 heights[5] = {1.0f, 0.65f, 0.4f, 0.05f, 0.05f};
    const rgb colours[5] = {
        {230, 190, 40}, {190, 190, 200}, {180, 110, 60}, {120, 120, 120}, {100, 100, 100}};
    // The model index for each pedestal, in step with heights and colours. The indices are not in
    // one run: they jump from 4 to 10.
    const u32 entries[5] = {2, 3, 4, 10, 11};
    // The top face stays at y 0 and the height goes downwards, so pedestal 0 reaches to -1 and
    // pedestals 3 and 4 only to -0.05.
    for (int p = 0; p < 5; ++p)
        m[entries[p]] = box_model("pedestal_" + std::to_string(p),
                                  {{-0.35f, -heights[p], -0.35f, 0.35f, 0, 0.35f}}, colours[p]);
    // The same block as pedestal 0, with two small cubes 0.1 on a side standing on two corners of
    // its top.
    m[12] = box_model("crown_pedestal",
                      {{-0.35f, -1.0f, -0.35f, 0.35f, 0, 0.35f},
                       {-0.3f, 0, -0.3f, -0.2f, 0.1f, -0.2f},
                       {0.2f, 0, -0.3f, 0.3f, 0.1f, -0.2f}},
                      {255, 225, 60});
    // A slab 0.02 thick, also with its top at y 0, that reaches 0.1 past a pedestal on each side.
    m[14] = box_model("base", {{-0.45f, -0.02f, -0.45f, 0.45f, 0, 0.45f}}, {60, 60, 70});
    // The order fixes the model indices: "A" is 16 and the final "0" is 52. The 37 characters fill
    // the places up to 53 exactly, so one more would be overwritten by the accented E.
    const char letters[] = "ABCDE!4GILMNO1PRST32UWY8F5HJK9Q76VXZ0";
    for (u32 i = 0; letters[i]; ++i)
        m[16 + i] = glyph_model(letters[i], {});
    // The accented letters: E and U with a mark over the right column, then U with marks over both
    // outer columns.
    m[53] = glyph_model('E', {2});
    m[54] = glyph_model('U', {2});
    m[55] = glyph_model('U', {0, 2});
    m[56] = glyph_model('.', {});
    return gma_build(m);
}

// The meshes built here have no texture layers, so this picture does not show on them.
std::vector<u8> commend_demo_tpl() {
    tpl_image image;
    image.format = 6;
    image.width = 8;
    image.height = 8;
    std::vector<u32> texels(64);
    // i / 8 is the row, and adding it shifts the pattern by one on each row, which makes a
    // checkerboard: texel 0 is dark, and texel 8, right below it, gives 9 and is light.
    for (u32 i = 0; i < 64; ++i)
        texels[i] = 0x80000000u | (((i + i / 8) & 1) ? 0xC0C0C0u : 0x808080u);
    image.levels.push_back(texels);
    return tpl_build({image});
}

// Appends to a pack the caller is still filling, so it must run before that pack is moved into the
// description. The place in the list does not matter, as packs are written sorted by name.
void mkdisc_add_commend_files(mkdisc_pack* init) {
    init->files.push_back({"commend.gma", commend_demo_gma()});
    init->files.push_back({"commend.tpl", commend_demo_tpl()});
}
