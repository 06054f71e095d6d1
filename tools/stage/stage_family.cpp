#include "stage/stage_family.h"

#include "core/util/game_text.h"
#include "frontend/sel_mode.h"
#include "frontend/story.h"
#include "stage/course.h"
#include "stage/stage_features.h"
#include "stage/stage_floor_maker.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

// The level each of the course scripts 0-6 builds its floors at.
constexpr s32 script_level[7] = {0, 1, 2, 1, 2, 3, 4};

s32 story_world_level(s32 world) {
    return world < 4 ? 0 : world < 7 ? 1 : 2;
}

std::map<s32, stage_family_ref> read_named_floors() {
    std::map<s32, stage_family_ref> out;
    auto note = [&out](s32 id, s32 level, u8 kinds) {
        auto [it, fresh] = out.try_emplace(id, stage_family_ref{id, level, 1});
        it->second.level = std::max(it->second.level, level);
        it->second.goal_kinds |= kinds;
    };
    auto floor_start = [](const course_cmd* c) {
        return c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR;
    };
    for (s32 s = 0; s < 7; ++s) {
        const course_cmd* c = course_scripts[s];
        while (c->opcode != COURSE_END) {
            if (!floor_start(c)) {
                ++c;
                continue;
            }
            const s32 id = c->value;
            u8 kinds = 1;
            for (++c; c->opcode != COURSE_END && !floor_start(c); ++c)
                if (c->opcode == COURSE_IF && c->sub == COURSE_IF_GOAL_KIND && c->value >= 0 &&
                    c->value < 3)
                    kinds |= u8(1 << c->value);
            if (id > 0) note(id, script_level[s], kinds);
        }
    }
    for (s32 w = 0; w < STORY_WORLDS; ++w)
        for (s16 e = 0; e < story_worlds[w].count; ++e)
            note(story_worlds[w].entries[e].stage_id, story_world_level(w), 1);
    // The selection menu shows its stages behind the menu: a Beginner's
    // floor each, unless a course makes it harder.
    for (s16 id : sel_stage_table)
        note(id, 0, 1);
    return out;
}

// The tables are the game's constants: read once.
const std::map<s32, stage_family_ref>& named_floors() {
    static const std::map<s32, stage_family_ref> floors = read_named_floors();
    return floors;
}

// A small generator of our own (xorshift), so that a floor is the same on
// every disc whatever the host's library.
struct floor_random {
    u32 s;
    explicit floor_random(s32 id) : s(u32(id) * 2654435761u ^ 0x5bd1e995u) {
        if (s == 0) s = 1;
        for (int i = 0; i < 4; ++i)
            next();
    }
    u32 next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    s32 below(s32 n) { return s32(next() % u32(n)); }
    bool chance(s32 percent) { return below(100) < percent; }
    // A multiple of a quarter in lo..hi: every edge of a floor lies on the
    // quarter grid.
    f32 quarters(f32 lo, f32 hi) { return lo + 0.25f * f32(below(s32((hi - lo) * 4) + 1)); }
};

// What a level asks of a floor.
struct level_shape {
    s32 segments_min, segments_max;
    f32 plate_min, plate_max; // widths of the plates
    f32 bridge;               // width of the bridges
    f32 bridge_max;           // their longest run
    f32 slope_up, slope_down; // the steepest ramps
    f32 rest, run;            // a ferry's rest at each end and its run, in seconds
    s32 moving, bend;         // chances (percent) of a moving segment and of a bend
};
constexpr level_shape shapes[STAGE_FAMILY_LEVELS] = {
    {4, 5, 6.0f, 8.0f, 2.0f, 6.0f, 0.20f, 0.30f, 2.0f, 3.0f, 15, 15},
    {5, 6, 5.0f, 7.0f, 1.5f, 8.0f, 0.25f, 0.35f, 1.5f, 2.5f, 25, 25},
    {6, 7, 4.0f, 6.0f, 1.25f, 10.0f, 0.28f, 0.38f, 1.0f, 2.0f, 35, 35},
    {6, 8, 3.5f, 5.0f, 1.0f, 10.0f, 0.30f, 0.40f, 0.8f, 1.75f, 40, 40},
    {7, 9, 3.0f, 5.0f, 1.0f, 12.0f, 0.30f, 0.40f, 0.6f, 1.5f, 45, 45},
};

// The segment kinds; they also name the floor.
enum feature : s32 {
    F_SLOPES,
    F_BRIDGES,
    F_FERRIES,
    F_SLIDERS,
    F_BENDS,
    F_BANANAS,
    F_DETOURS,
    F_COUNT,
};

struct floor_builder {
    stage_floor_maker m;
    floor_random r;
    const level_shape& k;
    f32 cx = 0, y = 0, z = 4; // the path's centre line, height and front edge
    f32 w;                    // the width of the plates now
    u32 groups = 1;
    s32 last = -1; // the kind of the segment just built; -1 after a plain plate
    std::array<s32, F_COUNT> used = {};

    floor_builder(const stage_family_ref& ref, f32 start_y)
        : m(ref.id, "", 7, start_y), r(ref.id), k(shapes[std::clamp(ref.level, 0, 4)]), y(start_y),
          w(8) {
        m.piece(-4, 4, 4, 10, y, y);
    }

    f32 plate_width() { return r.quarters(k.plate_min, k.plate_max); }

    // A flat plate of length len ahead, with a banana or two on its line.
    void plate(f32 len, bool bananas = true) {
        m.piece(cx - w / 2, z - len, cx + w / 2, z, y, y);
        if (bananas)
            for (f32 at = 2; at < len - 1; at += 3 + f32(r.below(3)))
                m.banana(cx + (r.chance(50) ? 0 : w / 4), z - at, y);
        z -= len;
        last = -1;
    }
    void landing() {
        w = plate_width();
        plate(r.quarters(3, 5), false);
    }
    // Up or down by 1 to 3, staying within -6..6.
    void ramp() {
        f32 dh = r.quarters(1, 3);
        bool up = y + dh <= 6 && (y - dh < -6 || r.chance(45));
        if (!up) dh = -dh;
        const f32 slope = up ? k.slope_up : k.slope_down;
        const f32 len = std::ceil(std::fabs(dh) / slope * 4) / 4;
        m.piece(cx - w / 2, z - len, cx + w / 2, z, y + dh, y);
        m.banana(cx, z - len / 2, y + dh / 2);
        y += dh;
        z -= len;
        last = F_SLOPES;
        ++used[F_SLOPES];
    }
    void bridge() {
        const f32 len = r.quarters(4, k.bridge_max);
        m.piece(cx - k.bridge / 2, z - len, cx + k.bridge / 2, z, y, y);
        m.banana(cx, z - len / 2, y);
        z -= len;
        ++used[F_BRIDGES];
        landing();
    }
    // A ferry shuttling across a gap between two plates, resting at each.
    // It docks at a straight flat plate: a ball waits for it standing
    // still on the way it goes, not held on a slope above the gap nor
    // turning the corner of a bend.
    void ferry() {
        if (last == F_SLOPES || last == F_BENDS) plate(3, false);
        const f32 fw = std::min(w, 4.0f), len = w >= 5 ? 4.0f : 3.0f;
        const f32 travel = r.quarters(4, 5 + f32(r.below(3)));
        const u32 g = groups++;
        m.piece(cx - fw / 2, z - len, cx + fw / 2, z, y, y, g);
        m.banana(cx, z - len / 2, y, 0, g);
        const f32 rest = k.rest, run = k.run + travel / 8;
        m.moves(g, 2,
                {{0, 0},
                 {rest, 0},
                 {rest + run, -travel},
                 {2 * rest + run, -travel},
                 {2 * (rest + run), 0}});
        z -= len + travel;
        ++used[F_FERRIES];
        landing();
    }
    // A floor sliding across the way; it always holds the centre line.
    void slider() {
        const f32 sw = r.quarters(std::max(3.0f, k.plate_min), k.plate_max);
        const f32 len = r.quarters(5, 8), reach = std::min(2.5f, sw / 2 - 0.75f);
        const u32 g = groups++;
        m.piece(cx - sw / 2, z - len, cx + sw / 2, z, y, y, g);
        const f32 quarter = 1.0f + k.rest / 2;
        const f32 side = r.chance(50) ? reach : -reach;
        m.moves(g, 0, {{0, 0}, {quarter, side}, {3 * quarter, -side}, {4 * quarter, 0}});
        z -= len;
        ++used[F_SLIDERS];
        landing();
    }
    // The path steps aside: a wide plate at the easy levels, two plates
    // joined by a sideways bridge (two turns) at the hard ones.
    void bend() {
        const f32 side = cx > 6 ? -1 : cx < -6 ? 1 : (r.chance(50) ? 1 : -1);
        if (k.bridge >= 1.5f) {
            const f32 dx = side * r.quarters(2, 5), len = r.quarters(4, 6);
            m.piece(std::min(cx, cx + dx) - w / 2, z - len, std::max(cx, cx + dx) + w / 2, z, y, y);
            m.banana(cx + dx, z - len / 2, y);
            cx += dx;
            z -= len;
        } else {
            const f32 len = 4, bw = k.bridge, span = r.quarters(3, 5);
            const f32 w2 = plate_width();
            const f32 ncx = cx + side * (w / 2 + span + w2 / 2);
            m.piece(cx - w / 2, z - len, cx + w / 2, z, y, y);
            const f32 near = cx + side * w / 2, far = ncx - side * w2 / 2;
            m.piece(std::min(near, far), z - len / 2 - bw / 2, std::max(near, far),
                    z - len / 2 + bw / 2, y, y);
            m.piece(ncx - w2 / 2, z - len, ncx + w2 / 2, z, y, y);
            m.banana((near + far) / 2, z - len / 2, y);
            cx = ncx;
            w = w2;
            z -= len;
        }
        last = F_BENDS;
        ++used[F_BENDS];
    }
    void field() {
        const f32 old = w, len = r.quarters(6, 9);
        w = std::max(w, r.quarters(8, 10));
        m.piece(cx - w / 2, z - len, cx + w / 2, z, y, y);
        for (f32 bx = -w / 2 + 1.5f; bx < w / 2 - 1; bx += 2)
            for (f32 bz = 1.5f; bz < len - 1; bz += 2.5f)
                if (r.chance(60)) m.banana(cx + bx, z - bz, y);
        m.banana(cx, z - len / 2, y, 1);
        z -= len;
        last = -1;
        ++used[F_BANANAS];
        w = old;
    }
    // A plate with a bridge off to one side to a goal of the kind: green
    // goals lie a short way off, red ones further along a narrower way.
    void detour(u8 kind, f32 side) {
        const f32 len = 6, mid = z - len / 2;
        m.piece(cx - w / 2, z - len, cx + w / 2, z, y, y);
        const f32 bw = std::max(1.0f, k.bridge - (kind == 2 ? 0.5f : 0.0f));
        const f32 span = kind == 2 ? r.quarters(6, 8) : r.quarters(3, 5);
        const f32 near = cx + side * w / 2, far = near + side * span;
        m.piece(std::min(near, far), mid - bw / 2, std::max(near, far), mid + bw / 2, y, y);
        const f32 end = far + side * 5;
        m.piece(std::min(far, end), mid - 2.5f, std::max(far, end), mid + 2.5f, y, y);
        m.banana((near + far) / 2, mid, y, 1);
        m.goal_of(far + side * 2.5f, y, mid, 0x4000, kind);
        z -= len;
        last = -1;
        ++used[F_DETOURS];
    }
    void goal_plate() {
        w = std::max(w, 5.0f);
        m.piece(cx - w / 2, z - 10, cx + w / 2, z, y, y);
        m.goal(z - 5, y, cx);
        z -= 10;
    }
};

// The names of the features: a floor is called after its two most used.
struct feature_words {
    std::array<const char*, 6> word; // usa, ger, fra, spa, ita, jpn
};
const feature_words feature_names[F_COUNT] = {
    {{"Slopes", game_text<"Hänge">, "Pentes", "Cuestas", "Pendii", game_text<"さか">}},
    {{"Bridges", game_text<"Brücken">, "Ponts", "Puentes", "Ponti", game_text<"はし">}},
    {{"Ferries", game_text<"Fähren">, "Bacs", "Barcas", "Traghetti", game_text<"うごくゆか">}},
    {{"Sliders", "Schieber", game_text<"Glissières">, "Correderas", "Carrelli", game_text<"スライダー">}},
    {{"Bends", "Kurven", "Virages", "Curvas", "Curve", game_text<"カーブ">}},
    {{"Bananas", "Bananen", "Bananes", game_text<"Plátanos">, "Banane", game_text<"バナナ">}},
    {{"Detours", "Umwege", game_text<"Détours">, game_text<"Desvíos">, "Deviazioni", game_text<"まわりみち">}},
};
const std::array<const char*, 6> and_words = {" and ", " und ", " et ",
                                              " y ",   " e ",   game_text<"と">};
const std::array<const char*, 6> plain_words = {"Plains",   "Ebenen",  "Plaines",
                                                "Llanuras", "Pianure", game_text<"ひろば">};

struct built {
    stage_course_floor floor;
    std::array<s32, F_COUNT> used;
};

built build(const stage_family_ref& ref) {
    floor_random first(ref.id * 7 + 3);
    const f32 start_y = f32(first.below(3)) * 2; // 0, 2 or 4
    floor_builder b(ref, start_y);
    floor_random& r = b.r;
    const level_shape& k = b.k;
    const s32 segments = k.segments_min + r.below(k.segments_max - k.segments_min + 1);
    // Where the side goals go: the first after the second segment, the
    // second (red) near the end.
    const bool green = ref.goal_kinds & 2, red = ref.goal_kinds & 4;
    const s32 green_at = green ? 1 + r.below(std::max(1, segments / 2)) : -1;
    const s32 red_at = red ? segments - 1 - r.below(2) : -1;
    const f32 green_side = r.chance(50) ? 1 : -1;
    b.landing();
    for (s32 i = 0; i < segments; ++i) {
        if (i == green_at) b.detour(1, green_side);
        if (i == red_at) b.detour(2, -green_side);
        const s32 roll = r.below(100), plain = r.below(100);
        if (roll < k.moving) {
            // At most three ferries: each may keep the ball waiting a
            // whole loop, and the floor's minute must hold the waits.
            if ((r.chance(55) || k.bridge >= 2.0f) && b.used[F_FERRIES] < 3)
                b.ferry();
            else
                b.slider();
        } else if (roll < k.moving + k.bend / 2) {
            b.bend();
        } else if (plain < 40) {
            b.ramp();
        } else if (plain < 75) {
            b.bridge();
        } else if (plain < 87) {
            b.field();
        } else {
            b.w = b.plate_width();
            b.plate(r.quarters(4, 7));
        }
    }
    b.goal_plate();
    return {b.m.done(), b.used};
}

std::string name_of(const std::array<s32, F_COUNT>& used, int language) {
    std::array<s32, F_COUNT> order;
    for (s32 i = 0; i < F_COUNT; ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](s32 a, s32 b) { return used[size_t(a)] > used[size_t(b)]; });
    const s32 a = order[0], b = order[1];
    if (used[size_t(a)] == 0) return plain_words[size_t(language)];
    std::string name = feature_names[a].word[size_t(language)];
    if (used[size_t(b)] == 0) return name;
    std::string second = feature_names[b].word[size_t(language)];
    // French, Spanish and Italian write the second noun in small letters.
    if (language >= 2 && language <= 4) second[0] = char(second[0] - 'A' + 'a');
    return name + and_words[size_t(language)] + second;
}

} // namespace

std::vector<s32> stage_family_named_ids() {
    std::vector<s32> ids;
    for (const auto& [id, ref] : named_floors())
        ids.push_back(id);
    return ids;
}

std::vector<stage_family_ref> stage_family_floors() {
    std::vector<stage_family_ref> out;
    for (const auto& [id, ref] : named_floors())
        if (!stage_course_hand_made(id)) out.push_back(ref);
    return out;
}

bool stage_family_find(s32 id, stage_family_ref* out) {
    if (stage_course_hand_made(id)) return false;
    const std::map<s32, stage_family_ref>& all = named_floors();
    const auto it = all.find(id);
    if (it == all.end()) return false;
    *out = it->second;
    return true;
}

stage_course_floor stage_family_make(const stage_family_ref& ref) {
    built b = build(ref);
    b.floor.name = name_of(b.used, 0);
    stage_features_add(&b.floor);
    return b.floor;
}

std::string stage_family_name(const stage_family_ref& ref, int language) {
    return name_of(build(ref).used, language);
}
