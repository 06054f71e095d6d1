// The demo disc's ape model sets, our own: every part the ape part rows name,
// built from boxes. The ape's front is -z (where its facing points it) and
// its left side -x. Skinned parts (body, face, tail) are effective models
// whose boxes each follow one joint of their pose; the hands of the near sets
// are multi-matrix models, whose boxes' vertices are posed by their joint's
// matrix as they are drawn; the rest are plain models hung on a body joint.
#include "gma/gma_writer.h"
#include "motion/ape_demo.h"
#include "tpl/tpl_writer.h"

#include <array>

namespace {

using v3 = std::array<f32, 3>;
using rgb = std::array<u8, 3>;

// The body joint tree's rest positions (see ape_demo.cpp).
constexpr v3 body_rest[APE_DEMO_BODY_JOINTS] = {
    {0, 0.3f, 0},          {0, 0.45f, 0},         {0, 0.55f, 0},          {0, 0.65f, 0},
    {0, 0.55f, 0},         {-0.12f, 0.55f, 0},    {-0.22f, 0.55f, 0},     {-0.3f, 0.55f, 0},
    {-0.32f, 0.55f, 0},    {0.12f, 0.55f, 0},     {0.22f, 0.55f, 0},      {0.3f, 0.55f, 0},
    {0.32f, 0.55f, 0},     {0, 0.25f, 0},         {0, 0.7f, -0.08f},      {-0.06f, 0.25f, 0},
    {-0.06f, 0.15f, 0},    {-0.06f, 0.1f, 0},     {-0.06f, 0.05f, 0},     {-0.06f, 0.02f, -0.06f},
    {0.06f, 0.25f, 0},     {0.06f, 0.15f, 0},     {0.06f, 0.1f, 0},       {0.06f, 0.05f, 0},
    {0.06f, 0.02f, -0.06f}};

struct box {
    u32 joint;
    v3 rest;   // the joint's rest position in the model
    v3 centre; // in the joint's frame
    v3 half;
};

v3 add(const v3& a, const v3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
v3 mul(const v3& a, f32 s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

// Six faces of four vertices, each wound to be seen from outside.
struct face_axes {
    v3 n, u, v;
};
constexpr face_axes faces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};

template <class F> void box_faces(const box& b, F emit) {
    for (const face_axes& f : faces) {
        v3 c = b.centre;
        for (u32 k = 0; k < 3; ++k)
            c[k] += f.n[k] * b.half[k];
        v3 u = {f.u[0] * b.half[0], f.u[1] * b.half[1], f.u[2] * b.half[2]};
        v3 v = {f.v[0] * b.half[0], f.v[1] * b.half[1], f.v[2] * b.half[2]};
        std::array<v3, 4> corners = {add(add(c, mul(u, -1)), v),
                                     add(add(c, mul(u, -1)), mul(v, -1)), add(add(c, u), v),
                                     add(add(c, u), mul(v, -1))};
        emit(f.n, corners);
    }
}

// A skinned model: each box one mesh colour group, following its joint.
gma_model skinned(const std::string& name, u32 joints,
                  const std::vector<std::pair<box, rgb>>& boxes) {
    gma_model m{.name = name, .flags = 0x18, .centre = {0, 0.4f, 0}, .radius = 1.0f};
    m.box = {-1, -1, -1, 0, 1, 1, 1, 0};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.matrices.assign(joints, identity);
    for (const auto& entry : boxes) {
        // Named, not a structured binding: the lambda below captures it.
        const auto& b = entry.first;
        const auto& colour = entry.second;
        gma_mesh mesh{
            .flags = 0, .colour = colour, .ambient = colour, .layer_count = 0, .attr_mask = 0x600};
        box_faces(b, [&](const v3& n, const std::array<v3, 4>& corners) {
            std::vector<u32> strip;
            for (const v3& p : corners) {
                strip.push_back(u32(m.effective.vertices.size()));
                m.effective.vertices.push_back({.position = add(p, b.rest), .normal = n});
                m.effective.influences.push_back(
                    {{.position = p, .normal = n, .matrix = b.joint, .weight = 1.0f}});
            }
            mesh.strips0.push_back(strip);
        });
        m.layer1.push_back(mesh);
    }
    // No joint names another: the skeleton comes from the motion files.
    m.effective.skin_data.assign(2 * size_t(joints), 0xff);
    return m;
}

// A multi-matrix model: each box one mesh in its colour, whose vertices sit
// in its joint's frame and pick matrix slot 1, which the mesh gives the
// joint's matrix. The first mesh carries its lists a second time in an
// extension block, which the drawing steps over.
gma_model multi_matrix(const std::string& name, u32 joints,
                       const std::vector<std::pair<box, rgb>>& boxes) {
    constexpr u32 mask = 0x2601; // matrix index, position, normal, texture coordinate 0
    gma_model m{.name = name, .flags = 0x04, .centre = {0, 0.4f, 0}, .radius = 1.0f};
    m.box = {-1, -1, -1, 0, 1, 1, 1, 0};
    const std::array<f32, 16> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.matrices.assign(joints, identity);
    m.matrix_ids[0] = 0;
    for (const auto& entry : boxes) {
        const box& b = entry.first;
        const rgb& colour = entry.second;
        std::vector<std::vector<gma_vertex>> strips;
        box_faces(b, [&](const v3& n, const std::array<v3, 4>& corners) {
            std::vector<gma_vertex> s;
            for (const v3& p : corners)
                s.push_back({.position = p, .normal = n, .matrix_slot = 1});
            strips.push_back(s);
        });
        gma_mesh mesh{.flags = 0,
                      .colour = colour,
                      .ambient = colour,
                      .layer_count = 0,
                      .attr_mask = mask,
                      .list0 = gma_display_list(mask, strips)};
        mesh.matrix_ids[0] = u8(b.joint);
        if (m.layer1.empty()) mesh.ext0 = mesh.list0;
        m.layer1.push_back(mesh);
    }
    return m;
}

// A plain model of boxes in one colour.
gma_model rigid(const std::string& name, const std::vector<box>& boxes, rgb colour) {
    gma_model m{.name = name, .flags = 0, .centre = {0, 0, 0}, .radius = 0.3f};
    m.box = {-0.3f, -0.3f, -0.3f, 0, 0.3f, 0.3f, 0.3f, 0};
    std::vector<std::vector<gma_vertex>> strips;
    for (const box& b : boxes) {
        box_faces(b, [&](const v3& n, const std::array<v3, 4>& corners) {
            std::vector<gma_vertex> s;
            for (const v3& p : corners)
                s.push_back({.position = p, .normal = n});
            strips.push_back(s);
        });
    }
    m.layer1 = {gma_mesh{.flags = 0,
                         .colour = colour,
                         .ambient = colour,
                         .layer_count = 0,
                         .attr_mask = 0x600,
                         .list0 = gma_display_list(0x600, strips)}};
    return m;
}

// Turns box mesh n of a skinned model into one drawn with the model's texture
// descriptor 0, each face the whole picture, white so that the picture alone
// gives its colour.
void texture_box(gma_model& m, size_t n) {
    gma_mesh& mesh = m.layer1[n];
    mesh.colour = {255, 255, 255};
    mesh.ambient = {255, 255, 255};
    mesh.layer_count = 1;
    mesh.texture_index = 0;
    mesh.attr_mask = 0x2600;
    // box_faces gives each face its corners as (-u, +v), (-u, -v), (+u, +v), (+u, -v).
    constexpr std::array<std::array<f32, 2>, 4> corner_uv = {{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
    for (const std::vector<u32>& strip : mesh.strips0)
        for (size_t k = 0; k < strip.size(); ++k)
            m.effective.vertices[strip[k]].uv[0] = corner_uv[k % 4];
}

box at(u32 joint, v3 centre, v3 half) {
    return {joint, joint < APE_DEMO_BODY_JOINTS ? body_rest[joint] : v3{0, 0, 0}, centre, half};
}
box local(u32 joint, v3 centre, v3 half) {
    return {joint, {0, 0, 0}, centre, half};
}

constexpr rgb kind_colours[APE_KINDS] = {
    {150, 90, 40},   {230, 150, 170}, {240, 200, 90},  {90, 70, 60},    {120, 120, 140},
    {200, 80, 60},   {80, 140, 200},  {220, 120, 160}, {140, 140, 110}, {170, 130, 170},
    {110, 160, 110}, {90, 170, 90},   {150, 150, 150}, {180, 180, 200}, {70, 110, 200},
    {130, 100, 80},  {210, 110, 70}};
constexpr rgb skin_colour = {240, 210, 170};

// A kind's own body picture is clear: the frame's alpha test drops every
// pixel of the shirt box drawn with it, so that the body shows as it always
// does; a replacement picture is opaque and dresses the chest.
tpl_image body_picture() {
    tpl_image image{.format = 30, .width = APE_DEMO_BODY_PICTURE_SIDE,
                    .height = APE_DEMO_BODY_PICTURE_SIDE};
    image.palette = {0x00000000u};
    image.levels = {std::vector<u32>(size_t{APE_DEMO_BODY_PICTURE_SIDE} *
                                         APE_DEMO_BODY_PICTURE_SIDE,
                                     0)};
    return image;
}

// A shirt of the replacement file: two colours in bands across the chest,
// of stripes `band` texels wide, with a light collar along the top rows.
tpl_image shirt_picture(rgb a, rgb b, u32 band, bool vertical) {
    const u32 side = APE_DEMO_BODY_PICTURE_SIDE;
    tpl_image image{.format = 30, .width = u16(side), .height = u16(side)};
    auto colour = [](rgb c) { return 0x80000000u | u32(c[2]) << 16 | u32(c[1]) << 8 | c[0]; };
    image.palette = {colour(a), colour(b), colour({245, 245, 235})};
    std::vector<u32> texels(size_t{side} * side);
    for (u32 y = 0; y < side; ++y)
        for (u32 x = 0; x < side; ++x)
            texels[y * side + x] = y < side / 8 ? 2 : ((vertical ? x : y) / band) & 1;
    image.levels = {texels};
    return image;
}
constexpr rgb eye_colour = {30, 30, 40};

} // namespace

std::vector<u8> ape_demo_model_set(u32 kind, u32 lod) {
    const rgb fur = kind_colours[kind % APE_KINDS];
    std::vector<gma_model> models;
    const box chest = at(1, {0, 0.08f, 0}, {0.1f, 0.09f, 0.07f});
    std::vector<std::pair<box, rgb>> body_boxes = {
        {at(0, {0, 0.04f, 0}, {0.1f, 0.07f, 0.07f}), fur},
        {chest, fur},
        {at(3, {0, 0.09f, 0}, {0.11f, 0.1f, 0.1f}), fur},
        {at(5, {-0.05f, 0, 0}, {0.05f, 0.03f, 0.03f}), fur},
        {at(6, {-0.05f, 0, 0}, {0.05f, 0.025f, 0.025f}), fur},
        {at(9, {0.05f, 0, 0}, {0.05f, 0.03f, 0.03f}), fur},
        {at(10, {0.05f, 0, 0}, {0.05f, 0.025f, 0.025f}), fur},
        {at(15, {0, -0.1f, 0}, {0.035f, 0.1f, 0.035f}), fur},
        {at(18, {0, -0.02f, -0.03f}, {0.04f, 0.02f, 0.06f}), skin_colour},
        {at(20, {0, -0.1f, 0}, {0.035f, 0.1f, 0.035f}), fur},
        {at(23, {0, -0.02f, -0.03f}, {0.04f, 0.02f, 0.06f}), skin_colour}};
    const bool shirt = ape_demo_body_textured(kind, lod);
    // The shirt: a box a little larger than the chest, around it.
    if (shirt) body_boxes.push_back({{chest.joint, chest.rest, chest.centre,
                                      add(chest.half, {0.006f, 0.006f, 0.006f})},
                                     fur});
    models.push_back(skinned("BODY", APE_DEMO_BODY_JOINTS, body_boxes));
    if (shirt) {
        gma_model& body = models.back();
        texture_box(body, body.layer1.size() - 1);
        body.textures = {gma_texture{.tpl_index = 0, .texture_number = APE_DEMO_BODY_TEXTURE}};
    }
    const box muzzle = local(0, {0, 0, -0.02f}, {0.07f, 0.04f, 0.03f});
    const box jaw = local(1, {0, 0, -0.01f}, {0.05f, 0.015f, 0.03f});
    if (lod < 2) {
        models.push_back(skinned("FACE", 4, {{muzzle, skin_colour}, {jaw, {200, 90, 90}}}));
        for (const char* hand : {"HANDL", "HANDR"}) {
            models.push_back(
                multi_matrix(hand, 16,
                             {{local(0, {-0.03f, 0, 0}, {0.03f, 0.02f, 0.03f}), skin_colour},
                              {local(7, {-0.01f, 0, 0}, {0.02f, 0.01f, 0.01f}), skin_colour}}));
        }
    } else {
        // One face per expression, the mouth coloured by it.
        const std::pair<const char*, rgb> expressions[] = {{"FACE", {200, 90, 90}},
                                                           {"FACE_SMILE", {250, 60, 60}},
                                                           {"FACE_SOB", {80, 80, 200}},
                                                           {"FACE_DISSUT", {120, 160, 80}},
                                                           {"FACE_PISTOFF", {160, 40, 40}}};
        for (const auto& [name, mouth] : expressions) {
            gma_model face = rigid(name, {muzzle}, skin_colour);
            gma_model m =
                rigid(name, {local(0, {0, -0.04f, -0.04f}, {0.04f, 0.012f, 0.012f})}, mouth);
            face.layer1.push_back(m.layer1[0]);
            models.push_back(face);
        }
        for (const char* fist : {"HANDL_GHA", "HANDR_GHA"})
            models.push_back(
                rigid(fist, {local(0, {0, 0, 0}, {0.035f, 0.035f, 0.035f})}, skin_colour));
        for (const char* open : {"HANDL_PHA", "HANDR_PHA"})
            models.push_back(
                rigid(open, {local(0, {0, 0, 0}, {0.05f, 0.01f, 0.04f})}, skin_colour));
    }
    models.push_back(rigid("HAIR", {local(0, {0, 0, 0}, {0.06f, 0.02f, 0.06f})}, {40, 30, 20}));
    // Eyes: open, then closing over EYE00 to EYE06, and the smiling arcs.
    auto eyes = [&](const std::string& name, f32 open) {
        f32 h = 0.02f * open + 0.002f;
        return rigid(name,
                     {local(0, {0.04f, 0, 0}, {0.015f, h, 0.01f}),
                      local(0, {-0.04f, 0, 0}, {0.015f, h, 0.01f})},
                     eye_colour);
    };
    models.push_back(eyes("EYE", 1.0f));
    for (u32 i = 0; i <= 6; ++i)
        models.push_back(eyes("EYE0" + std::to_string(i), 1.0f - f32(i + 1) / 7.0f));
    models.push_back(eyes("EYE_SMILE", 0.1f));
    for (u32 i = 0; i <= 3; ++i)
        models.push_back(eyes("EYE_SMILE0" + std::to_string(i), 0.4f - 0.1f * f32(i)));
    models.push_back(rigid("EARL", {local(0, {-0.03f, 0, 0}, {0.03f, 0.04f, 0.01f})}, fur));
    models.push_back(rigid("EARR", {local(0, {0.03f, 0, 0}, {0.03f, 0.04f, 0.01f})}, fur));
    if (ape_kind_has_tail(s32(kind))) {
        std::vector<std::pair<box, rgb>> tail;
        for (u32 j = 0; j < 4; ++j)
            tail.push_back({local(j, {0, 0, 0.05f}, {0.015f, 0.015f, 0.05f}), fur});
        models.push_back(skinned("TAIL", 4, tail));
    }
    return gma_build(models);
}

bool ape_demo_body_textured(u32 kind, u32 lod) {
    return kind == 0 && lod >= 2;
}

std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_texture_files() {
    const std::string name = ape_kind_table[0].name;
    // Team shirts: red and white hoops, blue with white pinstripes, green
    // and yellow halves.
    const std::vector<tpl_image> shirts = {
        shirt_picture({200, 30, 40}, {240, 240, 240}, 8, false),
        shirt_picture({30, 60, 190}, {235, 235, 250}, 4, true),
        shirt_picture({30, 150, 60}, {240, 210, 40}, APE_DEMO_BODY_PICTURE_SIDE / 2, true)};
    return {{name + "_sl.tpl", tpl_build({body_picture()})}, {name + "_rep.tpl", tpl_build(shirts)}};
}

std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_model_files() {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    for (u32 k = 0; k < APE_DEMO_KINDS; ++k) {
        std::string name = ape_kind_table[k].name;
        files.emplace_back(name + "_sh.gma", ape_demo_model_set(k, 0));
        files.emplace_back(name + "_sm.gma", ape_demo_model_set(k, 1));
        files.emplace_back(name + "_sl.gma", ape_demo_model_set(k, 2));
    }
    return files;
}
