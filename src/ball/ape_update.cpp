// The per-tick update of an ape: applies its motion request under the blend
// rules, evaluates the body, drives face, hands, tail and ears from the
// motion list's channels, and runs the blink, ear-twitch and smiling-eye
// timers.
#include "ball/ape.h"

#include "ball/motion_table.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"

#include <cmath>
#include <cstring>

// Advances one ape by a tick through ape_update. A pending motion request goes to the skeleton
// first, then the body is posed with its clock held, and the channels read from that pose drive
// face, tail, hands and ears. Blink, twitch and eye timers follow, and the body clock moves last,
// so the parts match the frame just posed. Levels 0 and 1 pose the part models; levels 2 and 3
// just record targets and mixes for face and hands. This eye cycle is one state shared by the apes
// of kind 13.
ape_eye_cycle_state ape_eye_cycle = {0, 0, nullptr, -1, 0};

namespace {

bool chance(f32 p) {
    return f32(game_rand()) / 2147483648.0f < p;
}

bool blending(const pose* p) {
    return p->blend_elapsed < p->blend_length;
}

bool same_blend(const channel_blend& a, const channel_blend& b) {
    return a.current_target == b.current_target && a.next_target == b.next_target &&
           std::memcmp(&a.mix, &b.mix, sizeof a.mix) == 0;
}

// Starts clip index on a part pose; an index its table does not hold is
// refused, and the pose keeps its clip.
void part_clip(pose* p, u32 clip) {
    if (p->table && clip < motion_table_count(p->table)) pose_set_motion(p, nullptr, clip);
}

// Target 0 means the default clip and target n means clip n - 1, so 3 starts clip 2.
u32 clip_of_target(u16 target, u16 default_clip) {
    return target == 0 ? default_clip : u32(target - 1);
}

void hand_step(ape* a, pose* p, u32 channel, channel_blend& cache, u16& clip, u16& flags,
               f32& mix) {
    channel_blend b;
    skel_channel_blend(a->skel, channel, &b);
    // An unchanged channel leaves the hand as it was posed, except under KEY_PLAY_TARGET, where
    // the clip runs on its own clock and needs pose_update on each call.
    if (b.next_target == cache.next_target && b.next_flags == cache.next_flags &&
        std::memcmp(&b.mix, &cache.mix, sizeof b.mix) == 0 && !(flags & KEY_PLAY_TARGET)) {
        return;
    }
    // The target is recorded even if part_clip refuses it, so a bad index is not tried again on
    // the next tick.
    if (b.next_target != clip) {
        part_clip(p, clip_of_target(b.next_target, a->default_hand_clip));
        clip = b.next_target;
        flags = b.next_flags;
        p->rate = a->body->rate;
    }
    if (flags & KEY_PLAY_TARGET) {
        pose_update(p);
    } else {
        pose_update_between(p, 0.0f, 100.0f, b.mix);
    }
    cache = b;
    clip = b.next_target;
    flags = b.next_flags;
    mix = b.mix;
}

bool ears_on_channels(s32 kind) {
    return kind != 4 && kind != 10 && kind != 11 && kind != 12 && kind != 15;
}

// With the limit on, the angle moves by at most 3 per call: from 10 toward 50 gives 13, toward 12
// gives 12. ears turns the limit on while the body blends, so a new motion does not make the ears
// jump.
void ear_step(f32& angle, f32 target, bool limit) {
    if (!limit) {
        angle = target;
    } else if (target > angle + 3.0f) {
        angle += 3.0f;
    } else if (target < angle - 3.0f) {
        angle -= 3.0f;
    } else {
        angle = target;
    }
}

void ears(ape* a) {
    channel_blend l, r;
    skel_channel_blend(a->skel, APE_CH_EAR_L, &l);
    skel_channel_blend(a->skel, APE_CH_EAR_R, &r);
    bool limit = blending(a->body);
    ear_step(a->ear_l_angle, l.mix * 100.0f, limit);
    ear_step(a->ear_r_angle, r.mix * 100.0f, limit);
}

void twitch_chance(ape* a) {
    channel_blend r;
    skel_channel_blend(a->skel, APE_CH_EAR_R, &r);
    if (r.next_target == 0 && a->twitch_timer == 0 && chance(1.0f / (3.0f * tick_rate_f))) {
        a->twitch_timer = 14;
    }
}

void blink_chance(ape* a) {
    // ape_update calls this twice, so at 60 ticks a second a resting eye gets up to two draws of 1
    // in 120 per tick.
    if (a->blink == 0 && chance(1.0f / (2.0f * tick_rate_f))) a->blink = 14;
}

// The eye lists of the kind-13 eye cycle by face target.
const u8 cycle_base[] = {0};
const u8 cycle_off[] = {1};
u8 cycle_slow[30], cycle_middle[20], cycle_fast[10], cycle_veryfast[6];

void fill_cycle(u8* list, u32 half) {
    for (u32 i = 0; i < 2 * half; ++i)
        list[i] = i < half ? 0 : 1;
}

bool special_loop(ape* a) {
    s32 set = a->current_set;
    if (set != 32 && set != 35) return false;
    skeleton* s = a->skel;
    if (a->request_node < 0) return false;
    const motion_node* n = motion_node_at(s, APE_EXTRA_BASE, u32(a->request_node));
    // clip_name is an offset into extra_names, so it is checked against the size before it becomes
    // a pointer for strcmp.
    if (!n || !s->extra_names || n->clip_name >= s->extra_names_size) return false;
    const char* clip = s->extra_names + n->clip_name;
    if (set == 32)
        return !std::strcmp(clip, "MAD_MB_TENOUE") || !std::strcmp(clip, "MAD_MB_TENOUE_NAGEKI");
    return !std::strcmp(clip, "KOB_OP_ROCKET_02");
}

} // namespace

// Restarts the cycle for a new face target. Targets of 6 and up get a null list and length 0,
// which ape_update tests before its modulo.
void ape_eye_cycle_select(u16 target) {
    static bool filled = false;
    if (!filled) {
        fill_cycle(cycle_slow, 15);
        fill_cycle(cycle_middle, 10);
        fill_cycle(cycle_fast, 5);
        fill_cycle(cycle_veryfast, 3);
        filled = true;
    }
    struct entry {
        const u8* list;
        s32 length;
    };
    const entry lists[] = {{cycle_base, 1},    {cycle_off, 1},   {cycle_slow, 30},
                           {cycle_middle, 20}, {cycle_fast, 10}, {cycle_veryfast, 6}};
    ape_eye_cycle.target = target;
    ape_eye_cycle.counter = 0;
    if (target < 6) {
        ape_eye_cycle.list = lists[target].list;
        ape_eye_cycle.length = lists[target].length;
    } else {
        ape_eye_cycle.list = nullptr;
        ape_eye_cycle.length = 0;
    }
}

void ape_update(ape* a) {
    if (!a || !a->skel || !a->skel->body || !a->body || (a->flags & APE_FLAG_FROZEN)) return;
    skeleton* s = a->skel;
    pose* body = a->body;

    // 1. The end of the body clip.
    const pose_track& t0 = body->track[0];
    // Flags the end one step ahead, with a small term to absorb rounding: at length 60 and speed
    // 1, frame 59 sets it. A request taken below clears it again.
    if (t0.frame + t0.speed + 1.0f / 8388608.0f >= t0.length) a->flags |= APE_FLAG_CLIP_END;

    // 2. The request.
    bool held = blending(body) && a->request_blend < 0.0f && !(a->flags & APE_FLAG_CUT_IN);
    if (!held && (a->request_motion != a->current_motion || a->request_node != a->current_node) &&
        a->request_motion >= 0 && a->request_node >= 0) {
        a->hand_r_clip = a->hand_l_clip = a->face_target = a->tail_clip = APE_CLIP_NONE;
        a->hand_r_flags = a->hand_l_flags = a->tail_flags = 0;
        a->flags &= ~APE_FLAG_CUT_IN;
        skel_motion_request(s, u32(a->request_motion), u32(a->request_node));
        // The first motion has no earlier one to blend from, so its blend time is zero.
        if (a->current_motion == -1 && a->current_node == -1) a->request_blend = 0.0f;
        a->flags &= ~APE_FLAG_CLIP_END;
        a->current_set = a->request_set;
        s32 motion = -1, node = -1;
        // Records what the skeleton reports instead of what was asked. If the two differ, the test
        // above sees a new request again next tick.
        skel_current_motion_info(s, &motion, &node);
        a->current_motion = motion;
        a->current_node = motion < 0 ? -1 : node;
    }

    // 3. A requested blend or frame.
    if (a->request_blend >= 0.0f) {
        body->blend_elapsed = 0.0f;
        body->blend_length = a->request_blend;
        a->request_blend = -1.0f;
    }
    if (a->request_frame >= 0.0f) {
        body->track[0].frame = a->request_frame;
        a->request_frame = -1.0f;
    }

    // 4. The body at the current frame; the clock moves in step 9.
    body->flags |= POSE_PAUSED;
    skel_update(s);
    body->flags &= ~POSE_PAUSED;

    channel_blend b;
    if (a->lod <= 1) {
        // 5. Parts at the two high levels.
        if (a->face) {
            skel_channel_blend(s, APE_CH_FACE, &b);
            if (!same_blend(b, a->cache[0])) {
                // A target stands for ten frames of the face clip: going from 2 to 5 with mix 0.3
                // blends frames 20 and 50. When both targets are equal the blend starts from frame
                // 0.
                f32 fa = b.current_target != b.next_target ? 10.0f * b.current_target : 0.0f;
                pose_update_between(a->face, fa, 10.0f * b.next_target, b.mix);
            }
            // Stored outside the cache test because a new request sets face_target to
            // APE_CLIP_NONE while the cached blend may still match.
            a->face_target = b.next_target;
            a->face_mix100 = b.mix * 100.0f;
            a->cache[0] = b;
        }
        if (ape_kind_has_tail(a->kind) && a->tail) {
            skel_channel_blend(s, APE_CH_TAIL, &b);
            if (b.next_target != a->tail_clip) {
                part_clip(a->tail, clip_of_target(b.next_target, a->default_tail_clip));
                a->tail_clip = b.next_target;
                a->tail_flags = b.next_flags;
                a->tail->rate = body->rate;
            }
            if (a->tail_flags & KEY_PLAY_TARGET) {
                pose_update(a->tail);
            } else {
                pose_update_between(a->tail, 0.0f, 100.0f, b.mix);
            }
        }
        if (a->hand_l) {
            hand_step(a, a->hand_l, APE_CH_HAND_L, a->cache[1], a->hand_l_clip, a->hand_l_flags,
                      a->hand_l_mix);
        }
        if (a->hand_r) {
            hand_step(a, a->hand_r, APE_CH_HAND_R, a->cache[2], a->hand_r_clip, a->hand_r_flags,
                      a->hand_r_mix);
        }
        if (ears_on_channels(a->kind)) ears(a);
        twitch_chance(a);
    } else {
        // 6. The two low levels show part models instead of posing them.
        if (a->face) {
            skel_channel_blend(s, APE_CH_FACE, &b);
            a->face_target = b.next_target;
            a->face_mix100 = b.mix * 100.0f;
            if (a->kind == 13) {
                if (ape_eye_cycle.target != a->face_target) ape_eye_cycle_select(a->face_target);
                // The counter is shared, so the frame number lets it advance once a frame however
                // many such apes are updated. At length 6, counter 5 wraps to 0.
                if (frame_counter != ape_eye_cycle.frame) {
                    ape_eye_cycle.frame = frame_counter;
                    ape_eye_cycle.counter = ape_eye_cycle.length
                                                ? (ape_eye_cycle.counter + 1) % ape_eye_cycle.length
                                                : 0;
                }
            }
        }
        if (a->hand_l) {
            skel_channel_blend(s, APE_CH_HAND_L, &b);
            a->hand_l_clip = b.next_target;
            a->hand_l_flags = b.next_flags;
            a->hand_l_mix = b.mix;
        }
        if (a->hand_r) {
            skel_channel_blend(s, APE_CH_HAND_R, &b);
            a->hand_r_clip = b.next_target;
            a->hand_r_flags = b.next_flags;
            a->hand_r_mix = b.mix;
        }
        ears(a);
        twitch_chance(a);
    }

    // 7. Timers.
    if (a->lod >= 2 && a->twitch_timer == 0 && chance(1.0f / (3.0f * tick_rate_f))) {
        a->twitch_timer = 14;
    }
    blink_chance(a);
    // These kinds change eye state by face target. When the target goes from 1 to 6, state 1
    // becomes 3, then 2 once face_mix100 passes 70, and blink is set to 14 at that change.
    if (a->kind >= 1 && a->kind <= 3) {
        u16 smile = a->face ? a->face_target : 0;
        if (smile == 1) {
            if (a->eye_state == 0) {
                a->eye_state = 1;
            } else if (a->eye_state == 2) {
                a->eye_state = 3;
            } else if (a->eye_state == 3 && a->face_mix100 > 70.0f) {
                a->eye_state = 1;
                a->blink = 14;
            }
        } else if (smile == 6) {
            if (a->eye_state == 0) {
                a->eye_state = 1;
            } else if (a->eye_state == 1) {
                a->eye_state = 3;
            } else if (a->eye_state == 3 && a->face_mix100 > 70.0f) {
                a->eye_state = 2;
                a->blink = 14;
            }
        } else {
            if (a->eye_state == 1) a->blink = 7;
            a->eye_state = 0;
        }
    } else {
        if (a->eye_state == 1) a->blink = 7;
        a->eye_state = 0;
    }
    blink_chance(a);
    // With an eye state set, blink climbs to 14 and holds; without one it falls to 0, so a blink
    // started at 14 lasts 14 ticks.
    if (a->eye_state != 0) {
        if (a->blink < 14) ++a->blink;
    } else if (a->blink > 0) {
        --a->blink;
    }
    if (a->twitch_timer > 0) --a->twitch_timer;

    // 8. Seamless loops of three scene clips.
    bool special = special_loop(a);
    f32 overshoot = -1.0f;
    if (special) {
        const pose_track& t = body->track[0];
        f32 step = t.frame + body->rate;
        if (step > f32(t.end)) overshoot = step - f32(t.end);
    }
    // 9. The clock.
    pose_advance(body);
    if (special && overshoot >= 0.0f) {
        body->track[0].frame = overshoot;
        body->track[0].flags &= ~TRACK_AT_END;
    }
}
