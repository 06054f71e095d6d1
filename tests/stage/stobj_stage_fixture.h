// Stage-object tests over a StageBuilder stage made current with its group
// states, as the loader leaves it, with the object and item events ready.
#pragma once
#include "core/debug/debug_mode.h"
#include "core/memory/pool.h"
#include "core/mode/event.h"
#include "core/os/frame_clock.h"
#include "stage/info.h"
#include "stage/stage_event.h"
#include "stage/stage_fixture.h"
#include "stage/stage_load.h"
#include "stage/stobj.h"
#include "stage/stobj_types.h"
#include "stage/world.h"
#include "world/ball_record.h"

#include <cstring>
#include <vector>

namespace test_support {

// Brings the pools, the type table, the ball records, the tick rate and the event states to a
// known start before each test, and takes them down afterwards. A test describes a stage in a
// StageBuilder and passes it to load, which makes it current before creating the group handlers.
// Since load does not call stobj_init, the test does so itself before it looks objects up by type
// and steps them.
class stobj_stage_test : public stage_heap_test {
  protected:
    void SetUp() override {
        stage_heap_test::SetUp();
        pool_init_all();
        tick_rate = 60;
        tick_rate_f = 60.0f;
        debug_flags = 0;
        info = info_record{};
        stage_id = 1;
        stage_state = {};
        global_gravity = {0, -1, 0};
        for (ball& b : ball_pool)
            b = ball{};
        nowball = nullptr;
        stobj_type_table_reset();
        sounds().clear();
        stobj_sound_hook = [](s32 label) { sounds().push_back(label); };
        event_set_state(EVENT_STOBJ, STAT_NORMAL);
        event_set_state(EVENT_ITEM, STAT_NULL);
    }
    void TearDown() override {
        // Objects go first, while the stage and its handlers still exist; the rest then undoes
        // load in reverse, handlers before stage.
        stobj_dest(0);
        stobj_sound_hook = nullptr;
        event_set_state(EVENT_STOBJ, STAT_NULL);
        stage_group_handlers_free();
        drop_stage();
        stage_heap_test::TearDown();
    }
    void load(const StageBuilder& b) {
        make_stage_current(b);
        stage_group_handlers_create();
    }
    // The countdown of nth sits last in the condition, so it moves on live matches alone: nth = 1
    // passes over the first and returns the second. Too few matches give nullptr.
    static stobj* find_type(s16 type, s32 nth = 0) {
        for (stobj& o : stobj_pool)
            if (pool_table[POOL_STOBJ].status[o.slot] && o.type == type && nth-- == 0) return &o;
        return nullptr;
    }
    static s32 count_type(s16 type) {
        s32 n = 0;
        for (stobj& o : stobj_pool)
            n += pool_table[POOL_STOBJ].status[o.slot] && o.type == type;
        return n;
    }
    static ball* ball_at(s32 slot, vec3 prev, vec3 pos, vec3 vel) {
        ball* b = &ball_pool[slot];
        b->status = BALL_ACTIVE;
        b->previous_position = prev;
        b->position = pos;
        b->velocity = vel;
        b->radius = 0.5f;
        b->restitution = 0.5f;
        b->gravity = 0.01f;
        b->player = s8(slot);
        return b;
    }
    static std::vector<s32>& sounds() {
        static std::vector<s32> s;
        return s;
    }
};

} // namespace test_support
