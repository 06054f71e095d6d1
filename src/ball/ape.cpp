// The ape registry and the APE event: creating an ape of a kind, level of
// detail and motion set with its poses, channels and models, registering it
// in the first free of 64 slots, and freeing it with the kind's assets once
// nothing holds them.
#include "ball/ape.h"

#include "world/loaded_stage.h"
#include "ball/ape_parts.h"
#include "ball/commend.h"
#include "ball/motion_table.h"
#include "core/debug/debug_mode.h"
#include "core/disc/GCDVDEmu.h"
#include "core/memory/alloc.h"
#include "core/mode/mode.h"
#include "core/os/os.h"
#include "world/ball_record.h"

#include <cstdio>
#include <cstring>

// Builds apes from a skeleton, separate face, hand and tail poses, and models shared by kind and
// level of detail. ape_create works in a fixed order: skeleton, poses, channels, models, then a
// slot, because each step uses what the ones before it left in the ape or in ape_cache. ape_refs
// counts the holders of each kind, level and skin; ape_create raises a count and ape_free lowers
// it before offering the assets for release. Each unpaused frame ape_main moves the apes of balls
// in use to their balls and runs their control code.
ape* ape_slots[APE_SLOTS];
f32 ape_slot_alpha[APE_SLOTS];
s32 ape_serial_counter;
// At 1, ape_free leaves the ape's own memory allocated and goes on to ape_assets_drop even when
// the count is already 0.
s32 ape_free_mode;
// While set, ape_create makes an ape with poses and channels but binds no part row, models or
// textures to it.
u8 ape_cutscene_flag;
s32 ape_ball_flag;

const char* const ape_face_names_a[APE_FACE_NAMES_A] = {
    "base", "smile", "sob", "dissut", "pistoff", "talk", "smiletalk", "sobtalk", "pistofftalk"};
const char* const ape_face_names_b[APE_FACE_NAMES_B] = {
    "base", "closeeye", "smile", "pistoff", "sob", "surprise", "talk", "smiletalk", "pistofftalk",
    "sobtalk"};

bool ape_kind_uses_face_b(s32 kind) {
    switch (kind) {
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

namespace {

const char* const face_table_c[] = {"base", "off", "slow", "middle", "fast", "veryfast"};

struct face_names {
    const char* const* names;
    u16 count;
};

u16 face_resolve(void* user, const char* name) {
    const auto* t = static_cast<const face_names*>(user);
    for (u16 i = 0; i < t->count; ++i)
        if (std::strcmp(t->names[i], name) == 0) return i;
    // An unknown name falls back to 0, which is "base" in all three face tables.
    return 0;
}

u16 clip_index(const motion_table* t, const char* name) {
    s32 i = t ? motion_find_by_name(t, name) : -1;
    // A missing table and a missing name give the same answer, APE_CLIP_NONE.
    return i < 0 ? APE_CLIP_NONE : u16(i);
}

// Besides resolving the name, each call refreshes the ape's default and open hand clips, so
// hand_r_clips must be set first. The result is one-based with 0 for not found, while
// default_hand_clip is zero-based: a clip at index 3 is returned as 4 but kept there as 3.
u16 hand_resolve(void* user, const char* name) {
    ape* a = static_cast<ape*>(user);
    const char* code = ape_kind_table[a->kind].code;
    char want[32];
    std::snprintf(want, sizeof want, "%s_TE_R", code);
    u16 def = clip_index(a->hand_r_clips, want);
    // A hand table without the kind's fist plays its first clip.
    a->default_hand_clip = def == APE_CLIP_NONE ? 0 : def;
    std::snprintf(want, sizeof want, "%s_TE_OPEN_R", code);
    a->open_hand_clip = u16(clip_index(a->hand_r_clips, want) + 1);
    u16 i = clip_index(a->hand_r_clips, name);
    return i == APE_CLIP_NONE ? 0 : u16(i + 1);
}

u16 tail_resolve(void* user, const char* name) {
    ape* a = static_cast<ape*>(user);
    a->default_tail_clip = clip_index(a->tail_clips, "MAD_TAIL_Default");
    // Unlike the hand, a missing default tail is only reported and stays APE_CLIP_NONE.
    if (a->default_tail_clip == APE_CLIP_NONE) OSReport("not fount default tail: TAIL_Default\n");
    u16 i = clip_index(a->tail_clips, name);
    return i == APE_CLIP_NONE ? 0 : u16(i + 1);
}

u16 one_resolve(void*, const char*) {
    return 1;
}

pose* part_pose(pose* p, const void* tree, int line) {
    u32 joints = static_cast<const joint_tree_header*>(tree)->joint_count;
    // An existing pose is set up again in its own block, which was sized for the tree it was made
    // with, so a new tree must not need more joints than that.
    if (!p)
        p = static_cast<pose*>(
            heap_alloc_or_panic(HEAP_CURRENT, pose_block_size(joints), "new_ape.cpp", line));
    pose_create(p, pose_block_joints(p), tree);
    return p;
}

// This is not the reverse of ape_kind_uses_face_b: kinds 5 and 16 use the second face table and
// still have their ears on channels.
bool ears_on_channels(s32 kind) {
    return kind != 4 && kind != 10 && kind != 11 && kind != 12 && kind != 15;
}

bool ball_in_use(const ball& b) {
    return b.status != BALL_FREE;
}

} // namespace

void ape_poses_setup(ape* a, s32 kind) {
    a->joint_trees = ape_joint_trees;
    a->face_tree = ape_face_trees[kind];
    a->face = part_pose(a->face, a->face_tree, 1008);
    a->hand_r_tree = ape_hand_r_trees[kind];
    a->hand_r = part_pose(a->hand_r, a->hand_r_tree, 1013);
    a->hand_l_tree = ape_hand_l_trees[kind];
    a->hand_l = part_pose(a->hand_l, a->hand_l_tree, 1018);
    pose_set_mirror(a->hand_l, hand_mirror_table, HAND_MIRROR_COUNT);
    // Both hands play clips from one shared table, so the left pose is flagged to mirror them.
    a->hand_l->flags |= POSE_MIRRORED;
    // For a kind without a tail, the pointer stays null from the clearing in ape_create, and
    // ape_channels_setup tests for that.
    if (ape_kind_has_tail(kind)) {
        a->tail_tree = ape_tail_tree;
        a->tail = part_pose(a->tail, a->tail_tree, 1026);
    }
}

void ape_channels_setup(ape* a, s32 kind, s32 set) {
    // The lists load before the clip tables are taken from ape_cache. Those tables in turn must be
    // in the ape before the channels are resolved, since the resolvers look names up in them.
    ape_motion_lists_load(a, kind, set);
    const ape_kind_cache& c = ape_cache[kind];
    a->face_clips = c.face_clips;
    pose_set_table(a->face, a->face_clips);
    pose_set_motion(a->face, nullptr, 0);
    a->hand_r_clips = a->hand_l_clips = c.hand_clips;
    pose_set_table(a->hand_r, a->hand_r_clips);
    pose_set_motion(a->hand_r, nullptr, 0);
    pose_set_table(a->hand_l, a->hand_l_clips);
    pose_set_motion(a->hand_l, nullptr, 0);
    pose_set_mirror(a->hand_l, hand_mirror_table, HAND_MIRROR_COUNT);
    a->hand_l->flags |= POSE_MIRRORED;
    if (ape_kind_has_tail(kind) && a->tail) {
        a->tail_clips = ape_tail_clips;
        pose_set_table(a->tail, a->tail_clips);
        pose_set_motion(a->tail, nullptr, 0);
        skel_channel_resolve(a->skel, APE_CH_TAIL, tail_resolve, a);
    }
    static const face_names a_names{ape_face_names_a, APE_FACE_NAMES_A},
        b_names{ape_face_names_b, APE_FACE_NAMES_B}, c_names{face_table_c, 6};
    // Kind 13 is tested first and has its own table; the other kinds choose between the two public
    // ones.
    const face_names* f = kind == 13 ? &c_names : ape_kind_uses_face_b(kind) ? &b_names : &a_names;
    // The cast only fits the callback's void pointer; face_resolve reads the table as const again.
    skel_channel_resolve(a->skel, APE_CH_FACE, face_resolve, const_cast<face_names*>(f));
    skel_channel_resolve(a->skel, APE_CH_HAND_L, hand_resolve, a);
    skel_channel_resolve(a->skel, APE_CH_HAND_R, hand_resolve, a);
    if (ears_on_channels(kind)) {
        skel_channel_resolve(a->skel, APE_CH_EAR_L, one_resolve, nullptr);
        skel_channel_resolve(a->skel, APE_CH_EAR_R, one_resolve, nullptr);
    }
}

void ape_init() {
    ape_ball_flag = 1;
    ape_free_mode = 0;
    // Only free balls lose their pointer; a ball in use keeps the ape it has.
    for (ball& b : ball_pool)
        if (!ball_in_use(b)) b.ape_ptr = nullptr;
    ape_permanent_load();
    for (f32& alpha : ape_slot_alpha)
        alpha = 1.0f;
}

void ape_main() {
    if (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) return;
    for (ball& b : ball_pool) {
        if (!ball_in_use(b) || !b.ape_ptr) continue;
        ape* a = b.ape_ptr;
        // The position is copied before the control code runs, so that code sees where the ball is
        // in this frame.
        a->position = b.position;
        if (a->callback) {
            a->callback(a, 0);
        } else {
            ape_control_default(a, 0);
        }
    }
}

void ape_dest(s32) {
    for (ball& b : ball_pool) {
        if (!ball_in_use(b) || !b.ape_ptr) continue;
        ape_free(b.ape_ptr);
        // Clearing the pointer keeps ape_main and a later ape_dest from touching the freed ape.
        b.ape_ptr = nullptr;
    }
}

ape* ape_create(s32 kind, s32 lod, s32 set, s32) {
    if (kind < 0 || kind >= APE_KINDS) {
        OSPanic("new_ape.cpp", 3990, "ERROR: ape kind %d out of range\n", kind);
    }
    // A bad level is clamped to the nearest end, so -3 becomes 0, and a bad motion set becomes 1;
    // only a bad kind panics.
    if (lod < 0 || lod >= APE_LODS) lod = lod < 0 ? 0 : APE_LODS - 1;
    if (set < 0 || set >= APE_MOTION_SETS) set = 1;
    s32 previous = OSGetCurrentHeap();
    // The allocations below use HEAP_CURRENT, so the ape heap must stay current until the caller's
    // heap is put back. The directory change likewise lasts until the matching ".." near the end.
    OSSetCurrentHeap(ape_heap());
    DVDEmuChangeDir("ape");
    ape_skel_load(kind, set);
    auto* a =
        static_cast<ape*>(heap_alloc_or_panic(HEAP_CURRENT, sizeof(ape), "new_ape.cpp", 1854));
    // The clearing is needed before ape_poses_setup, because part_pose allocates only when the
    // pose pointer is null.
    std::memset(static_cast<void*>(a), 0, sizeof(ape));
    a->kind = kind;
    if (!ape_cutscene_flag) a->parts = &ape_part_rows[kind][lod];
    ape_poses_setup(a, kind);
    ape_channels_setup(a, kind, set);
    if (!ape_cutscene_flag) ape_model_load(kind, lod, 1);
    // This is the reference ape_free gives up; it finds the same count through the ape's kind, lod
    // and skin, so those fields must not change without moving the reference.
    ++ape_refs[kind][lod][APE_ACQUIRE_SKIN];
    OSSetCurrentHeap(previous);

    a->request_blend = -1.0f;
    a->current_set = u16(set);
    a->request_set = u16(set);
    a->skin = u8(APE_ACQUIRE_SKIN);
    a->current_motion = -1;
    a->current_node = -1;
    a->hand_r_clip = a->hand_l_clip = a->face_target = APE_CLIP_NONE;
    a->game_state = 1;
    a->scale = 1.0f;
    a->facing = {0, 0, 0, 1};
    a->lod = lod;
    a->look_dir = {0, 0, -1, 0};
    a->request_frame = -1.0f;
    std::memset(a->cache, 0xff, sizeof a->cache);
    if (!ape_cutscene_flag) {
        a->models = ape_cache[kind].models[lod];
        a->textures = ape_cache[kind].textures[lod];
        a->parts = &ape_part_rows[kind][lod];
        ape_parts_bind(a);
    }

    s32 slot = 0;
    // The lowest empty slot wins, so a freed slot is used again, whereas serial goes up with each
    // ape and tells apart two that held the same slot.
    while (slot < APE_SLOTS && ape_slots[slot])
        ++slot;
    if (slot == APE_SLOTS) OSPanic("new_ape.cpp", 4026, "ERROR: ape registration over");
    ape_slots[slot] = a;
    a->slot = slot;
    a->serial = ape_serial_counter++;
    DVDEmuChangeDir("..");
    return a;
}

ape* ape_create_simple(s32 kind, s32 lod, s32 set) {
    return ape_create(kind, lod, set);
}

s32 ape_game_motion_set() {
    s32 set = 1;
    switch (mode.game_kind) {
    case GAME_KIND_RACE:
        set = 12;
        break;
    case GAME_KIND_TARGET:
        set = 14;
        break;
    case GAME_KIND_BILLIARDS:
        set = 17;
        break;
    case GAME_KIND_BOWLING:
        set = 16;
        break;
    case GAME_KIND_GOLF:
        set = 15;
        break;
    case GAME_KIND_SHOT:
        set = 23;
        break;
    case GAME_KIND_BOAT:
        set = 18;
        break;
    case GAME_KIND_SOCCER:
        set = 21;
        break;
    case GAME_KIND_DOGFIGHT:
        set = 19;
        break;
    case GAME_KIND_BASEBALL:
        set = 22;
        break;
    case GAME_KIND_TENNIS:
        set = 20;
        break;
    default:
        break;
    }
    // Later tests override earlier ones: billiards gives 17, but while commend_active() holds the
    // answer is 26, whatever the game or background type.
    if (bg_type == 30) set = 17;
    if (commend_active()) set = 26;
    return set;
}

ape* ape_create_for_game(s32 kind, s32 lod, s32 extra) {
    return ape_create(kind, lod, ape_game_motion_set(), extra);
}

ape* ape_create_for_game_1(s32 kind, s32 lod) {
    return ape_create_for_game(kind, lod, 1);
}

void ape_free(ape* a) {
    if (!a) return;
    // The slot is emptied only if it still holds this ape, so another ape registered there is left
    // alone.
    if (a->slot >= 0 && a->slot < APE_SLOTS && ape_slots[a->slot] == a)
        ape_slots[a->slot] = nullptr;
    s32 kind = a->kind, lod = a->lod, skin = a->skin;
    s32 previous = OSGetCurrentHeap();
    // OSFreeToCurrentHeap returns memory to the current heap, so it has to be the one ape_create
    // allocated from.
    OSSetCurrentHeap(ape_heap());
    s32& count = ape_refs[kind][lod][skin];
    // With no reference left to give up, the parts and the ape are freed but the shared assets are
    // not dropped again.
    if (ape_free_mode != 1 && count <= 0) {
        a->parts = nullptr;
        ape_parts_free(a);
        OSFreeToCurrentHeap(a);
        OSSetCurrentHeap(previous);
        return;
    }
    // The count goes down before ape_assets_drop is called and never falls below 0.
    if (count > 0) --count;
    a->parts = nullptr;
    ape_parts_free(a);
    ape_assets_drop(kind, lod, skin);
    if (ape_free_mode != 1) OSFreeToCurrentHeap(a);
    OSSetCurrentHeap(previous);
}

void ape_free_all() {
    // ape_free empties each slot as it goes. The balls' ape_ptr fields are not changed here;
    // ape_dest does that for balls in use.
    for (ape*& a : ape_slots)
        if (a) ape_free(a);
}

ape* ape_slot_get(s32 n) {
    return n >= 0 && n < APE_SLOTS ? ape_slots[n] : nullptr;
}
