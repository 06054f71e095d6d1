#include "motion/ape_demo.h"

#include "motion/motion_writer.h"
#include "scene/ending_actor.h"

namespace {

constexpr u32 SX = 0, RX = 3, RY = 4, RZ = 5, TY = 7;
constexpr u16 HERMITE = 0, LINEAR = 1;

skl_joint joint(const char* name, u16 parent, f32 x, f32 y, f32 z, u16 flags = 0) {
    skl_joint j;
    j.name = name;
    j.parent = parent;
    j.flags = flags;
    j.offset = {x, y, z};
    return j;
}

// The ape stands with its front toward -z, so its left side is -x. The
// numbering is the one the game's code addresses joints by: 1 the spine
// (glows and embers), 3 the head (balloons, close-ups, dizzy stars), 8 and 12
// the left and right hands (gun, hand sparks, held props), 18 and 23 the
// ankles and 19 and 24 the toes (floor glows, foot trails). 14 is never
// reached here: that number answers the face pose's root.
std::vector<skl_joint> body_tree() {
    constexpr u16 none = 0xffff;
    return {joint("hips", none, 0, 0.3f, 0),     joint("spine", 0, 0, 0.15f, 0),
            joint("neck", 1, 0, 0.1f, 0),        joint("head", 2, 0, 0.1f, 0),
            joint("chest", 1, 0, 0.1f, 0),       joint("arm_l", 4, -0.12f, 0, 0),
            joint("elbow_l", 5, -0.1f, 0, 0),    joint("wrist_l", 6, -0.08f, 0, 0),
            joint("hand_l", 7, -0.02f, 0, 0),    joint("arm_r", 4, 0.12f, 0, 0),
            joint("elbow_r", 9, 0.1f, 0, 0),     joint("wrist_r", 10, 0.08f, 0, 0),
            joint("hand_r", 11, 0.02f, 0, 0),    joint("pelvis", 0, 0, -0.05f, 0),
            joint("face_mount", 3, 0, 0.05f, -0.08f),
            joint("leg_l", 13, -0.06f, 0, 0),    joint("knee_l", 15, 0, -0.1f, 0),
            joint("shin_l", 16, 0, -0.05f, 0),   joint("ankle_l", 17, 0, -0.05f, 0),
            joint("toe_l", 18, 0, -0.03f, -0.06f),
            joint("leg_r", 13, 0.06f, 0, 0),     joint("knee_r", 20, 0, -0.1f, 0),
            joint("shin_r", 21, 0, -0.05f, 0),   joint("ankle_r", 22, 0, -0.05f, 0),
            joint("toe_r", 23, 0, -0.03f, -0.06f)};
}

// A wrist and five fingers of three joints: the hand mirror table's 16.
std::vector<skl_joint> hand_tree() {
    std::vector<skl_joint> j = {joint("wrist", 0xffff, 0, 0, 0)};
    const char* fingers[] = {"thumb", "index", "middle", "ring", "little"};
    for (u32 f = 0; f < 5; ++f) {
        u16 base = u16(j.size());
        f32 side = 0.02f * (2.0f - f32(f));
        j.push_back(joint((std::string(fingers[f]) + "1").c_str(), 0, -0.05f, 0, side));
        j.push_back(joint((std::string(fingers[f]) + "2").c_str(), base, -0.025f, 0, 0));
        j.push_back(joint((std::string(fingers[f]) + "3").c_str(), u16(base + 1), -0.02f, 0, 0));
    }
    return j;
}

std::vector<skl_joint> face_tree() {
    return {joint("face", 0xffff, 0, 0, 0), joint("jaw", 0, 0, -0.05f, -0.05f),
            joint("brow_l", 0, -0.03f, 0.04f, -0.06f), joint("brow_r", 0, 0.03f, 0.04f, -0.06f)};
}

std::vector<skl_joint> tail_tree() {
    return {joint("tail0", 0xffff, 0, 0, 0.1f), joint("tail1", 0, 0, 0, 0.1f),
            joint("tail2", 1, 0, 0, 0.1f), joint("tail3", 2, 0, 0, 0.1f)};
}

std::vector<mta_key> swing(u16 length, f32 amplitude) {
    return {{HERMITE, 0, 0, 0, 0},
            {HERMITE, u16(length / 2), amplitude, 0, 0},
            {HERMITE, length, 0, 0, 0}};
}

mta_clip body_clip(const char* name, u16 length, f32 legs, f32 arms, f32 bob) {
    mta_clip c{name, length, std::vector<mta_joint>(APE_DEMO_BODY_JOINTS)};
    // Turns about x and z are signed for an ape whose front is -z: a
    // negative turn about x leans the spine forward.
    c.joints[1].curves[RX] = swing(length, -legs / 4);
    c.joints[5].curves[RZ] = swing(length, -arms);
    c.joints[9].curves[RZ] = swing(length, arms);
    c.joints[15].curves[RX] = swing(length, -legs);
    c.joints[20].curves[RX] = swing(length, legs);
    c.joints[0].curves[TY] = {
        {LINEAR, 0, 0.3f}, {LINEAR, u16(length / 2), 0.3f + bob}, {LINEAR, length, 0.3f}};
    return c;
}

// Seated on the ground: the legs stretched out in front and the body leaning
// back at ease, its head low enough for the ending's close shots aimed at
// the seat, the arms swinging by `arms` degrees. The model's origin lies
// SEAT_DROP below the ground the ape sits on (the ending places a seated
// actor that much lower than a standing one, in the model's units at the
// size it draws its cast), so the hips are raised by it; the seat is the
// underside of the legs, SEAT_REST below the hips.
constexpr f32 SEAT_DROP = ENDING_GROUND_BELOW / ENDING_CHARACTER_SCALE, SEAT_REST = 0.05f + 0.035f;
mta_clip sit_clip(const char* name, u16 length, f32 arms) {
    mta_clip c{name, length, std::vector<mta_joint>(APE_DEMO_BODY_JOINTS)};
    const f32 hips = SEAT_DROP + SEAT_REST + 0.005f;
    c.joints[0].curves[TY] = {
        {LINEAR, 0, hips}, {LINEAR, u16(length / 2), hips + 0.005f}, {LINEAR, length, hips}};
    c.joints[1].curves[RX] = {
        {HERMITE, 0, 30}, {HERMITE, u16(length / 2), 33}, {HERMITE, length, 30}};
    c.joints[15].curves[RX] = {{LINEAR, 0, 90}};
    c.joints[20].curves[RX] = {{LINEAR, 0, 90}};
    c.joints[5].curves[RZ] = swing(length, -arms);
    c.joints[9].curves[RZ] = swing(length, arms);
    return c;
}

std::vector<mta_clip> body_clips() {
    return {body_clip("stand", 60, 2, 4, 0.005f),  body_clip("walk", 30, 30, 20, 0.01f),
            body_clip("run", 20, 50, 40, 0.02f),   body_clip("fall", 40, 10, 80, 0),
            body_clip("cheer", 30, 5, 120, 0.04f), body_clip("slump", 60, 0, 10, -0.03f),
            body_clip("teeter", 24, 20, 90, 0),    body_clip("spin", 30, 0, 60, 0),
            sit_clip("sit", 90, 6),                sit_clip("sit_cheer", 30, 120),
            // The line-up's: the winner's short wait, whose eight loops the
            // camera's pass counts, and its long praise, arms high.
            body_clip("bob", 5, 1, 2, 0.003f),     body_clip("praise", 210, 6, 150, 0.03f)};
}

// Expression n sits at frame 10 n: the jaw opens and the brows rise.
std::vector<mta_clip> face_clips() {
    mta_clip c{"face", 100, std::vector<mta_joint>(4)};
    for (u16 n = 0; n < 10; ++n) {
        f32 v = f32(n % 5);
        c.joints[1].curves[RX].push_back({LINEAR, u16(10 * n), -4 * v});
        c.joints[2].curves[TY].push_back({LINEAR, u16(10 * n), 0.002f * v});
        c.joints[3].curves[TY].push_back({LINEAR, u16(10 * n), 0.002f * v});
    }
    return {c};
}

// Two-pose clips mixed between frames 0 and 100: fingers from curl to open.
mta_clip hand_clip(const std::string& name, f32 from, f32 to) {
    mta_clip c{name, 100, std::vector<mta_joint>(16)};
    for (u32 j = 1; j < 16; ++j)
        c.joints[j].curves[RZ] = {{LINEAR, 0, -from}, {LINEAR, 100, -to}};
    return c;
}

std::vector<mta_clip> tail_clips() {
    mta_clip c{"MAD_TAIL_Default", 100, std::vector<mta_joint>(4)};
    for (u32 j = 0; j < 4; ++j) {
        c.joints[j].curves[RY] = {{LINEAR, 0, -15}, {LINEAR, 100, 15}};
        c.joints[j].curves[SX] = {{LINEAR, 0, 1}};
    }
    return {c};
}

mal_node node(const char* clip, std::string status, const std::string& hand, bool tail,
              f32 threshold = 0, u8 blend = 8, const char* face = "base") {
    mal_node n;
    n.clip = clip;
    n.status = std::move(status);
    n.blend_frames = blend;
    n.end = 999; // the clip's own length
    n.speed_threshold = threshold;
    n.channels = {{{0, 0, 0, "base"}, {0, 20, 10000, face}},
                  {{0, 0, 0, hand}},
                  {{0, 0, 0, hand}},
                  {{0, 0, 0, tail ? "MAD_TAIL_Default" : "ear"}},
                  {{0, 0, 0, "ear"}}};
    return n;
}

// A motion of nodes playing the clips given, one node each.
mal_motion chain(const char* name, const std::vector<const char*>& clips, const std::string& hand,
                 bool tail, u16 flags = 0, const char* face = "base") {
    mal_motion m{name, {}};
    for (size_t i = 0; i < clips.size(); ++i) {
        mal_node n = node(clips[i], std::string(name) + std::to_string(i), hand, tail, 0, 8, face);
        n.flags = flags;
        m.nodes.push_back(n);
    }
    return m;
}

// The common motions the reactions ask for: 0 ready, 1 the idle chain (7
// nodes), 2 rolling graded by ball speed (12 nodes), 3 landing by strength,
// 4 teetering at an edge (four sides, three speeds), 5 falling fast, 6 turn,
// 7 the goal grades (pairs of a cheer and its follow-up), 8 losing, 9
// falling far.
mal_file common_list(u32 kind, const std::string& code) {
    bool tail = kind == 4 || kind == 12;
    std::string hand = code + "_TE_R";
    mal_file f;
    f.kind = u8(kind);
    f.channel_count = 5;
    mal_motion roll{"roll", {}};
    for (u32 i = 0; i < 12; ++i) {
        const char* clip = i < 4 ? "stand" : i < 8 ? "walk" : "run";
        roll.nodes.push_back(node(clip, "roll" + std::to_string(i), hand, tail, 4.0f * f32(i)));
    }
    mal_motion edge{"edge", {}};
    for (u32 i = 0; i < 12; ++i)
        edge.nodes.push_back(
            node("teeter", "edge" + std::to_string(i), hand, tail, 10.0f * f32(i % 3)));
    f.motions = {
        chain("ready", {"stand"}, hand, tail),
        chain("idle", {"stand", "stand", "cheer", "stand", "spin", "stand", "slump"}, hand, tail),
        roll,
        chain("land", {"fall", "fall", "fall"}, hand, tail),
        edge,
        chain("fall", {"fall"}, hand, tail),
        chain("turn", {"walk"}, hand, tail),
        chain("goal",
              {"cheer", "spin", "cheer", "spin", "cheer", "spin", "cheer", "spin", "cheer", "spin"},
              hand, tail, 0, "smile"),
        chain("lose", {"slump", "slump"}, hand, tail, 0x10, "sob"),
        chain("drop", {"fall"}, hand, tail)};
    return f;
}

// The "main" set: 0 the special goal (cheer, then its follow-up), 1 losing
// on time, 2 the continue (three nodes); 3-17 the ending's: 3 the launch,
// 4 the spin it waits on, 5 a stand, 6 the talk, 7 the look about it waits
// on, 8 the cheer at the prop, 9 the stop after the walk, 10 a stand, 11 the
// talk of the line-up, 12 standing by, 13 the walk, 14 the closing pose, 15
// a stand, 16 and 17 the last turns. In the closing pose the first and the
// third character sit on the ground and the second stands among them; they
// stay seated for their last turn.
mal_file main_list(u32 kind, const std::string& code) {
    bool tail = kind == 4 || kind == 12;
    bool seated = kind == 0 || kind == 2;
    std::string hand = code + "_TE_R";
    mal_file f;
    f.kind = u8(kind);
    f.channel_count = 5;
    f.motions = {chain("goal_special", {"cheer", "spin"}, hand, tail, 0, "smile"),
                 chain("time_over", {"slump"}, hand, tail, 0x10, "sob"),
                 chain("continue", {"stand", "cheer", "walk"}, hand, tail),
                 chain("end_launch", {"spin"}, hand, tail),
                 chain("end_spin", {"spin"}, hand, tail),
                 chain("end_stand", {"stand"}, hand, tail),
                 chain("end_talk", {"stand", "cheer"}, hand, tail, 0, "smile"),
                 chain("end_look", {"walk", "stand"}, hand, tail),
                 chain("end_cheer", {"cheer"}, hand, tail, 0, "smile"),
                 chain("end_stop", {"stand"}, hand, tail),
                 chain("end_rest", {"stand"}, hand, tail),
                 chain("end_talk_c", {"cheer", "stand"}, hand, tail, 0, "smile"),
                 chain("end_by", {"stand"}, hand, tail),
                 chain("end_walk", {"walk"}, hand, tail),
                 chain("end_pose", {seated ? "sit" : "cheer"}, hand, tail, 0, "smile"),
                 chain("end_wait", {"stand"}, hand, tail),
                 chain("end_turn",
                       seated ? std::vector<const char*>{"sit", "sit_cheer"}
                              : std::vector<const char*>{"spin", "cheer"},
                       hand, tail, 0, "smile"),
                 chain("end_last", {"spin"}, hand, tail)};
    return f;
}

// The cut scenes of the story's second world ("scene2"): one motion whose
// nodes each play a clip of their own, so a scene's cue, which names a clip,
// finds its node. The cheer is node 5: the node whose frames 20 to 40 throw
// sparks from a hand in the scenes that ask for them.
mal_file scene2_list(u32 kind, const std::string& code) {
    bool tail = kind == 4 || kind == 12;
    std::string hand = code + "_TE_R";
    mal_file f;
    f.kind = u8(kind);
    f.channel_count = 5;
    mal_motion scene = chain("scene", {"stand", "walk", "spin", "slump", "run"}, hand, tail);
    scene.nodes.push_back(node("cheer", "scene5", hand, tail, 0, 8, "smile"));
    for (const char* clip : {"teeter", "fall"})
        scene.nodes.push_back(node(clip, "scene" + std::to_string(scene.nodes.size()), hand, tail));
    f.motions = {scene};
    return f;
}

} // namespace

std::vector<u8> ape_demo_commend_list(u32 kind) {
    const std::string code = ape_kind_table[kind % APE_DEMO_KINDS].code;
    bool tail = kind == 4 || kind == 12;
    mal_file f;
    f.kind = u8(kind);
    f.channel_count = 5;
    f.motions = {chain(
        "lineup", {"bob", "praise", "stand", "cheer", "spin", "stand", "cheer", "slump", "stand"},
        code + "_TE_R", tail)};
    return mal_build(f);
}

std::vector<std::pair<std::string, std::vector<u8>>> ape_demo_motion_files() {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<u8> body = skl_build(body_tree());
    std::vector<motion_table_entry_bytes> trees;
    for (u32 k = 0; k < APE_DEMO_KINDS; ++k)
        trees.push_back({ape_kind_table[k].name, body});
    files.emplace_back("skel.ska", motion_table_build(trees));

    std::vector<u8> face = skl_build(face_tree()), hand = skl_build(hand_tree());
    std::vector<u8> face_mta = mta_build(face_clips()), main_mta = mta_build(body_clips());
    for (u32 k = 0; k < APE_DEMO_KINDS; ++k) {
        std::string name = ape_kind_table[k].name, code = ape_kind_table[k].code;
        files.emplace_back(name + "_face.skl", face);
        files.emplace_back(name + "_handr.skl", hand);
        files.emplace_back(name + "_handl.skl", hand);
        files.emplace_back(name + "_face.mta", face_mta);
        files.emplace_back(name + "_hand.mta", mta_build({hand_clip(code + "_TE_R", 70, 20),
                                                          hand_clip(code + "_TE_OPEN_R", 0, -10)}));
        files.emplace_back(name + "_main.mta", main_mta);
        files.emplace_back(name + "_common.mal", mal_build(common_list(k, code)));
        files.emplace_back(name + "_main.mal", mal_build(main_list(k, code)));
        files.emplace_back(name + "_scene2.mal", mal_build(scene2_list(k, code)));
        files.emplace_back(name + "_commend.mal", ape_demo_commend_list(k));
    }
    files.emplace_back("madh_tail.skl", skl_build(tail_tree()));
    files.emplace_back("madh_tail.mta", mta_build(tail_clips()));
    files.emplace_back("madnkd_tail.mta", mta_build(tail_clips()));
    return files;
}
