// The part rows of the demo disc's apes, our own data: which models of a
// kind's model set an ape is drawn from, what each hangs on and what it is
// skinned to. The apes face -z, their left side -x. Every kind shares one
// body plan (the body joint tree of the demo disc: 0 hips, 1 spine, 3 head,
// 8 left hand, 12 right hand, 18 and 23 the ankles); the two tail kinds add a tail; the low levels
// show the face and hands as single models that the draw swaps by
// expression and grip.
#include "ball/ape_parts.h"

namespace {

constexpr s8 body_joints[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                               13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, -1};
constexpr s8 face_joints[] = {0, 1, 2, 3, -1};
constexpr s8 hand_joints[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1};
constexpr s8 tail_joints[] = {0, 1, 2, 3, -1};

constexpr ape_part_entry part(u8 kind, u16 joint, const char* name, const s8* skin, f32 x, f32 y,
                              f32 z, u16 flags = 0) {
    return ape_part_entry{kind, 0, flags, joint, 0, name, skin, {0, 0, 0}, {x, y, z}};
}

#define APE_HEAD_PARTS                                                                             \
    part(APE_PART_HAIR, 3, "HAIR", nullptr, 0, 0.17f, 0),                                          \
        part(APE_PART_EYE, 3, "EYE", nullptr, 0, 0.1f, -0.1f),                                     \
        part(APE_PART_EAR_L, 3, "EARL", nullptr, -0.11f, 0.1f, 0),                                 \
        part(APE_PART_EAR_R, 3, "EARR", nullptr, 0.11f, 0.1f, 0)

constexpr ape_part_entry high[] = {
    part(APE_PART_BODY, 0, "BODY", body_joints, 0, 0, 0),
    part(APE_PART_FACE, 3, "FACE", face_joints, 0, 0.05f, -0.08f),
    APE_HEAD_PARTS,
    part(APE_PART_HAND_L, 8, "HANDL", hand_joints, 0, 0, 0),
    part(APE_PART_HAND_R, 12, "HANDR", hand_joints, 0, 0, 0),
};
constexpr ape_part_entry high_tail[] = {
    part(APE_PART_BODY, 0, "BODY", body_joints, 0, 0, 0),
    part(APE_PART_FACE, 3, "FACE", face_joints, 0, 0.05f, -0.08f),
    APE_HEAD_PARTS,
    part(APE_PART_HAND_L, 8, "HANDL", hand_joints, 0, 0, 0),
    part(APE_PART_HAND_R, 12, "HANDR", hand_joints, 0, 0, 0),
    part(APE_PART_TAIL, 0, "TAIL", tail_joints, 0, 0.25f, 0.1f),
};
constexpr ape_part_entry low[] = {
    part(APE_PART_BODY, 0, "BODY", body_joints, 0, 0, 0),
    part(APE_PART_FACE, 3, "FACE", nullptr, 0, 0.05f, -0.08f),
    APE_HEAD_PARTS,
    part(APE_PART_HAND_L, 8, "HANDL_GHA", nullptr, -0.03f, 0, 0),
    part(APE_PART_HAND_R, 12, "HANDR_GHA", nullptr, 0.03f, 0, 0),
};
constexpr ape_part_entry low_tail[] = {
    part(APE_PART_BODY, 0, "BODY", body_joints, 0, 0, 0),
    part(APE_PART_FACE, 3, "FACE", nullptr, 0, 0.05f, -0.08f),
    APE_HEAD_PARTS,
    part(APE_PART_HAND_L, 8, "HANDL_GHA", nullptr, -0.03f, 0, 0),
    part(APE_PART_HAND_R, 12, "HANDR_GHA", nullptr, 0.03f, 0, 0),
    part(APE_PART_TAIL, 0, "TAIL", tail_joints, 0, 0.25f, 0.1f),
};

#undef APE_HEAD_PARTS

template <size_t N> constexpr ape_part_row row(const ape_part_entry (&e)[N]) {
    return ape_part_row{e, u32(N)};
}

constexpr ape_part_row plain[APE_LODS] = {row(high), row(high), row(low), row(low)};
constexpr ape_part_row tailed[APE_LODS] = {row(high_tail), row(high_tail), row(low_tail),
                                           row(low_tail)};

} // namespace

const ape_part_row ape_part_rows[APE_KINDS][APE_LODS] = {
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {tailed[0], tailed[1], tailed[2], tailed[3]}, {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {tailed[0], tailed[1], tailed[2], tailed[3]}, {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]},     {plain[0], plain[1], plain[2], plain[3]},
    {plain[0], plain[1], plain[2], plain[3]}};
