// Small cut-scene effects that keep state for their owner to draw: a gun in
// a character's hand and its muzzle (type 23), a gun beam fading in (24), a
// lens flare on a scene object (47), and screen effects over a picture
// buffer of half the frame's size whose numbers move (39, 41, 42, 49).
#pragma once
#include "core/math/math_types.h"
#include "render/gs_texture.h"
#include "scene/scnplay_fx.h"

struct gcmf_model;

struct scnplay_fx_gun_record {
    scnplay_fx_entry head;
    vec3 muzzle;
    vec3 muzzle_vel;
    vec3 beam_offset;
    vec3 beam_point;
    vec3 beam_vel;
    vec3 dir;
    vec3 size;
    f32 scale;
    s16 angle[3];
    gcmf_model* model; // "GUN" of the stage
    mtx transform;     // where the gun is drawn
};

struct scnplay_fx_beam_record {
    scnplay_fx_entry head;
    gcmf_model* beam;
    gcmf_model* light;
    f32 intensity; // 1 - 0.8^n after n updates
    s32 tick;
};

constexpr s32 SCNPLAY_FX_FLARE_POINTS = 20;
struct scnplay_fx_flare_list {
    s32 count;
    void* entries;
};
struct scnplay_fx_flare_record {
    scnplay_fx_entry head;
    gcmf_model* model;
    vec3 spiral[SCNPLAY_FX_FLARE_POINTS];
    u8 cleared[64];
    scnplay_fx_flare_list lists[4];
};

// Types 39 and 41.
struct scnplay_fx_screen_record {
    scnplay_fx_entry head;
    void* buffer;
    u32 words[2];
    f32 p, v;     // 39: the falling value and its speed
    f32 angle;    // 41
    f32 speed;    // 41
    f32 a, b, c;
    // The picture in VRAM that the director copies each view into, made
    // over the buffer when first drawn (tex_live) and released on free.
    texture_object tex;
    u8 tex_live;
};

// Types 42 and 49.
struct scnplay_fx_shake_record {
    scnplay_fx_entry head;
    f32 intensity;
    u8 flag;
    void* buffer;
    vec3 p, q;
    f32 random[2];
    f32 factor;
    f32 angle[2];
    u32 model_word; // from model 20 of the effect set
    texture_object tex; // as the screen record's
    u8 tex_live;
};

s32 scnplay_fx_gun(scnplay_fx_entry* fx, s32 message);          // 23
s32 scnplay_fx_gun_beam(scnplay_fx_entry* fx, s32 message);     // 24
s32 scnplay_fx_object_flare(scnplay_fx_entry* fx, s32 message); // 47
s32 scnplay_fx_screen_fall(scnplay_fx_entry* fx, s32 message);  // 39
s32 scnplay_fx_screen_swirl(scnplay_fx_entry* fx, s32 message); // 41
s32 scnplay_fx_screen_shake(scnplay_fx_entry* fx, s32 message); // 42, 49

// The bytes of a screen effect's picture buffer.
u32 scnplay_fx_screen_buffer_size();
// The side of the square picture a screen effect's buffer holds: half the
// frame, at the power of two the texture unit takes.
constexpr u32 SCNPLAY_FX_SCREEN_SIDE = 256;
// Gives back a screen effect's VRAM picture (before its buffer goes).
void scnplay_fx_screen_texture_release(texture_object* tex, u8* live);
