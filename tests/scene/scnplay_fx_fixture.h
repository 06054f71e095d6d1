// Console memory, the effect pool and small hand-made model sets for the
// cut-scene effect tests: props and records made in the OS heap (their
// addresses go into 32-bit model words), and every description the
// recipes hand to the pool kept in creation order.
#pragma once
#include "effect/effect.h"
#include "ball/bg_guest.h"
#include "core/math/math_mtx.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/os.h"
#include "render/common_sets.h"
#include "render/qeload_format.h"
#include "scene/scn_curve.h"
#include "scene/scnplay.h"
#include "scene/scnplay_fx_default.h"
#include "stage/stage_load.h"
#include "support/effect_walk.h"

#include "scnplay_fx_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Lets a test see what a cut-scene effect recipe asks the pool for, without running real effect
// handlers. SetUp builds a fresh heap and swaps the handlers of kinds 5 and 39 to 67 for one whose
// init copies the new entry into fx_made. A test then builds objects and model sets, makes a
// record on them and calls update, which sends the update message, moves the global tick and
// returns how far fx_made has grown. TearDown frees the records while their heap still exists and
// gives up the arena last.
inline std::vector<effect_entry> fx_made;

inline void fx_record_init(effect_entry* e) {
    // A copy, not the pointer, so that the test still reads the values the recipe wrote after the
    // pool entry has changed or been reused.
    fx_made.push_back(*e);
}

class FxTest : public testing::Test {
  protected:
    void SetUp() override {
        OSInit();
        // OSInitAlloc takes its heap table from the arena and returns the new low end, so the heap
        // has to start there and not at the old OSGetArenaLo().
        void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
        heap = OSCreateHeap(lo, OSGetArenaHi());
        OSSetCurrentHeap(heap);
        tick_rate = 50;
        tick_rate_f = 50.0f;
        game_tick_counter = 1;
        // The fixed seed and the tick of 1 give each test the same random sequence and phase,
        // whichever test ran before.
        game_srand(71);
        scnplay_clear();
        scnplay_fx_list.next = nullptr;
        effect_walk_reset();
        event_set_state(EVENT_EFFECT, STAT_NORMAL);
        // Saved before the loop of replacements, because kind 5 gets its own handlers back in
        // TearDown while 39 to 67 are simply cleared.
        saved_star = {effect_kind_tables.init[5], effect_kind_tables.main[5], effect_kind_tables.draw[5], effect_kind_tables.exit[5]};
        const effect_ops record = {fx_record_init, nullptr, nullptr, nullptr};
        effect_kind_set(5, &record);
        for (s32 k = 39; k <= 67; ++k) effect_kind_set(k, &record);
        saved_sets[0] = stage_gma;
        saved_sets[1] = bg_guest_bg_models;
        saved_sets[2] = common_gma;
        saved_sets[3] = efcmdl_gma;
        // With no sets loaded, a recipe can find only the models that the test itself supplies.
        stage_gma = bg_guest_bg_models = common_gma = efcmdl_gma = nullptr;
        fx_made.clear();
    }
    void TearDown() override {
        // Must come before OSFreeArena: the records and the objects they point to lie in that
        // heap.
        scnplay_fx_free_all();
        effect_kind_set(5, &saved_star);
        for (s32 k = 39; k <= 67; ++k) effect_kind_set(k, nullptr);
        effect_exit(0);
        event_set_state(EVENT_EFFECT, STAT_NULL);
        stage_gma = saved_sets[0];
        bg_guest_bg_models = saved_sets[1];
        common_gma = saved_sets[2];
        efcmdl_gma = saved_sets[3];
        scnplay_clear();
        OSFreeArena();
    }

    void* alloc(u32 size) { return scnplay_test_alloc(size, heap); }
    const char* text(const std::string& s) {
        char* p = static_cast<char*>(alloc(u32(s.size() + 1)));
        // Copies the terminator too, so "PROP" takes five bytes.
        std::memcpy(p, s.c_str(), s.size() + 1);
        return p;
    }
    // A model set of the named models, each with its bounding-sphere centre.
    struct named_model {
        std::string name;
        vec3 centre;
    };
    gma_model_set* model_set(const std::vector<named_model>& models) {
        auto* set = static_cast<gma_model_set*>(alloc(sizeof(gma_model_set)));
        // One entry more than there are models; it stays zeroed and is not in count. Three models
        // give four entries and a count of 3.
        auto* entries = static_cast<gma_entry*>(alloc(u32(sizeof(gma_entry) * (models.size() + 1))));
        for (size_t i = 0; i < models.size(); ++i) {
            auto* m = static_cast<gcmf_model*>(alloc(sizeof(gcmf_model)));
            m->magic = GCMF_MAGIC;
            m->centre[0] = models[i].centre.x;
            m->centre[1] = models[i].centre.y;
            m->centre[2] = models[i].centre.z;
            m->radius = 1.0f;
            entries[i].model = m;
            entries[i].name = const_cast<char*>(text(models[i].name));
        }
        set->count = u32(models.size());
        set->entries = entries;
        return set;
    }
    // Entries hold 32-bit words, hence the two get() calls. The index must be below count.
    gcmf_model* model_of(gma_model_set* set, u32 i) { return set->entries.get()[i].model.get(); }

    // A scene object of one node at p with a uniform scale.
    scnplay_object* object(u16 kind, const char* name, vec3 p, f32 scale) {
        auto* o = static_cast<scnplay_object*>(alloc(sizeof(scnplay_object)));
        o->kind = kind;
        o->name = text(name);
        // Two node states are allocated and only the first is filled; the second keeps its zero
        // flags.
        o->nodes = static_cast<scn_node_state*>(alloc(2 * sizeof(scn_node_state)));
        o->nodes[0].flags = SCN_NODE_CREATED;
        o->nodes[0].scale = {scale, scale, scale};
        o->nodes[0].position = p;
        mtx_identity(&o->world);
        place(o, p);
        return o;
    }
    // Moves the world matrix and the first node together, so that a recipe reading either one sees
    // the same place. Call it between updates to make a prop move.
    static void place(scnplay_object* o, vec3 p) {
        o->world[3][0] = p.x;
        o->world[3][1] = p.y;
        o->world[3][2] = p.z;
        if (o->nodes) o->nodes[0].position = p;
    }
    scnplay_fx_default_record* record(s32 type, scnplay_object* o) {
        // The record is linked and has had its init message when this returns, so model sets and
        // scene state that init reads must be in place beforehand.
        return reinterpret_cast<scnplay_fx_default_record*>(scnplay_test_record(type, o, heap));
    }
    // n updates, one global tick apart; the number of effects they made.
    size_t update(scnplay_fx_default_record* r, s32 n = 1) {
        const size_t before = fx_made.size();
        for (s32 i = 0; i < n; ++i) {
            scnplay_fx_send(&r->head, SCNPLAY_FX_UPDATE);
            // The tick moves after the send, so the first update sees the value the test has set:
            // with 57 set, one update runs at 57 and leaves 58.
            ++game_tick_counter;
        }
        return fx_made.size() - before;
    }
    static std::vector<s32> kinds_of(const std::vector<effect_entry>& made, size_t from = 0) {
        std::vector<s32> out;
        for (size_t i = from; i < made.size(); ++i) out.push_back(made[i].kind);
        return out;
    }

    s32 heap = -1;
    effect_ops saved_star{};
    gma_model_set* saved_sets[4] = {};
};
