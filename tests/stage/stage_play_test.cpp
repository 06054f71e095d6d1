// Every floor the courses and the story name, as a player meets it: loaded
// from a generated disc as the game loads it, each is drawn (the picture
// with the stage differs from the picture without it over a good share of
// the screen), and a sample of every kind of floor is played to its goal
// (a bonus floor cleared by taking every banana) by a scripted stick
// through the game's own events (the stage's clock moving its floors, the
// world's tilt from the stick, the ball's physics, the items' touch and
// the goal's crossing test), ferries and sliding floors included.
#include "demo_stage_fixture.h"

#include "ball/ball.h"
#include "core/pad/pad.h"
#include "gma/gma_stage_object_models.h"
#include "save/recplay_internal.h"
#include "save/replay_block.h"
#include "stage/course.h"
#include "stage/info.h"
#include "stage/item.h"
#include "stage/obj_collision.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "stage/stage_coli.h"
#include "stage/stage_course.h"
#include "stage/stage_event.h"
#include "stage/stage_family.h"
#include "stage/stage_probe.h"
#include "stage/world.h"
#include "stage/stage_shape_field.h"
#include "stage/stage_tree.h"
#include "stage/stcoli.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <set>

namespace {

// Every stage id the course scripts 0-7 (the Ultimate course plays them)
// and the story's worlds name.
std::vector<s32> named_floors() {
    std::set<s32> ids;
    for (s32 id : stage_family_named_ids())
        ids.insert(id);
    for (s32 s = 0; s < 8; ++s)
        for (const course_cmd* c = course_scripts[s]; c->opcode != COURSE_END; ++c)
            if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR && c->value > 0)
                ids.insert(c->value);
    return {ids.begin(), ids.end()};
}

// The floor's time limit in ticks at 50 a second, as the first script
// naming it gives it (60 seconds without one).
s32 time_limit_ticks(s32 id) {
    for (s32 s = 0; s < 8; ++s)
        for (const course_cmd* c = course_scripts[s]; c->opcode != COURSE_END; ++c)
            if (c->opcode == COURSE_DATA && c->sub == COURSE_DATA_FLOOR && c->value == id)
                return c[1].opcode == COURSE_DATA && c[1].sub == COURSE_DATA_TIME
                           ? c[1].value * 50 / 60
                           : 60 * 50;
    return 60 * 50;
}

// What a player sees of a floor before rolling: where floor lies at some
// time of its loop (a moving piece over its whole run), how high, and how
// far each place is from an edge. The way to the goal is the cheapest walk
// over it that keeps clear of edges.
struct floor_map {
    static constexpr f32 CELL = 0.25f;
    f32 x0 = 0, z0 = 0;
    s32 nx = 0, nz = 0;
    std::vector<f32> height; // NAN: no floor
    std::vector<f32> clear;  // cells to the nearest edge or wall
    std::vector<u8> moving;  // only a ferry (a floor moving along z) passes over it

    s32 at(s32 i, s32 j) const { return j * nx + i; }
    bool inside(s32 i, s32 j) const { return i >= 0 && j >= 0 && i < nx && j < nz; }
    s32 of(const vec3& p) const { return at(cell_i(p.x), cell_j(p.z)); }
    vec3 centre(s32 i, s32 j) const {
        return {x0 + (f32(i) + 0.5f) * CELL, height[size_t(at(i, j))], z0 + (f32(j) + 0.5f) * CELL};
    }
    s32 cell_i(f32 x) const { return s32(std::floor((x - x0) / CELL)); }
    s32 cell_j(f32 z) const { return s32(std::floor((z - z0) / CELL)); }

    explicit floor_map(const stage_course_floor& f) {
        struct span {
            f32 x0, z0, x1, z1, y0, y1;
            bool moving;
        };
        std::vector<span> spans;
        for (const stage_course_piece& p : f.pieces) {
            f32 lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
            const stage_group_desc& g = f.stage.groups[p.group];
            for (int k = 0; k < 3; ++k)
                for (const stage_key& key : g.anim[size_t(3 + k)]) {
                    lo[k] = std::min(lo[k], key.value);
                    hi[k] = std::max(hi[k], key.value);
                }
            // A ferry (moving along the way) covers its whole run at some
            // time; a floor sliding across the way only the band it
            // always covers.
            spans.push_back({p.x0 + hi[0], p.z0 + lo[2], p.x1 + lo[0], p.z1 + hi[2], p.y0, p.y1,
                             g.anim[5].size() > 0});
        }
        f32 x1 = -1e9f, z1 = -1e9f;
        x0 = z0 = 1e9f;
        for (const span& s : spans) {
            x0 = std::min(x0, s.x0 - 1), z0 = std::min(z0, s.z0 - 1);
            x1 = std::max(x1, s.x1 + 1), z1 = std::max(z1, s.z1 + 1);
        }
        // Edges lie on the eighth grid: the cells' middles never do.
        x0 -= CELL / 4, z0 -= CELL / 4;
        nx = s32((x1 - x0) / CELL) + 1, nz = s32((z1 - z0) / CELL) + 1;
        height.assign(size_t(nx * nz), NAN);
        moving.assign(size_t(nx * nz), 0);
        std::vector<u8> fixed(size_t(nx * nz), 0);
        for (s32 j = 0; j < nz; ++j)
            for (s32 i = 0; i < nx; ++i) {
                const f32 x = x0 + (f32(i) + 0.5f) * CELL, z = z0 + (f32(j) + 0.5f) * CELL;
                for (const span& s : spans)
                    if (x > s.x0 && x < s.x1 && z > s.z0 && z < s.z1) {
                        const f32 y = s.y0 + (s.y1 - s.y0) * (z - s.z0) / (s.z1 - s.z0);
                        f32& h = height[size_t(at(i, j))];
                        if (std::isnan(h) || y > h) h = y;
                        (s.moving ? moving : fixed)[size_t(at(i, j))] = 1;
                    }
            }
        for (size_t n = 0; n < moving.size(); ++n)
            moving[n] &= u8(!fixed[n]);
        // Walls are edges too.
        for (const stage_course_wall& w : f.walls)
            for (f32 t = 0; t <= 1; t += 0.02f) {
                const s32 i = cell_i(w.x0 + (w.x1 - w.x0) * t),
                          j = cell_j(w.z0 + (w.z1 - w.z0) * t);
                for (s32 dj = -1; dj <= 1; ++dj)
                    for (s32 di = -1; di <= 1; ++di)
                        if (inside(i + di, j + dj)) height[size_t(at(i + di, j + dj))] = NAN;
            }
        // The distance to the nearest cell without floor, in cells.
        clear.assign(height.size(), 1e9f);
        std::queue<std::pair<s32, s32>> todo;
        for (s32 j = 0; j < nz; ++j)
            for (s32 i = 0; i < nx; ++i)
                if (std::isnan(height[size_t(at(i, j))])) {
                    clear[size_t(at(i, j))] = 0;
                    todo.push({i, j});
                }
        while (!todo.empty()) {
            const auto [i, j] = todo.front();
            todo.pop();
            for (s32 dj = -1; dj <= 1; ++dj)
                for (s32 di = -1; di <= 1; ++di) {
                    if (!inside(i + di, j + dj)) continue;
                    f32& c = clear[size_t(at(i + di, j + dj))];
                    if (c > clear[size_t(at(i, j))] + 1) {
                        c = clear[size_t(at(i, j))] + 1;
                        todo.push({i + di, j + dj});
                    }
                }
        }
    }

    // The cheapest walk from a to b (world x, z): each step costs more the
    // nearer it runs to an edge; no step climbs or drops a ledge.
    std::vector<vec3> way(f32 ax, f32 az, f32 bx, f32 bz) const {
        const s32 from = at(cell_i(ax), cell_j(az)), to = at(cell_i(bx), cell_j(bz));
        std::vector<f32> cost(height.size(), 1e30f);
        std::vector<s32> back(height.size(), -1);
        using item = std::pair<f32, s32>;
        std::priority_queue<item, std::vector<item>, std::greater<item>> open;
        cost[size_t(from)] = 0;
        open.push({0, from});
        while (!open.empty()) {
            const auto [c, n] = open.top();
            open.pop();
            if (c > cost[size_t(n)]) continue;
            if (n == to) break;
            const s32 i = n % nx, j = n / nx;
            for (s32 dj = -1; dj <= 1; ++dj)
                for (s32 di = -1; di <= 1; ++di) {
                    if ((!di && !dj) || !inside(i + di, j + dj)) continue;
                    const s32 m = at(i + di, j + dj);
                    const f32 h = height[size_t(m)];
                    if (std::isnan(h) || std::fabs(h - height[size_t(n)]) > 0.2f) continue;
                    const f32 room = std::min(clear[size_t(m)], 12.0f);
                    const f32 step = (di && dj ? 1.414f : 1.0f) * (1 + 60 / (room * room));
                    if (c + step < cost[size_t(m)]) {
                        cost[size_t(m)] = c + step;
                        back[size_t(m)] = n;
                        open.push({c + step, m});
                    }
                }
        }
        std::vector<vec3> out;
        if (back[size_t(to)] < 0) return out;
        for (s32 n = to; n >= 0; n = back[size_t(n)])
            out.push_back(centre(n % nx, n / nx));
        std::reverse(out.begin(), out.end());
        return out;
    }
};

// A bonus floor's way past every banana from (x, z): each next the nearest
// one left, a step back along the floor costing as much again, so that
// the way sweeps the floor forwards. A banana on a ferry is met where the
// ferry rests at its start.
std::vector<vec3> banana_tour(const floor_map& map, const stage_course_floor& f, f32 x, f32 z) {
    std::vector<vec3> left;
    for (const stage_group_desc& g : f.stage.groups)
        for (const stage_banana& b : g.bananas)
            left.push_back({b.pos[0], b.pos[1], b.pos[2]});
    std::vector<vec3> out;
    while (!left.empty()) {
        auto next = std::min_element(left.begin(), left.end(), [&](const vec3& a, const vec3& b) {
            auto cost = [&](const vec3& p) {
                return std::hypot(p.x - x, p.z - z) + std::max(0.0f, p.z - z);
            };
            return cost(a) < cost(b);
        });
        std::vector<vec3> leg = map.way(x, z, next->x, next->z);
        if (!leg.empty()) {
            out.insert(out.end(), leg.begin() + (out.empty() ? 0 : 1), leg.end());
            x = next->x, z = next->z;
        }
        left.erase(next);
    }
    return out;
}

// How a scripted run ended: through a goal, out, or neither in the time.
struct play_result {
    bool goal = false, fell = false;
    s32 ticks = 0;
    vec3 last = {0, 0, 0};
    f32 carried = 0; // how far a floor moving along the way carried the ball
};

class StagePlay : public DiscStagesTest {
  protected:
    // The disc's own common sets: a floor's drawing asks them for models
    // (the spheres' shadows) as well as its own files.
    std::vector<u8> common_models() override { return gma_make_demo_disc_common(); }
    std::vector<u8> common_textures() override { return tpl_make_demo_disc_common(); }
    void SetUp() override {
        DiscStagesTest::SetUp();
        // The game's rate: the floors' clocks and the ball's physics count it.
        kept_rate_ = tick_rate;
        kept_rate_f_ = tick_rate_f;
        kept_pad_ = player_pad_map[0];
        tick_rate = 50;
        tick_rate_f = 50.0f;
    }
    void TearDown() override {
        tick_rate = kept_rate_;
        tick_rate_f = kept_rate_f_;
        player_pad_map[0] = kept_pad_;
        main_mode = 0;
        mode = {};
        for (world& w : world_records)
            w = {};
        pad_records[0] = {};
        DiscStagesTest::TearDown();
    }

    // The stage drawn from behind its start, looking the way the start
    // faces: every eighth row of the picture.
    gs_image draw_from_start() {
        const stage_start& s = *stage_def->start;
        begin_frame();
        mtx_a_from_translate(s.pos[0], s.pos[1], s.pos[2]);
        mtx_a_rotate_y(s.rot[1]);
        mtx_a_translate(0, 3, 6);
        mtx_a_rotate_x(-0x0a00);
        vec3 eye;
        mtx_a_tf_point_xyz(&eye, 0, 0, 0);
        mtx_a_rigid_invert();
        mtx_a_to_mtx_b();
        stage_view.eye = eye;
        stage_view.tan_half_fov = std::tan(22.5f * 3.14159265f / 180.0f);
        stage_display();
        end_frame();
        // Every eighth row is enough to see how much of the picture the
        // floor fills, and reading back is the slow part of a frame here.
        gs_image out{640, 0, {}};
        for (u32 y = 0; y < 448; y += 8) {
            gs_image row;
            gs_read_buffer(GS_PSMCT32, gx->fb_base[0], 640 / 64, 0, y, 640, 1, &row);
            out.rgba.insert(out.rgba.end(), row.rgba.begin(), row.rgba.end());
            ++out.height;
        }
        return out;
    }

    // Plays the loaded floor from its start with a steering stick along
    // the way the map gives, the floor's clock running from 0: to the
    // goal, or on a bonus floor (every_banana) past each of its bananas,
    // taken by the game's own item events, until none is left.
    play_result play(const stage_course_floor& f, s32 limit, bool every_banana = false) {
        const floor_map map(f);
        // The floor's own goal, the first blue one (a feature may add
        // another after it).
        const stage_goal* goal = nullptr;
        for (const stage_goal& g : f.stage.groups[0].goals)
            if (g.kind == 0 && !goal) goal = &g;
        play_result out;
        if (!goal) return out;
        const stage_start& s = *stage_def->start;
        std::vector<vec3> way;
        if (every_banana) {
            way = banana_tour(map, f, s.pos[0], s.pos[2]);
        } else {
            // Through the goal: aim for a point beyond its square.
            way = map.way(s.pos[0], s.pos[2], goal->pos[0], goal->pos[2] - 1.0f);
        }
        if (way.empty()) return out;

        main_mode = MD_GAME;
        mode = {};
        mode.game_kind = 10; // the ball alone, no services
        mode.player_count = 1;
        debug_flags = 0;
        world_camera_yaw_hook = nullptr;
        stage_state = {};
        stage_init();
        world_init();
        world_records[0].max_tilt = WORLD_MAX_TILT;
        world_records[0].state = WORLD_PLAY;
        player_pad_map[0] = 0;
        ball_init();
        ball_create(0, 4, 255, 255, 1, nullptr);
        ball& b = ball_pool[0];
        b.position = b.previous_position = {s.pos[0], s.pos[1], s.pos[2]};
        size_t at = 0, gate = way.size();
        bool seen_away = false, boarding = false;
        if (every_banana) {
            pool_init_all();
            item_kind_table_reset();
            event_set_state(EVENT_ITEM, STAT_NORMAL);
            item_init();
        }
        struct ball_gone {
            bool items;
            ~ball_gone() {
                ball_dest(0);
                if (!items) return;
                item_exit(0);
                event_set_state(EVENT_ITEM, STAT_NULL);
            }
        } gone{every_banana};
        // A bonus floor without a banana could never be cleared.
        if (every_banana && item_bananas_left() == 0) return out;
        for (s32 t = 0; t < limit; ++t) {
            out.ticks = t;
            // Where along the way the ball is.
            // A tour past bananas turns back on itself: looking far ahead
            // would find its later, returning part beside the ball.
            const size_t ahead_end = std::min(way.size(), at + (every_banana ? 8 : 60));
            f32 best = 1e9f;
            for (size_t n = at; n < ahead_end; ++n) {
                const f32 dx = way[n].x - b.position.x, dz = way[n].z - b.position.z;
                if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, at = n;
            }
            // How far ahead the way has floor under it now: a moving floor
            // may be elsewhere. Short of a gap the ball rolls up to three
            // quarters of a unit before it and waits there (on a ferry,
            // about its middle).
            size_t open = at;
            const size_t window = std::min(way.size() - 1, at + 24);
            while (open < window) {
                const vec3& p = way[open + 1];
                vec3 above = {p.x, p.y + 3, p.z};
                stage_probe_result r;
                if (!stage_coli_probe_tris(&above, &r, nullptr) ||
                    std::fabs(r.point.y - p.y) > 0.4f)
                    break;
                ++open;
            }
            vec3 floor_motion = {0, 0, 0};
            stage_probe_result under;
            stage_coli_probe_tris(&b.position, &under, &floor_motion);
            f32 want_x = 0, want_z = 0;
            const f32 room =
                map.clear[size_t(map.at(map.cell_i(b.position.x), map.cell_j(b.position.z)))];
            // A ferry ahead: wait short of where it docks until it has been
            // seen away and back, then board at once, while its rest lasts.
            const bool aboard = map.moving[size_t(map.of(b.position))];
            size_t dock = way.size();
            for (size_t n = at; !aboard && n < std::min(way.size(), at + 24); ++n)
                if (map.moving[size_t(map.of(way[n]))]) {
                    dock = n;
                    break;
                }
            if (dock != gate) gate = dock, seen_away = false, boarding = false;
            // Well short of the dock as the ferry sets off: wait for the
            // next. Near it, go on: the ferry eases away slowly at first.
            if (boarding && open < dock + 8 && at + 6 < dock) boarding = false;
            if (boarding && open < dock + 8) open = window;
            if (dock < way.size() && !boarding) {
                if (open < window && open < dock + 8)
                    seen_away = true;
                else if (seen_away && open >= dock + 8) {
                    // Board only from near the dock: from further off, the
                    // ferry would leave first. Wait for its next call.
                    boarding = at + 6 >= dock;
                    seen_away = boarding;
                }
                if (!boarding) open = std::min(open, dock > 0 ? dock - 1 : 0);
            }
            const f32 top = boarding ? 0.07f : room < 4 ? 0.035f : room < 5 ? 0.05f : 0.08f;
            if (open < window) {
                const vec3& stop = way[open > at + 3 ? open - 3 : at];
                want_x = (stop.x - b.position.x) * 0.04f;
                want_z = (stop.z - b.position.z) * 0.04f;
                const f32 v = std::sqrt(want_x * want_x + want_z * want_z);
                if (v > top) want_x *= top / v, want_z *= top / v;
            } else {
                // Nearer along narrow ways, so as not to cut their corners.
                const size_t target =
                    std::min(way.size() - 1, at + size_t(std::clamp(room, 2.0f, 8.0f)));
                const f32 dx = way[target].x - b.position.x, dz = way[target].z - b.position.z;
                const f32 d = std::max(0.01f, std::sqrt(dx * dx + dz * dz));
                want_x = dx / d * top, want_z = dz / d * top;
                // Back onto the way when off it.
                const vec3& near = way[std::min(way.size() - 1, at + 2)];
                want_x += (near.x - b.position.x) * 0.05f;
                want_z += (near.z - b.position.z) * 0.05f;
            }
            const f32 ax = want_x - (b.velocity.x - floor_motion.x);
            const f32 az = want_z - (b.velocity.z - floor_motion.z);
            pad_records[0].current.stick_x = s8(std::clamp(ax * 40 * 60, -60.0f, 60.0f));
            pad_records[0].current.stick_y = s8(std::clamp(-az * 40 * 60, -60.0f, 60.0f));
            // The game's events of a tick, in their order.
            stage_main();
            world_tilt_update(&world_records[0]);
            ball_main();
            if (every_banana) {
                item_main();
                obj_collision_main();
            }
            // Standing on a ferry on its way: the floor's motion under the
            // ball this tick, when the ball kept with it.
            vec3 moved = {0, 0, 0};
            stage_probe_result r;
            if (aboard && stage_coli_probe_tris(&b.position, &r, &moved) &&
                b.position.y - r.point.y < b.radius + 0.05f &&
                std::fabs(b.velocity.z - moved.z) < 0.02f)
                out.carried += std::fabs(moved.z);
            out.last = b.position;
            s32 index = 0, group = 0;
            u8 kind = 0;
            if (every_banana ? item_bananas_left() == 0
                             : info_goal_test(&b, &index, &group, &kind)) {
                out.goal = true;
                return out;
            }
            if (ball_fallout_test(&b)) {
                out.fell = true;
                return out;
            }
        }
        return out;
    }

    s32 kept_rate_ = 0, kept_pad_ = 0;
    f32 kept_rate_f_ = 0;
};

// Every named floor is drawn: seen from behind its start, the picture with
// the stage differs from the picture with the stage switched off over a
// good share of the screen (the floor ahead of the ball fills it).
TEST_F(StagePlay, EveryNamedFloorIsDrawn) {
    for (s32 id : named_floors()) {
        SCOPED_TRACE(id);
        // Whatever the stage's drawing asks of its files (the floor's own
        // passes, its shadows and planes) is there: loading and drawing it
        // says nothing is missing.
        testing::internal::CaptureStderr();
        load_stage(id, 0);
        gs_image with;
        if (stage_def) {
            stage_init();
            // The picture without the stage last: the next frame opens by
            // sending this one's packet again, which then names none of
            // this stage's models.
            with = draw_from_start();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(stage_def, nullptr);
        EXPECT_EQ(said, "") << "stage " << id;
        dip_switch = u32(DIP_NO_STAGE);
        const gs_image without = draw_from_start();
        dip_switch = 0;
        s32 differ = 0;
        for (size_t n = 0; n + 3 < with.rgba.size(); n += 4)
            differ += with.rgba[n] != without.rgba[n] || with.rgba[n + 1] != without.rgba[n + 1] ||
                      with.rgba[n + 2] != without.rgba[n + 2];
        EXPECT_GT(differ, s32(with.width * with.height / 5)) << "stage " << id << " is not drawn";
    }
}

// A sample of every kind of floor played to its goal within its time by
// the steering stick: the first stage, the ten-floor course's ferry and
// sliding floor, the attract demo's steep bank, a gallery floor, and the
// generated family at every level with every kind of segment (ramps,
// bridges, banana fields, ferries, sliding floors, both kinds of bend, side
// goals), among them the Beginner floors whose ferries follow a ramp and
// the Advanced floor whose goal plate follows a bend, and the floors whose
// own passes shade or streak their moving floors, and the floor whose
// collision tree is an octree; and two bonus floors, cleared by taking
// every banana. On a floor with a ferry the ball rides
// one across its gap, resting on it as it moves.
TEST_F(StagePlay, ASampleOfEveryKindOfFloorIsPlayedToItsGoal) {
    struct sample {
        s32 id;
        bool ferry;
    };
    const sample samples[] = {
        {1, false},  {334, true},  {339, false}, {204, false}, {69, false},
        {212, true}, {215, true},  {220, true},  {534, false}, {944, false},
        {756, true}, {554, false}, {572, false}, {623, true},  {319, false},
        {739, true}, {320, true},  {901, true},  {205, false}, {225, false}, {907, true},
    };
    std::set<s32> levels;
    for (const sample& c : samples) {
        SCOPED_TRACE(c.id);
        // A gallery floor keeps the first course floor's layout.
        const stage_course_floor f =
            stage_course_make(stage_gallery_floor(c.id) ? stage_course_ids[0] : c.id);
        if (stage_family_ref ref; stage_family_find(c.id, &ref)) levels.insert(ref.level);
        load_stage(c.id, 0);
        ASSERT_NE(stage_def, nullptr);
        // The Beginner course's bonus floors (its hand-made banana field
        // and one of the family) are cleared by taking every banana.
        const play_result r = play(f, time_limit_ticks(c.id), stage_in_special_list(c.id));
        EXPECT_TRUE(r.goal) << (r.fell ? "fell out" : "time over") << " at tick " << r.ticks
                            << " at (" << r.last.x << ", " << r.last.y << ", " << r.last.z << ")";
        if (c.ferry) {
            EXPECT_GT(r.carried, 3.0f) << "not carried across by a ferry";
        }
    }
    EXPECT_EQ(levels.size(), size_t(STAGE_FAMILY_LEVELS));
}

// The features floor's lift moves only once its switch plays it: the
// replay recorder keeps its play state, frame by frame, so that a replay
// shows the lift rising when it rose. That takes the stage's switch list
// naming the lift's animation.
TEST_F(StagePlay, TheFeaturesFloorsSwitchPlayedLiftIsKeptByTheReplay) {
    load_stage(907, 0);
    ASSERT_NE(stage_def, nullptr);
    const replay_track_plan plan = replay_current_plan();
    ASSERT_EQ(plan.a_count, 1);
    const coli_header& lift = stage_def->groups[plan.a_groups[0]];
    ASSERT_NE(lift.anim, nullptr);
    ASSERT_EQ(lift.switches.count, 1u);
    EXPECT_EQ(lift.switches.items[0].anim_id, lift.anim_id);
}

// A competition of as many players as the floor's sky level (three on
// both) loads the floor's "_sky" file on the two sky stages the courses and
// the story name: the floor itself, start and goal where the plain file
// has them, played to its goal, without the scenery the sky ball stands in
// for; never the first stage the loader falls back on.
TEST_F(StagePlay, ACompetitionOfEnoughPlayersPlaysTheSkyFileOfItsFloor) {
    for (const s32 id : {133, 635}) {
        SCOPED_TRACE(id);
        const stage_course_floor f = stage_course_make(id);
        mode.game_kind = GAME_KIND_COMPETITION;
        mode.player_count = 3;
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        char want[32];
        std::snprintf(want, sizeof want, "STAGE%03d_sky.lz", id);
        EXPECT_STREQ(stage_def_file, want);
        EXPECT_EQ(stage_def->bg_objects.count, 0u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(stage_def->start->pos[k], f.stage.start.pos[size_t(k)]);
        const play_result r = play(f, time_limit_ticks(id));
        EXPECT_TRUE(r.goal) << (r.fell ? "fell out" : "time over") << " at tick " << r.ticks;
    }
}

// Every stage feature the stage files can carry is on a floor a course or
// the story names, as the game loads it: wormholes, sliding bars, switches
// in a group's list, standing cones, spheres and cylinders, fall-out boxes,
// animated effect models, an octree group, a model of more than one level
// of detail, a model of the late pass, and light and fog animation.
TEST_F(StagePlay, EveryStageFeatureIsOnAFloorAPlayerReaches) {
    const auto any_group = [](auto has) {
        for (u32 g = 0; g < stage_def->group_count; ++g)
            if (has(stage_def->groups[g])) return true;
        return false;
    };
    const auto any_model = [](auto has) {
        for (u32 i = 0; i < stage_def->model_defs.count; ++i)
            if (has(stage_def->model_defs.items[i])) return true;
        return false;
    };
    struct feature {
        const char* name;
        std::function<bool()> on_floor;
        bool seen = false;
    };
    feature features[] = {
        {"wormhole", [] { return stage_def->wormholes.count > 0; }},
        {"sliding bar",
         [&] { return any_group([](const coli_header& h) { return h.bars.count > 0; }); }},
        {"switch",
         [&] { return any_group([](const coli_header& h) { return h.switches.count > 0; }); }},
        {"cone", [&] { return any_group([](const coli_header& h) { return h.cones.count > 0; }); }},
        {"sphere",
         [&] { return any_group([](const coli_header& h) { return h.spheres.count > 0; }); }},
        {"cylinder",
         [&] { return any_group([](const coli_header& h) { return h.cylinders.count > 0; }); }},
        {"octree",
         [&] {
             return any_group(
                 [](const coli_header& h) { return h.tree.get() && h.tree.get()->kind == STAGE_TREE_OCTREE; });
         }},
        {"levels of detail",
         [&] { return any_model([](const stage_model_def& d) { return d.lod_count > 1; }); }},
        {"late pass",
         [&] {
             return any_model(
                 [](const stage_model_def& d) { return (d.flags & STAGE_MODEL_LATE) != 0; });
         }},
        {"fall-out box",
         [&] {
             return any_group([](const coli_header& h) { return h.fallout_boxes.count > 0; });
         }},
        {"effect model", [] { return stage_def->effect_models.count > 0; }},
        {"light animation", [] { return stage_def->light_anims.count > 0; }},
        {"fog animation", [] { return bool(stage_def->fog_anim); }},
    };
    for (s32 id : named_floors()) {
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr) << id;
        for (feature& f : features)
            f.seen = f.seen || f.on_floor();
    }
    for (const feature& f : features)
        EXPECT_TRUE(f.seen) << f.name;
}

// Every named floor, not a sample, played to its end within its time by
// the same stick: to its goal, a bonus floor past its every banana. It
// takes minutes, so CI's run leaves it out: scripts/play-floors runs it
// (KOVIR_FLOORS="212 215" plays only those).
TEST_F(StagePlay, DISABLED_EveryNamedFloorIsPlayedToItsEnd) {
    std::vector<s32> ids = named_floors();
    if (const char* only = std::getenv("KOVIR_FLOORS")) {
        std::set<s32> wanted;
        for (char* end = nullptr;; only = end) {
            const long id = std::strtol(only, &end, 10);
            if (end == only) break;
            wanted.insert(s32(id));
        }
        std::erase_if(ids, [&](s32 id) { return !wanted.count(id); });
    }
    s32 finished = 0, bonus_floors = 0;
    // The ripple field has no course layout for the stick to read: the
    // game's own run plays it to its goal (ShapeFieldEndToEnd).
    std::erase(ids, STAGE_SHAPE_FIELD_ID);
    for (s32 id : ids) {
        SCOPED_TRACE(id);
        const stage_course_floor f =
            stage_course_make(stage_gallery_floor(id) ? stage_course_ids[0] : id);
        load_stage(id, 0);
        ASSERT_NE(stage_def, nullptr);
        // A bonus floor is finished by taking its every banana.
        const bool bonus = stage_in_special_list(id);
        bonus_floors += bonus;
        const play_result r = play(f, time_limit_ticks(id), bonus);
        EXPECT_TRUE(r.goal) << "stage " << id << (bonus ? " (every banana)" : "") << ": "
                            << (r.fell ? "fell out" : "time over") << " at tick " << r.ticks
                            << " at (" << r.last.x << ", " << r.last.y << ", " << r.last.z << ")";
        finished += r.goal;
    }
    std::printf("floors played to their ends: %d of %zu (%d bonus floors by every banana)\n",
                finished, ids.size(), bonus_floors);
}

} // namespace
