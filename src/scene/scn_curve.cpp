#include "scene/scn_curve.h"

#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <cmath>

namespace {

// The value a key stands for: its last float.
f32 key_value(u8 kind, const f32* v) {
    switch (kind) {
    case 1:
    case 4:
    case 5: return v[0];
    case 2: return v[1];
    case 3: return v[2];
    default: return 0.0f;
    }
}
f32 key_out_tangent(u8 kind, const f32* v) {
    return kind == 2 ? v[0] : kind == 3 ? v[1] : 0.0f;
}
f32 key_in_tangent(u8 kind, const f32* v) {
    return kind == 2 || kind == 3 ? v[0] : 0.0f;
}

// Radians to a 16-bit angle, truncated.
s16 scn_angle(f32 radians) {
    return s16(u16(u32(math_trunc_s32(radians * 10430.378f))));
}

} // namespace

scn_bind_cursor scn_bind_cursor_of(const scn_node_block* block) {
    return {block->channel_map.get(), block->key_counts.get(), block->key_times.get(),
            block->key_kinds.get(), block->key_values.get()};
}

void scnplay_channel_bind(scn_bind_cursor* cursor, scn_channel* channel) {
    const u16 count = *cursor->counts;
    channel->count = count;
    channel->index = 0;
    channel->time = cursor->times;
    channel->kind = cursor->kinds;
    channel->values = cursor->values;
    u32 floats = 0;
    for (u32 k = 0; k < count; ++k) floats += scn_key_floats(cursor->kinds[k]);
    cursor->counts += 1;
    cursor->times += count;
    cursor->kinds += count;
    cursor->values += floats & 0xffff;
}

void scnplay_channels_setup(scn_node_state* nodes, scn_bind_cursor* cursor) {
    for (u32 n = 0; nodes[n].flags; ++n) {
        if ((cursor->map[0] & 0xff) != (n & 0xff)) continue;
        const u16 mask = cursor->map[1];
        cursor->map += 2;
        u32 slot = 0;
        for (u16 bit = 0x200; bit; bit >>= 1, ++slot) {
            if (mask & bit) scnplay_channel_bind(cursor, &nodes[n].channels[slot]);
        }
    }
}

f32 scn_key_eval(scn_channel* ch, f32 t) {
    const u32 n = ch->count;
    const u32 entry = ch->index;
    u32 i = entry;
    bool exact = false;
    bool past = i >= n;
    while (!past) {
        const f32 kt = f32(*ch->time);
        if (std::fabs(kt - t) < MATH_EPSILON) {
            exact = true;
            break;
        }
        if (kt > t) break;
        ch->values += scn_key_floats(*ch->kind);
        ch->time += 1;
        ch->kind += 1;
        if (++i >= n) past = true;
    }
    f32 result;
    if (past) {
        if (entry < n) {
            ch->time -= 1;
            ch->kind -= 1;
            ch->values -= scn_key_floats(*ch->kind);
        }
        result = key_value(*ch->kind, ch->values);
    } else if (exact || i == 0) {
        result = key_value(*ch->kind, ch->values);
    } else {
        const u8 k0 = ch->kind[-1];
        const f32* v0 = ch->values - scn_key_floats(k0);
        const f32 t0 = f32(ch->time[-1]);
        const f32 t1 = f32(ch->time[0]);
        const f32 p0 = key_value(k0, v0);
        const f32 p1 = key_value(*ch->kind, ch->values);
        if (k0 == 5) {
            result = p0;
        } else if (k0 == 4) {
            result = p0 + (p1 - p0) * (t - t0) / (t1 - t0);
        } else {
            const f32 g = t1 - t0;
            const f32 s = (t - t0) / g;
            const f32 s2 = s * s;
            const f32 s3 = s2 * s;
            const f32 m0 = key_out_tangent(k0, v0);
            const f32 m1 = key_in_tangent(*ch->kind, ch->values);
            result = p0 + (3.0f * s2 - 2.0f * s3) * (p1 - p0) +
                     (g * 0.033333335f) * ((s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1);
        }
    }
    ch->index = u16(i);
    return result;
}

namespace {

// Three channels from slot `first` into out; an absent channel gives `absent`.
void scn_eval_triple(scn_node_state* node, u32 first, f32 absent, vec3* out, f32 t) {
    f32* v = &out->x;
    for (u32 a = 0; a < 3; ++a) {
        scn_channel* ch = &node->channels[first + a];
        v[a] = ch->count ? scn_key_eval(ch, t) : absent;
    }
}

} // namespace

void scn_node_eval_position(scn_node_state* node, f32 t) {
    scn_eval_triple(node, SCN_CH_POS_X, 0.0f, &node->position, t);
}

void scn_node_eval_rotation(scn_node_state* node, f32 t) {
    mtx_a_identity();
    f32* r = &node->rotation.x;
    for (s32 a = 2; a >= 0; --a) {
        scn_channel* ch = &node->channels[SCN_CH_ROT_X + a];
        if (!ch->count) {
            r[a] = 0.0f;
            continue;
        }
        r[a] = scn_key_eval(ch, t);
        const s16 angle = scn_angle(r[a]);
        if (a == 2) mtx_a_rotate_z(angle);
        else if (a == 1) mtx_a_rotate_y(angle);
        else mtx_a_rotate_x(angle);
    }
    mtx_a_to_mtx(&node->rotation_mtx);
}

void scn_node_eval_scale(scn_node_state* node, f32 t) {
    scn_eval_triple(node, SCN_CH_SCALE_X, 1.0f, &node->scale, t);
}

void scn_nodes_eval(scn_node_state* nodes, f32 t) {
    for (scn_node_state* n = nodes; n->flags; ++n) {
        n->flags &= ~u32(SCN_NODE_EVAL_CLEAR);
        scn_node_eval_position(n, t);
        scn_node_eval_rotation(n, t);
        scn_node_eval_scale(n, t);
        scn_channel* a = &n->channels[SCN_CH_ALPHA];
        n->alpha = a->count ? scn_key_eval(a, t) : 1.0f;
    }
}

bool scn_alpha_shown(f32 alpha) {
    return std::fabs(alpha - 1.0f) < MATH_EPSILON;
}

void scnplay_status_bg(u8 out[2]) {
    out[0] = 1;
    out[1] = 0;
    if (scnplay_state.kind != 8) return;
    const u16 n = scnplay_state.scene;
    if (n == 8 || n == 10) {
        out[0] = 0;
        if (scnplay_state.tick == 0) out[1] = 1;
    } else if (n == 6 || n == 7) {
        out[0] = 0;
    }
}

bool scnplay_status_event() {
    const s32 k = scnplay_state.kind;
    const u16 n = scnplay_state.scene;
    return (k == 7 && (n == 4 || n == 14)) || (k == 6 && n == 8);
}

f32 scnplay_status_progress() {
    f32 p = math_div(f32(scnplay_state.tick), f32(scnplay_state.length));
    if (scnplay_state.kind == 6) {
        const u16 n = scnplay_state.scene;
        if (n == 12) p = 1.0f;
        else if (n == 8) p = 5.0f * p;
        else if (n == 4 || n == 5 || n == 6) p = -1.0f;
    }
    return p > 1.0f ? 1.0f : p;
}
