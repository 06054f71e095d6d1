// Hand-made characters for the cut-scene effect tests: an ape record with a
// body pose whose joints sit where the test puts them (character space),
// registered in an ape slot, and a one-floor stage made the loaded stage.
#pragma once
#include "scnplay_fx_fixture.h"

#include "background/background.h"
#include "ball/ape.h"
#include "stage/stage_probe.h"
#include "stage/stage_writer.h"
#include "stage/stcoli.h"

#include <array>

class FxCharacterTest : public FxTest {
  protected:
    static constexpr s32 JOINTS = 30;
    void TearDown() override {
        for (ape*& a : ape_slots) a = nullptr;
        stage_def = nullptr;
        coli_group_states = nullptr;
        bg_type = saved_bg_type;
        FxTest::TearDown();
    }
    void SetUp() override {
        FxTest::SetUp();
        saved_bg_type = bg_type;
        bg_type = 0;
    }

    // A character of a kind at p, scale s, every joint at `joint_at`
    // (character space), in ape slot `slot`.
    ape* character(s32 kind, vec3 p, f32 s, vec3 joint_at = {0, 0, 0}, s32 slot = 0) {
        auto* a = static_cast<ape*>(alloc(sizeof(ape)));
        a->kind = kind;
        a->position = p;
        a->scale = s;
        a->facing = {0, 0, 0, 1};
        a->body = static_cast<pose*>(alloc(sizeof(pose)));
        a->body->joint_count = JOINTS;
        a->body->joints = static_cast<pose_joint*>(alloc(JOINTS * sizeof(pose_joint)));
        for (s32 j = 0; j < JOINTS; ++j) set_joint(a, j, joint_at);
        a->slot = slot;
        ape_slots[slot] = a;
        return a;
    }
    static void set_joint(ape* a, s32 j, vec3 at) {
        mtx& m = a->body->joints[j].world;
        mtx_identity(&m);
        m[3][0] = at.x;
        m[3][1] = at.y;
        m[3][2] = at.z;
    }
    scnplay_object* character_object(ape* a, u16 link = 1) {
        scnplay_object* o = object(SCN_KIND_CHARACTER, "APE", a->position, a->scale);
        o->character = a;
        o->link = link;
        return o;
    }
    // A record of any type, made and initialised as the director does.
    template <typename T = scnplay_fx_entry>
    T* make(s32 type, scnplay_object* o) {
        return reinterpret_cast<T*>(record(type, o));
    }
    size_t send(void* fx, s32 message, s32 n = 1) {
        const size_t before = fx_made.size();
        for (s32 i = 0; i < n; ++i) scnplay_fx_send(static_cast<scnplay_fx_entry*>(fx), message);
        return fx_made.size() - before;
    }
    // A floor over [-5, 5] x [-5, 5] at height y.
    void floor_at(f32 y) {
        StageBuilder b;
        b.groups.resize(1);
        b.add_floor(0, -5, -5, 5, 5, y);
        image_ = b.image();
        u8* copy = static_cast<u8*>(alloc(u32(image_.size() + 32)));
        std::memcpy(copy, image_.data(), image_.size());
        stage_def = stcoli_relocate(copy, u32(image_.size()), "STAGE000.lz");
        auto* states = static_cast<coli_group_state*>(alloc(sizeof(coli_group_state)));
        mtx_identity(&states->current);
        mtx_identity(&states->previous);
        coli_group_states = states;
    }

    s16 saved_bg_type = 0;
    std::vector<u8> image_;
};
