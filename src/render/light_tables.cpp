// The light tables: the group attributes, the per-background and per-stage
// parameters, and the default lights of some stages and backgrounds.
#include "render/light.h"

// Rows are indexed by group id, so their order must follow the enum. Flag 1 is rebuild, 2 is
// re-send ambient, and 3 is both. Each row has the rebuild bit, so a load builds its objects even
// when the key repeats. BG_0 to BG_f share key 0 with DEFAULT but get their slots from the
// background lists, so they depend on flag 3 to replace the lights and ambient of a group loaded
// just before.
const light_group_attr light_group_table[LIGHT_GROUP_COUNT] = {
    {"DEFAULT", 0, 3},  {"SINGLE", 1, 3},  {"SINGLE_UNIT", 1, 1}, {"DEF_MINIMAP", 0, 1},
    {"DEF_GMAT", 0, 1}, {"DEF_MIR", 0, 1}, {"BG", 6, 3},          {"BG_GMAT", 6, 1},
    {"SEL", 8, 3},      {"SHOOT", 1, 1},   {"SHOOT2", 1, 1},      {"BG_0", 0, 3},
    {"BG_1", 0, 3},     {"BG_2", 0, 3},    {"BG_3", 0, 3},        {"BG_4", 0, 3},
    {"BG_5", 0, 3},     {"BG_6", 0, 3},    {"BG_7", 0, 3},        {"BG_8", 0, 3},
    {"BG_9", 0, 3},     {"BG_a", 0, 3},    {"BG_b", 0, 3},        {"BG_c", 0, 3},
    {"BG_d", 0, 3},     {"BG_e", 0, 3},    {"BG_f", 0, 3},
};

namespace {

// Also carries positions and directions in the default lights below, with r, g, b standing for x,
// y, z.
struct rgb {
    f32 r, g, b;
};
constexpr rgb common_ambient{0.6f, 0.6f, 0.6f};
constexpr rgb common_main{1.0f, 1.0f, 1.0f};
constexpr u16 common_ax = 8192, common_ay = 24576;

// Builds one parameter row; arguments left out take the common values. They are positional, so a
// row that needs only group lists must still spell out the colours and angles before them, as
// background 12 does.
constexpr light_params row(rgb ambient = common_ambient, rgb main = common_main, u16 ax = common_ax,
                           u16 ay = common_ay, const light_pair* const* lists = nullptr) {
    light_params p{};
    p.ambient[0] = ambient.r;
    p.ambient[1] = ambient.g;
    p.ambient[2] = ambient.b;
    // Element 0 stays zero; light_update reads only the three after it.
    p.model_colour[1] = p.model_colour[2] = p.model_colour[3] = 1.0f;
    p.main_colour[0] = main.r;
    p.main_colour[1] = main.g;
    p.main_colour[2] = main.b;
    // Angles are unsigned here so that values such as 43520 fit. light_stage_setup casts them to
    // s16, where 43520 becomes -22016 with the same 16 bits.
    p.main_angle_x = ax;
    p.main_angle_y = ay;
    p.group_lists = lists;
    return p;
}

constexpr light_pair p(light_kind k, s8 id) {
    return {k, id};
}
// The list reader stops at a kind of -1; the id beside it is not read.
constexpr light_pair end{-1, 0};

// The names give the background and the group: this is group 12 of background 12. The default
// tables define pillar, wall and counter lights for stage 180 only; where a light is absent, its
// entry resolves to -1 and is skipped.
constexpr light_pair bg12_g12[] = {p(LIGHT_BG_PILLAR, 1), p(LIGHT_BG_PILLAR, 2),
                                   p(LIGHT_BG_PILLAR, 3), p(LIGHT_BG_PILLAR, 4), end};
// Eight lights fill a group completely, so the reader stops on its own limit before it reaches the
// end pair.
constexpr light_pair bg12_g13[] = {p(LIGHT_BG_WALL, 1), p(LIGHT_BG_WALL, 2), p(LIGHT_BG_WALL, 3),
                                   p(LIGHT_BG_WALL, 4), p(LIGHT_BG_WALL, 5), p(LIGHT_BG_WALL, 6),
                                   p(LIGHT_BG_WALL, 7), p(LIGHT_BG_WALL, 8), end};
// Walls 2 to 4 are in group 13 as well. Sharing is fine because each group builds its own light
// objects from the slots.
constexpr light_pair bg12_g14[] = {p(LIGHT_BG_WALL, 2), p(LIGHT_BG_WALL, 3), p(LIGHT_BG_WALL, 4),
                                   end};
constexpr light_pair bg12_g15[] = {p(LIGHT_BG_COUNTER, 1), p(LIGHT_BG_COUNTER, 2), end};
constexpr light_pair bg12_g16[] = {p(LIGHT_BG_COUNTER, 1), p(LIGHT_BG_COUNTER, 2),
                                   p(LIGHT_BG_PILLAR, 1), p(LIGHT_BG_PILLAR, 3), end};
// Kinds may be mixed in one list. The order fixes which hardware light each one gets, and the
// first entry is the one light_direction looks at.
constexpr light_pair bg12_g17[] = {p(LIGHT_BG_PILLAR, 1), p(LIGHT_BG_WALL, 8), end};
constexpr light_pair bg12_g18[] = {p(LIGHT_BG_PILLAR, 3), end};
constexpr light_pair bg12_g19[] = {p(LIGHT_BG_PILLAR, 4), p(LIGHT_BG_WALL, 1), p(LIGHT_BG_WALL, 2),
                                   p(LIGHT_BG_WALL, 3), end};
// Position decides the group: entry 0 is group 12 and entry 7 is group 19. The null ends the
// reading, so groups 20 to 26 stay empty, and a null placed earlier would cut off all the lists
// after it.
constexpr const light_pair* bg12_lists[] = {bg12_g12, bg12_g13, bg12_g14, bg12_g15, bg12_g16,
                                            bg12_g17, bg12_g18, bg12_g19, nullptr};

constexpr rgb warm{1.0f, 0.9f, 0.8f};
constexpr rgb orange{1.0f, 0.7f, 0.0f};
constexpr rgb blue_main{0.48f, 0.6f, 1.0f};
constexpr rgb grey8{0.8f, 0.8f, 0.8f};

} // namespace

// Indexed directly by background type, so rows must not be reordered. Row 0 also serves stage 0
// and any background type outside the table. A row left off the end would be all zeros, and its
// black main colour would mean no main light.
const light_params light_bg_params[LIGHT_BG_TYPES] = {
    /* 0 */ row({0.8f, 0.8f, 0.8f}),
    /* 1 */ row(),
    /* 2 */ row(),
    /* 3 */ row({0.28f, 0.48f, 0.63f}, {0.6f, 0.85f, 1.0f}),
    /* 4 */ row({0.4f, 0.4f, 0.7f}),
    /* 5 */ row({0.4f, 0.4f, 0.7f}),
    /* 6 */ row({0.5f, 0.45f, 0.6f}, common_main, 29184, 17664),
    /* 7 */ row({0.45f, 0.4f, 0.25f}, common_main, 24576, 24576),
    /* 8 */ row({0.55f, 0.6f, 0.85f}),
    /* 9 */ row({0.3f, 0.3f, 0.45f}),
    /* 10 */ row({0.6f, 0.7f, 0.8f}, grey8, 53760, 21888),
    /* 11 */ row(),
    /* 12 */ row({0.4f, 0.4f, 0.55f}, warm, common_ax, common_ay, bg12_lists),
    /* 13 */ row(),
    /* 14 */ row(common_ambient, common_main, 4096, 24576),
    /* 15 */ row(),
    /* 16 */ row(),
    /* 17 */ row({0.25f, 0.25f, 0.35f}, {0.55f, 0.4f, 0.4f}, 12288, 21760),
    /* 18 */ row({0.3f, 0.4f, 0.6f}, blue_main, 8576, 29952),
    /* 19 */ row(),
    /* 20 */ row({0.5f, 0.5f, 0.5f}, warm, 8576, 9216),
    /* 21 */ row({0.4f, 0.4f, 0.4f}, grey8, 20096, 28416),
    /* 22 */ row({0.4f, 0.4f, 0.45f}, {0.6f, 0.55f, 0.7f}, 28672, 21760),
    /* 23 */ row({0.3f, 0.6f, 0.55f}, {0.75f, 1.0f, 0.9f}),
    /* 24 */ row({0.55f, 0.5f, 0.7f}, orange, 2304, 28928),
    /* 25 */ row(common_ambient, common_main, 8192, 43520),
    /* 26 */ row(),
    /* 27 */ row({0.4f, 0.4f, 0.4f}, {0.88f, 0.88f, 0.84f}, 9856, 43648),
    /* 28 */ row(common_ambient, common_main, 4096, 24576),
    /* 29 */ row(),
    /* 30 */ row(common_ambient, common_main, 27008, 6400),
    /* 31 */ row({0.56f, 0.54f, 0.6f}, {1.0f, 1.0f, 0.96f}, 10240, 30720),
    /* 32 */ row({0.25f, 0.3f, 0.4f}, {0.55f, 0.7f, 0.8f}, 22016, 31872),
    /* 33 */ row(common_ambient, common_main, 5120, 26368),
    /* 34 */ row(common_ambient, common_main, 20096, 28416),
    /* 35 */ row(),
    /* 36 */ row(common_ambient, common_main, 8192, 43520),
    /* 37 */ row({0.5f, 0.5f, 0.5f}, warm, 8576, 9216),
    /* 38 */ row({0.55f, 0.5f, 0.7f}, orange, 2304, 28928),
    /* 39 */ row({0.3f, 0.4f, 0.6f}, blue_main, 8576, 29952),
    /* 40 */ row(),
    /* 41 */ row(common_ambient, common_main, 4096, 24576),
    /* 42 */ row(),
    /* 43 */ row(),
};

// A row here replaces the background's row as a whole, so it must be complete. Stage 200 keeps the
// common colours and changes only the two angles.
const light_stage_param_row light_stage_params[] = {
    {200, row(common_ambient, common_main, 7680, 28800)},
};
// The table has no end mark, so this count must be raised with each row added or the new row is
// not searched.
const s32 light_stage_param_count = 1;

namespace {

// Groups the closing numbers of a light so that rows can share a named set.
struct last5 {
    f32 ref_distance, intensity, atten0, atten1, spot_angle;
};

// Builds a slot for the default tables. The direction may be left out for infinite lights and most
// spots, since light_prepare derives it from the angles; pillar spots have to give it here. Point
// lights have their angles stored, but light_prepare does not read them.
constexpr light_slot def(u8 stage, light_kind kind, s16 id, light_type type, u8 spot_func,
                         rgb colour, rgb pos, s16 ax, s16 ay, last5 l, rgb dir = {0, 0, 0}) {
    light_slot s{};
    s.used = 1;
    s.kind = kind;
    s.id = id;
    s.type = type;
    s.spot_func = spot_func;
    s.stage_id = stage;
    s.colour[0] = colour.r;
    s.colour[1] = colour.g;
    s.colour[2] = colour.b;
    s.pos[0] = pos.r;
    s.pos[1] = pos.g;
    s.pos[2] = pos.b;
    s.angle_x = ax;
    s.angle_y = ay;
    s.dir[0] = dir.r;
    s.dir[1] = dir.g;
    s.dir[2] = dir.b;
    s.ref_distance = l.ref_distance;
    s.intensity = l.intensity;
    s.atten[0] = l.atten0;
    s.atten[1] = l.atten1;
    s.spot_angle = l.spot_angle;
    return s;
}

constexpr rgb pillar_orange{1.0f, 0.5f, 0.0f};
constexpr rgb spot_warm{1.0f, 0.8f, 0.6f};
constexpr rgb counter{1.0f, 0.7f, 0.3f};
constexpr rgb green{0.8f, 1.0f, 0.8f};
// Shared by the eight wall lights, so an edit here changes all of them together.
constexpr last5 wall{30.000078f, 0.5f, 0.5f, 0.0f, 0.0f};
constexpr last5 auto180{0.1f, 0.1f, 0.4f, 0.1f, 40.000076f};

} // namespace

// light_reset adds each row whose stage matches, in this order, and a repeated (kind, id) within a
// stage would replace the earlier light. Stage 180 has 3 auto, 4 pillar, 8 wall and 2 counter
// lights; with the main light that makes 18 of the 32 slots. Auto lights join the default and
// background groups by kind, while the pillar, wall and counter lights are reached through the
// lists of background 12.
const light_slot light_stage_defaults[] = {
    def(150, LIGHT_AUTO, 1, LIGHT_POINT, 0, {1, 1, 1}, {14.500019f, 2.5f, -21.000044f}, 0, 0,
        {2, 1, 0, 0, 0}),
    def(134, LIGHT_AUTO, 1, LIGHT_POINT_POW, 0, green, {0.09996f, 3.22824f, 0.19996f}, 0, 0,
        {10, 1, 0, 0, 0}),
    def(92, LIGHT_AUTO, 1, LIGHT_POINT_POW, 0, green, {0.09996f, 3.22824f, 0.19996f}, 0, 0,
        {10, 1, 0, 0, 0}),
    def(180, LIGHT_AUTO, 1, LIGHT_SPOT, 4, spot_warm, {0, 23.000051f, 0}, -16768, 24576, auto180),
    def(180, LIGHT_AUTO, 2, LIGHT_SPOT, 4, spot_warm, {15.000021f, 23.000051f, 0}, -16768, 24576,
        auto180),
    def(180, LIGHT_AUTO, 3, LIGHT_SPOT, 4, spot_warm, {-15.000021f, 23.000051f, 0}, -16768, 24576,
        auto180),
    def(180, LIGHT_BG_PILLAR, 1, LIGHT_POINT, 1, pillar_orange,
        {-42.699883f, 31.400082f, -24.599998f}, -8576, 9344,
        {5.700185f, 12.300009f, 1.959999f, 1.709999f, 20}),
    def(180, LIGHT_BG_PILLAR, 2, LIGHT_SPOT, 1, spot_warm, {-35, 37.5f, 25}, 0, 0,
        {50, 1.5f, -0.02f, 0, 20}, {-0.40147f, -1.0f, 0.29441f}),
    def(180, LIGHT_BG_PILLAR, 3, LIGHT_POINT, 0, pillar_orange, {50.599762f, 37.5f, -25}, -25600,
        28160, {20.10023f, 12.900013f, 0.09f, 0, 15.599983f}),
    def(180, LIGHT_BG_PILLAR, 4, LIGHT_SPOT, 0, {1, 0.8f, 0}, {35.00004f, 37.5f, 25.00006f}, -7680,
        -30080, {30.000267f, 1.5f, 0.6f, 0.01f, 25.00002f}, {2290.4126f, -4386.1626f, 8689.971f}),
    def(180, LIGHT_BG_WALL, 1, LIGHT_POINT, 3, pillar_orange, {80, 10, 71.5f}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 2, LIGHT_POINT, 3, pillar_orange, {40, 10, 71.5f}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 3, LIGHT_POINT, 3, pillar_orange, {0, 10, 71.5f}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 4, LIGHT_POINT, 3, pillar_orange, {-40, 10, 71.5f}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 5, LIGHT_POINT, 3, pillar_orange, {-80, 10, 71.5f}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 6, LIGHT_POINT, 3, pillar_orange, {-97.5f, 10, 40}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 7, LIGHT_POINT, 3, pillar_orange, {-97.5f, 0, 40}, 0, 0, wall),
    def(180, LIGHT_BG_WALL, 8, LIGHT_POINT, 3, pillar_orange, {-97.5f, 10, -40}, 0, 0, wall),
    def(180, LIGHT_BG_COUNTER, 1, LIGHT_SPOT, 1, counter, {28.25f, 35, -64}, -19328, 0,
        {15.000019f, 1, 0, 0, 25}),
    def(180, LIGHT_BG_COUNTER, 2, LIGHT_SPOT, 1, counter, {-26.75f, 35, -64}, -19328, 0,
        {15.000019f, 1, 0, 0, 25}),
    [] {
        // The used field is the first byte of the slot, which is what light_reset tests for 255.
        // Real rows hold 1 there.
        light_slot end{};
        end.used = 255;
        return end;
    }(),
};

// Rows are matched by background type, so the stage argument of 0 is not compared. The background
// group does not accept stage lights, so the LIGHT_BG rows are what give it an infinite light.
// Background 27 instead adds a second stage light; its id of 1 keeps it from replacing the main
// light, which has id 0.
const light_bgtype_default light_bgtype_defaults[] = {
    {17, def(0, LIGHT_BG, 1, LIGHT_INFINITE, 0, {0.55f, 0.4f, 0.4f}, {0, 0, 0}, -14336, 21760,
             {0, 1, 0, 0, 0})},
    {23, def(0, LIGHT_BG, 0, LIGHT_INFINITE, 0, {0.75f, 1, 0.9f}, {0, 0, 0}, -20608, 0,
             {0, 1, 0, 0, 0})},
    {26,
     def(0, LIGHT_BG, 0, LIGHT_INFINITE, 0, {1, 0.1f, 1}, {0, 0, 0}, 8192, 24576, {0, 1, 0, 0, 0})},
    {27, def(0, LIGHT_STAGE, 1, LIGHT_INFINITE, 3, {0.06f, 0.06f, 0.08f}, {0, 0, 0}, 2560, 0,
             {0, 1, 0, 0, 0})},
    {34, def(0, LIGHT_BG, 1, LIGHT_INFINITE, 3, {0.8f, 0.8f, 0.8f}, {0, 0, 0}, 20096, 28416,
             {2, 1, 0, 0, 45})},
    {-1, {}},
};
