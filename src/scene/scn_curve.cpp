#include "scene/scn_curve.h"

#include "core/math/math_angle.h"
#include "core/math/math_float.h"
#include "core/math/math_mtx.h"
#include "scene/scnplay.h"
#include "scene/scnplay_file.h"

#include <cmath>
#include <cstdint>

namespace {

// Which float of a key is its value, its out-tangent and its in-tangent, by
// kind (-1: none, read as 0). Looked up rather than switched on: the kinds
// of neighbouring channels differ, and a branch per lookup mispredicts.
constexpr s8 key_slots[6][3] = {{-1, -1, -1}, {0, -1, -1}, {1, 0, 0},
                                {2, 1, 0},    {0, -1, -1}, {0, -1, -1}};
enum : u32 { KEY_VALUE = 0, KEY_OUT = 1, KEY_IN = 2 };
const f32 key_absent = 0.0f;

f32 key_float(u8 kind, const f32* v, u32 which) {
    const s8 i = key_slots[kind < 6 ? kind : 0][which];
    // The address is chosen by a mask, not a jump; a kind without the
    // float reads the absent zero and never past its own floats.
    const uintptr_t present = uintptr_t(0) - uintptr_t(i >= 0);
    const uintptr_t at = reinterpret_cast<uintptr_t>(v + (i & 3));
    const uintptr_t zero = reinterpret_cast<uintptr_t>(&key_absent);
    return *reinterpret_cast<const f32*>((at & present) | (zero & ~present));
}

// The value a key stands for: its last float.
f32 key_value(u8 kind, const f32* v) {
    return key_float(kind, v, KEY_VALUE);
}
f32 key_out_tangent(u8 kind, const f32* v) {
    return key_float(kind, v, KEY_OUT);
}
f32 key_in_tangent(u8 kind, const f32* v) {
    return key_float(kind, v, KEY_IN);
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
    // Rz x Ry x Rx built in one pass from the three sines and cosines: the
    // same products and sums, in the same order, as turning an identity
    // matrix about z, then y, then x (an absent angle turns by nothing).
    f32 s[3] = {0.0f, 0.0f, 0.0f};
    f32 c[3] = {1.0f, 1.0f, 1.0f};
    f32* r = &node->rotation.x;
    for (u32 a = 0; a < 3; ++a) {
        scn_channel* ch = &node->channels[SCN_CH_ROT_X + a];
        if (!ch->count) {
            r[a] = 0.0f;
            continue;
        }
        r[a] = scn_key_eval(ch, t);
        ang_sin_cos(scn_angle(r[a]), &s[a], &c[a]);
    }
    const f32 sx = s[0], cx = c[0], sy = s[1], cy = c[1], sz = s[2], cz = c[2];
    // After z and y: row 0 (cy cz, cy sz, -sy), row 1 (-sz, cz, 0), row 2
    // (sy cz, sy sz, cy); x then mixes rows 1 and 2.
    const f32 y20 = sy * cz, y21 = sy * sz;
    mtx& m = node->rotation_mtx;
    m[0][0] = cy * cz;
    m[0][1] = cy * sz;
    m[0][2] = -sy;
    m[0][3] = 0.0f;
    m[1][0] = cx * -sz + sx * y20;
    m[1][1] = cx * cz + sx * y21;
    m[1][2] = sx * cy;
    m[1][3] = 0.0f;
    m[2][0] = cx * y20 - sx * -sz;
    m[2][1] = cx * y21 - sx * cz;
    m[2][2] = cx * cy;
    m[2][3] = 0.0f;
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    m[3][3] = 1.0f;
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
