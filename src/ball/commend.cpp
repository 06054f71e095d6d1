// The commend line-up: start and end, the COMMEND event, the draw, the
// queries the camera, effects and reactions use, and the test screen.
#include "ball/commend.h"

#include "world/bg_record.h"
#include "effect/effect.h"
#include "ball/ape.h"
#include "ball/ball_draw.h"
#include "ball/camera.h"
#include "core/debug/debug_mode.h"
#include "core/debug/debug_text.h"
#include "core/disc/GCDVDEmu.h"
#include "core/disc/file_request.h"
#include "core/math/math_angle.h"
#include "core/math/math_mtx.h"
#include "core/memory/alloc.h"
#include "core/mode/event.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "core/os/game_rand.h"
#include "core/os/language.h"
#include "core/os/os.h"
#include "core/pad/pad.h"
#include "render/draw_sync.h"
#include "render/model_disp.h"
#include "render/model_helpers.h"
#include "render/qeload.h"
#include "render/qeload_format.h"
#include "render/text.h"
#include "sound/sound_request.h"
#include "stage/keyframe_curve.h"
#include "stage/stage_draw.h"
#include "stage/stage_load.h"
#include "stage/stage_probe.h"
#include "world/ball_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Everything here works on one shared record of slots, each with an ape, a pedestal, a player and
// a computer mark. commend_start ranks the present players, fills the slots, picks the message and
// loads the models; commend_add_special and commend_row_start then alter that result, so they come
// after it. commend_main steps the apes, and commend_draw draws the scene under an extra view
// matrix. The timer of camera 0 decides when the line-up has been passed, which starts the sound
// cues and shows the banner. commend_end releases the apes and models, and commend_start calls it
// first.
commend_lineup commend_state_record;

namespace {

// Some literals are split after a hex escape because the escape would otherwise take in the next
// letters: "\xDC" followed directly by C would be read as one longer number.
const char* const text_congrats[LANGUAGE_COUNT] = {
    "CONGRATULATIONS!",
    "GL\xDC"
    "CKWUNSCH!",
    "F\xC9LICITATIONS!",
    "\xA1"
    "ENHORABUENA!",
    "CONGRATULAZIONI!",
    "\x82\xA8\x82\xDF\x82\xC5\x82\xC6\x82\xA4\x82\xB2\x82\xB4\x82\xA2\x82\xDC\x82\xB7!"};
const char* const text_lose[LANGUAGE_COUNT] = {
    "YOU LOSE",      " DU VERL.", "TU AS PERDU",
    "T\xDA PIERDES", "HAI PERSO", "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x82\xDC\x82\xAF"};
const char* const text_retire[LANGUAGE_COUNT] = {"YOU RETIRE",
                                                 "AUFGABE",
                                                 "ABANDON",
                                                 "TE RETIRAS",
                                                 "TI RITIRI",
                                                 "\x83\x8A\x83^\x83"
                                                 "C\x83"
                                                 "A"};
const char* const text_com[LANGUAGE_COUNT] = {"COM WINS",     " COM GEW.",
                                              "ORD GAGNE",    "COM GANA",
                                              "VINCE LA CPU", "CPU\x82\xCC\x82\xA9\x82\xBF"};
const char* const text_1p[LANGUAGE_COUNT] = {
    "1P WINS", " SP.1 GEW.", "J1 A GAGN\xC9", "J1 GANA", "G1 HA VINTO", "1P\x82\xCC\x82\xA9\x82\xBF"};
const char* const text_2p[LANGUAGE_COUNT] = {
    "2P WINS", " SP.2 GEW.", "J2 A GAGN\xC9", "J2 GANA", "G2 HA VINTO", "2P\x82\xCC\x82\xA9\x82\xBF"};
const char* const text_3p[LANGUAGE_COUNT] = {
    "3P WINS", " SP.3 GEW.", "J3 A GAGN\xC9", "J3 GANA", "G3 HA VINTO", "3P\x82\xCC\x82\xA9\x82\xBF"};
const char* const text_4p[LANGUAGE_COUNT] = {
    "4P WINS", " SP.4 GEW.", "J4 A GAGN\xC9", "J4 GANA", "G4 HA VINTO", "4P\x82\xCC\x82\xA9\x82\xBF"};
const char* const text_draw[LANGUAGE_COUNT] = {"DRAW GAME", "UNENTSCH.", "NUL",
                                               "EMP.",      "PAREGGIO",  "DRAW GAME"};
const char* const text_rank_in[LANGUAGE_COUNT] = {"RANK IN",
                                                  "RANG",
                                                  "CLASSEMENT",
                                                  "POSICI\xD3N",
                                                  "CLASSIFICA",
                                                  ("\x83\x89\x83\x93\x83N\x83"
                                                   "C\x83\x93")};
const char* const text_empty[LANGUAGE_COUNT] = {"", "", "", "", "", ""};
const char* const text_you_win[LANGUAGE_COUNT] = {
    "YOU WIN",     " DU GEW.",  "TU AS GAGN\xC9",
    "T\xDA GANAS", "HAI VINTO", "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x82\xA9\x82\xBF"};

constexpr commend_cue cues_congrats[] = {{0, 489}};
// The cue clock counts up from 0, so tick -1 is never reached and the row stays silent.
constexpr commend_cue cues_none[] = {{-1, 0}};
constexpr commend_cue cues_lose[] = {{0, 496}};
constexpr commend_cue cues_retire[] = {{0, 475}};
constexpr commend_cue cues_com[] = {{0, 489}};
// Each cue is a tick and a sound label: 489 plays as the line-up is passed, 490 comes 130 ticks
// later and 495 at tick 190.
constexpr commend_cue cues_1p[] = {{0, 489}, {130, 490}, {190, 495}};
constexpr commend_cue cues_2p[] = {{0, 489}, {130, 491}, {190, 495}};
constexpr commend_cue cues_3p[] = {{0, 489}, {130, 492}, {190, 495}};
constexpr commend_cue cues_4p[] = {{0, 489}, {130, 493}, {190, 495}};
constexpr commend_cue cues_rank_in[] = {{0, 489}, {130, 494}};
constexpr commend_cue cues_you_win[] = {{0, 489}, {130, 497}};

// Camera ticks spent on each counted slot: four slots are passed at 1088.
constexpr u32 TRAVEL_PER_SLOT = 272;
// The clock stops here so that it cannot run on for ever. Cue ticks must stay below this value:
// one at 600 would play again on each further tick, and a later one would not play at all.
constexpr s32 CUE_CLOCK_END = 600;
// Angle units per degree, 65536 / 360.
constexpr f32 DEG = 182.04445f;

// Commend model set entries.
constexpr u32 MODEL_PROP = 1;
constexpr u32 MODEL_STAGE = 8;
constexpr u32 MODEL_ROW_STAGE = 0;
constexpr u32 MODEL_ROW_BLOCK = 2;
constexpr u32 MODEL_CROWN = 12;
constexpr u32 MODEL_BASE = 14;
constexpr u32 MODEL_GLYPH_OTHER = 52;
constexpr u32 pedestal_models[COMMEND_PEDESTALS] = {2, 3, 4, 10, 11};
// Common model set entries.
constexpr u32 COMMON_PLATE_COM = 9;
constexpr u32 COMMON_SHADOW = 87;

constexpr f32 plate_colours[COMMEND_PLATE_PLAYERS][3] = {
    {1, 0, 0}, {0, 0.3f, 1}, {1, 0.9f, 0}, {0, 0.8f, 0}};
constexpr f32 shadow_sizes[4] = {0.25f, 0.25f, 0.15f, 0.35f};

constexpr f32 fan_x[COMMEND_SLOTS] = {1, 0, -1, -2, 2, -3, 3, -4};
constexpr f32 fan_z[COMMEND_SLOTS] = {0, 0, 0, 0, 0.3f, 0.3f, 0.6f, 0.6f};

// The banner letters turn by this curve (degrees over 200 ticks).
constexpr keyframe_key banner_turn[7] = {
    {2, 0, 0, -1.0f, -0.78255f},
    {2, 18.389418f, -62.618912f, -2.58385f, -2.58385f},
    {2, 35.516823f, -74.26487f, 0.187235f, 0.187235f},
    {2, 49.63942f, -50.972954f, 3.229811f, 3.229811f},
    {2, 79.387016f, 337.22568f, 7.438351f, 7.438351f},
    {2, 139.48317f, 329.4617f, 0, 0},
    {2, 200, 360, 0, -1.0f},
};

struct glyph {
    u8 byte;
    u8 model;
};
constexpr glyph glyphs[] = {
    {'A', 16}, {'B', 17}, {'C', 18},  {'D', 19},  {'E', 20},  {'!', 21}, {'4', 22},
    {'G', 23}, {'I', 24}, {'L', 25},  {'M', 26},  {'N', 27},  {'O', 28}, {'1', 29},
    {'P', 30}, {'R', 31}, {'S', 32},  {'T', 33},  {'3', 34},  {'2', 35}, {'U', 36},
    {'W', 37}, {'Y', 38}, {'8', 39},  {'F', 40},  {'5', 41},  {'H', 42}, {'J', 43},
    {'K', 44}, {'9', 45}, {'Q', 46},  {'7', 47},  {'6', 48},  {'V', 49}, {'X', 50},
    {'Z', 51}, {'0', 52}, {0xC9, 53}, {0xDA, 54}, {0xDC, 55}, {'.', 56}, {0xA1, 21},
};

commend_lineup& st = commend_state_record;

bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

// A set that failed to load or an index past its end gives null, which draw_at accepts, so a
// missing model is simply not drawn.
gcmf_model* set_model(gma_model_set* set, u32 i) {
    if (!set || i >= set->count) return nullptr;
    return set->entries.get()[i].model.get();
}

gcmf_model* commend_model(u32 i) {
    return set_model(st.models, i);
}

// The line-up has no travel clock of its own; camera 0 must be running the line-up shot for this
// value to mean anything.
s32 travel() {
    return camera_pool[0].timer;
}

// A lone player stands at the winner's height whatever the rank was.
f32 slot_height(s32 slot) {
    if (st.flags & COMMEND_ALONE) return commend_pedestal_heights[0];
    s32 p = std::clamp<s32>(st.pedestal[slot], 0, COMMEND_PEDESTALS - 1);
    return commend_pedestal_heights[p];
}

// The apes of the slots, first to last, that are there.
template <typename F> void for_each_ape(F f) {
    for (s32 i = 0; i < COMMEND_SLOTS; ++i)
        if (st.apes[i]) f(i, st.apes[i]);
}

// The counter packs three values: pedestal in the low byte, player from bit 8, slot from bit 16.
// The low byte also goes to the ape's script as RC_COMMEND, and commend_draw gives a prop to an
// ape whose low byte is 0. Returns null if no ape could be created, so callers must check.
ape* make_ape(s32 kind, s32 lod, u32 counter, s32 colour) {
    ape* a = ape_create(std::clamp(kind, 0, APE_KINDS - 1), lod, 26);
    if (!a) return nullptr;
    a->flags |= APE_FLAG_NO_BODY_OFFSET;
    a->counter = counter;
    a->colour = u8(colour);
    a->facing = {0, 0, 0, 1};
    ape_rc_set_param(a, RC_COMMEND, s32(counter & 0xFF));
    ape_rc_exec(a);
    return a;
}

void draw_at(gcmf_model* m, bool translucent) {
    if (!m) return;
    mtx_load_current();
    if (translucent)
        model_draw_alpha(m);
    else
        model_draw(m);
}

void commend_draw_pedestals() {
    for (s32 i = 0; i < st.character_count && i < COMMEND_SLOTS; ++i) {
        vec3 p = commend_slot_pos(i);
        mtx_a_push();
        mtx_a_from_mtx_b_translate_v(&p);
        mtx_a_rotate_y(s16(0x8000));
        draw_at(commend_model(MODEL_BASE), false);
        s32 ped = st.pedestal[i];
        if (ped >= 0 && ped < COMMEND_PEDESTALS) {
            // The crown model replaces the ordinary first pedestal in a two-player line-up with a
            // single winner, or for each first place once COMMEND_CROWNS is set.
            bool crown =
                ped == 0 && ((st.character_count == 2 && !(st.flags & COMMEND_ALL_FIRST)) ||
                             (st.flags & COMMEND_CROWNS));
            draw_at(commend_model(crown ? MODEL_CROWN : pedestal_models[ped]), false);
        }
        mtx_a_pop();
    }
    if ((st.flags & COMMEND_SPECIAL) && st.apes[4]) {
        mtx_a_push();
        mtx_a_from_mtx_b_translate_v(&st.apes[4]->position);
        mtx_a_rotate_y(s16(0x8000));
        draw_at(commend_model(MODEL_BASE), false);
        draw_at(commend_model(MODEL_CROWN), false);
        mtx_a_pop();
    }
}

void draw_shadows() {
    gcmf_model* shadow = ball_common_model(COMMON_SHADOW);
    if (!shadow) return;
    // Colour and depth mode outlast this function, so both are put back after the loop. The return
    // for a missing model comes before they are changed.
    model_disp_set_color(0.25f, 0.25f, 0.25f, 0.25f);
    model_disp_set_depth_mode(1, 3, 0);
    for (s32 i = 0; i < st.character_count && i < COMMEND_SLOTS; ++i) {
        ape* a = st.apes[i];
        if (!a) continue;
        vec3 root = {0, 0, 0};
        if (mtx* j = a->skel ? ape_get_joint_matrix(a, 0) : nullptr)
            root = {(*j)[3][0], (*j)[3][1], (*j)[3][2]};
        f32 s = shadow_sizes[std::clamp(a->kind, 0, 3)];
        // The shadow keeps its full size up to a height of s, then shrinks evenly and is gone at 9
        // * s. With s = 0.25, a root at 1.25 gives 1 - 1.0 / 2.0 = 0.5, so a size of 0.125.
        f32 h = root.y;
        if (h > 9 * s) continue;
        if (h > s) s *= 1.0f - (h - s) / (8 * s);
        vec3 ground;
        mtx_a_push();
        // This chain leaves out the view, so ground comes out in line-up space. The root's height
        // is replaced by 0 to find the spot beneath it, and the view is applied afterwards.
        mtx_a_from_translate_v(&a->position);
        mtx_a_scale_uniform(a->scale);
        mtx_a_translate_v(&a->body_offset);
        mtx_a_mul_quat(&a->facing);
        mtx_a_tf_point_xyz(&ground, root.x, 0, root.z);
        mtx_a_from_mtx_b_translate_v(&ground);
        // Scaled toward the eye so that it lies just over the floor.
        for (s32 r = 0; r < 4; ++r)
            for (s32 c = 0; c < 3; ++c)
                mtx_a[r][c] *= 0.95f;
        // A quarter turn lays the model flat on the floor.
        mtx_a_rotate_x(0x4000);
        mtx_a_scale_uniform(s);
        mtx_load_current();
        model_draw_culled(shadow);
        mtx_a_pop();
    }
    model_disp_set_color(1, 1, 1, 1);
    model_disp_set_depth_mode(1, 3, 1);
}

void commend_draw_prop(ape* a) {
    gcmf_model* prop = commend_model(MODEL_PROP);
    if (!prop) return;
    mtx_a_push();
    // Only kind 0 takes the prop in hand: during node 2, or in node 1 once its motion is past
    // frame 150.5. Before that, or without a skeleton, hand stays null and the prop stands beside
    // the body's origin.
    bool held = a->kind == 0 &&
                (a->current_node == 2 || (a->current_node == 1 && ape_motion_frame(a) > 150.5f));
    mtx* hand = held && a->skel ? ape_get_joint_matrix(a, 3) : nullptr;
    if (hand) {
        mtx_a_from_mtx_b_translate_v(&a->position);
        mtx_a_mul_quat(&a->facing);
        mtx_a_scale_uniform(a->scale);
        mtx_a_mul_right(hand);
        mtx_a_scale_uniform(0.105f);
        mtx_a_translate(0.5765f, -0.2f, 6.1531f);
        mtx_a_rotate_z(-4406);
        mtx_a_rotate_y(-31712);
        mtx_a_rotate_x(16006);
        mtx_load_current();
        model_draw_culled(prop);
    } else {
        mtx_a_from_mtx_b_translate_v(&a->position);
        mtx_a_scale_uniform(a->scale);
        mtx_a_translate_v(&a->body_offset);
        mtx_a_mul_quat(&a->facing);
        // The props' curves are empty: they stand at the body's origin; the
        // kind-2 prop is turned about and moved a little forward.
        if (a->kind == 2) {
            mtx_a_translate(0, 0, 0.1f);
            mtx_a_rotate_y(s16(0x8000));
        }
        mtx_a_scale_uniform(0.1f);
        mtx_load_current();
        model_draw_alpha(prop);
    }
    mtx_a_pop();
}

void draw_plates() {
    if (st.character_count < 2 || (st.flags & COMMEND_ROW_OF_FIVE)) return;
    s32 n = st.character_count;
    if (st.flags & COMMEND_SPECIAL) n = std::min(n, 5);
    for (s32 i = 0; i < n && i < COMMEND_SLOTS; ++i) {
        s32 c = st.player[i];
        // commend_add_special recolours the apes in slots 0 to 3, so in that layout the plate
        // follows the ape's colour and not the slot's player number.
        if ((st.flags & COMMEND_SPECIAL) && st.apes[i]) c = st.apes[i]->colour;
        // Plates exist for players 0-3: the fan layout's players 4-7 get none.
        if (c < 0 || c >= COMMEND_PLATE_PLAYERS) continue;
        vec3 p = commend_slot_pos(i);
        p = {p.x + 0.3f, p.y - 0.125f, p.z - 0.4f};
        mtx_a_push();
        mtx_a_from_mtx_b_translate_v(&p);
        mtx_a_rotate_y(s16(0x8000));
        mtx_a_scale_uniform(0.25f);
        // Computers share one plate model tinted with the player's colour, so the tint is reset
        // after it. Humans have a model each, at entries 1, 3, 5 and 7.
        if (st.computer[i]) {
            model_disp_set_color(plate_colours[c][0], plate_colours[c][1], plate_colours[c][2], 1);
            draw_at(ball_common_model(COMMON_PLATE_COM), false);
            model_disp_set_color(1, 1, 1, 1);
        } else {
            draw_at(ball_common_model(u32(1 + 2 * c)), false);
        }
        mtx_a_pop();
    }
}

void sparkle() {
    vec3 centre;
    f32 radius;
    if (st.flags & COMMEND_ROW_OF_FIVE) {
        vec3 b;
        commend_bounds(&b);
        centre = {b.x, 3.8f, b.z};
        radius = 3.6f;
    } else if ((st.flags & COMMEND_SPECIAL) && st.apes[4]) {
        centre = {st.apes[4]->position.x, 3.8f, st.apes[4]->position.z};
        radius = 0.4f;
    } else {
        // Finds the extent of the first-place slots, so tied winners share one wider cloud. Two
        // winners one unit apart give a radius of 1.4. With nobody in first place nothing is
        // thrown.
        bool any = false;
        f32 x0 = 0, x1 = 0, z0 = 0, z1 = 0;
        for (s32 i = 0; i < commend_count() && i < COMMEND_SLOTS; ++i) {
            if (st.pedestal[i] != 0) continue;
            vec3 p = commend_slot_pos(i);
            if (!any) {
                x0 = x1 = p.x;
                z0 = z1 = p.z;
                any = true;
            }
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        }
        if (!any) return;
        centre = {0.5f * (x0 + x1), 3.8f, 0.5f * (z0 + z1)};
        radius = 0.4f + (x1 - x0);
    }
    if ((st.flags & COMMEND_SPARKLES_HALF) && (game_tick_counter & 1)) return;
    auto rnd = [] { return f32(game_rand()) / 2147483648.0f; };
    effect_entry e = {};
    e.kind = EFFECT_COMMEND_CONFETTI;
    // Both angles cover half a turn. The sine of the pitch is then not negative, so confetti
    // starts at or above the centre height, while the changing sign of its cosine still spreads it
    // to all sides. The distance runs from half the radius to the full radius.
    s16 yaw = s16(game_rand() & 0x7FFF), pitch = s16(game_rand() & 0x7FFF);
    f32 d = 0.5f * radius * (1.0f + rnd());
    f32 sy, cy, sp, cp;
    ang_sin_cos(yaw, &sy, &cy);
    ang_sin_cos(pitch, &sp, &cp);
    e.pos = {centre.x + d * cp * sy, centre.y + d * sp, centre.z + d * cp * cy};
    for (s16& r : e.rot)
        r = s16(game_rand() & 0x7FFF);
    e.scale[0] = 0.4f + 0.3f * rnd();
    e.player = s16(nowball ? nowball->player : 0);
    e.view_mask = u16(1u << (e.player & 15));
    effect_create(&e);
}

} // namespace

const f32 commend_pedestal_heights[COMMEND_PEDESTALS] = {1.0f, 0.65f, 0.4f, 0.0f, 0.0f};

// Row numbers matter: commend_message_pick returns them as literals, player messages start at row
// 5, and commend_draw adds row 1 beneath the rows that ask for a second line. The last number in
// each row must equal the length of its cue array, since commend_main reads that many cues.
const commend_message commend_messages[COMMEND_MESSAGES] = {
    {text_congrats, 1.65f, 0.25f, 0, cues_congrats, 1},
    {text_congrats, 1.9f, 0.22f, 0, cues_none, 1},
    {text_lose, 1.55f, 0.32f, 0, cues_lose, 1},
    {text_retire, 1.05f, 0.32f, 0, cues_retire, 1},
    {text_com, 1.43f, 0.32f, 1, cues_com, 1},
    {text_1p, 1.43f, 0.32f, 1, cues_1p, 3},
    {text_2p, 1.43f, 0.32f, 1, cues_2p, 3},
    {text_3p, 1.43f, 0.32f, 1, cues_3p, 3},
    {text_4p, 1.43f, 0.32f, 1, cues_4p, 3},
    {text_draw, 1.23f, 0.32f, 1, cues_none, 1},
    {text_rank_in, 1.43f, 0.32f, 1, cues_rank_in, 2},
    {text_empty, 0, 0, 0, cues_none, 1},
    {text_you_win, 1.43f, 0.32f, 1, cues_you_win, 2},
};

// Byte 0xA1 shares the model of '!', which commend_banner_draw turns upside down. A byte without
// an entry gets entry 52, the one '0' uses.
u32 commend_glyph_model(u8 byte) {
    for (const glyph& g : glyphs)
        if (g.byte == byte) return g.model;
    return MODEL_GLYPH_OTHER;
}

// This clears the pointers without freeing anything, so a running line-up must go through
// commend_end first.
void commend_init() {
    std::memset(static_cast<void*>(&st), 0, sizeof st);
}

void commend_dest(s32) {
    commend_end();
}

// Does nothing unless a line-up is active, so it can be called twice. Drawing must finish before
// the models and textures are freed, because queued work may still read them. Only the active flag
// is cleared; the other flags and the counts keep their values until the next commend_start.
void commend_end() {
    if (!(st.flags & COMMEND_ACTIVE)) return;
    if (st.textures || st.models) GsDrawSyncWait();
    if (st.models) qeFreeModel(st.models);
    if (st.textures) qeFreeTexture(st.textures);
    st.models = nullptr;
    st.textures = nullptr;
    for (s32 i = COMMEND_SLOTS - 1; i >= 0; --i) {
        if (st.apes[i]) ape_free(st.apes[i]);
        st.apes[i] = nullptr;
    }
    if (st.saved_heap >= 0) OSSetCurrentHeap(st.saved_heap);
    st.flags &= ~COMMEND_ACTIVE;
}

// Reads slot 0 as the best player, so it must run before commend_start swaps the first two slots.
// Two or more human winners give row 0 and an all-last result row 3. A single human gets row 2 for
// last place, 12 for first and 4 in between. Otherwise the best slot decides: 4 for a computer, or
// 5 to 8 for players 0 to 3.
s32 commend_message_pick() {
    if (st.flags & COMMEND_ALONE) return 10;
    s32 humans = 0, winners = 0, max_rank = 0, human_rank = 0;
    for (s32 i = 0; i < st.character_count && i < COMMEND_SLOTS; ++i) {
        max_rank = std::max<s32>(max_rank, st.pedestal[i]);
        if (st.computer[i]) continue;
        ++humans;
        human_rank = st.pedestal[i];
        if (st.pedestal[i] == 0) ++winners;
    }
    if (winners >= 2) return 0;
    if (st.flags & COMMEND_ALL_LAST) return 3;
    if (humans == 1) {
        if (human_rank == max_rank && max_rank > 0) return 2;
        if (human_rank == 0) return 12;
        return 4;
    }
    if (humans == 0) return 0;
    return st.computer[0] ? 4 : 5 + std::clamp<s32>(st.player[0], 0, 3);
}

// Both arrays are indexed by player, and a negative character means absent. They are also written
// to: the loser's rank in a two-player result and the computer bit 0x40 of the characters both
// change, so a caller that needs the originals must pass copies. commend_end runs before the heap
// is noted, since it may itself switch heaps.
void commend_start(s8* characters, s8* ranks) {
    commend_end();
    st.flags = COMMEND_ACTIVE;
    st.saved_heap = OSGetCurrentHeap();
    st.message = 0;
    st.cue_clock = 0;
    for (ape*& a : st.apes)
        a = nullptr;
    DVDEmuChangeDir("/init/");
    st.textures = qeLoadTexture("commend.tpl");
    st.models = st.textures ? qeLoadModel("commend.gma", st.textures) : nullptr;
    DVDEmuChangeDir("/");

    // The present players, best rank first (ties keep player order).
    s32 limit = mode.game_kind == GAME_KIND_RACE ? 8 : 4;
    s32 order[COMMEND_SLOTS];
    s32 n = 0;
    for (s32 p = 0; p < limit; ++p)
        if (characters[p] >= 0) order[n++] = p;
    // From five racers on, the fan layout is used, and commend_count then reports four slots.
    if (mode.game_kind == GAME_KIND_RACE && n >= 5) st.flags |= COMMEND_FAN;
    for (s32 i = 0; i < n; ++i) {
        s32 best = i;
        for (s32 j = i + 1; j < n; ++j)
            if (ranks[order[j]] < ranks[order[best]]) best = j;
        std::swap(order[i], order[best]);
    }
    if (n < 2) {
        st.flags |= COMMEND_ALONE;
    } else {
        bool all_first = true, all_last = true;
        for (s32 i = 0; i < n; ++i) {
            // Ranks count from 0, so all-last means that each player holds n - 1, such as four
            // players who all have rank 3.
            all_first &= ranks[order[i]] == 0;
            all_last &= ranks[order[i]] == n - 1;
        }
        if (all_first)
            st.flags |= COMMEND_ALL_FIRST;
        else if (all_last)
            st.flags |= COMMEND_ALL_LAST;
        // With two players the loser moves to the lowest place: ranks 0 and 1 become 0 and 3,
        // which gives heights 1.0 and 0.0.
        if (n == 2 && ranks[order[1]] > ranks[order[0]]) ranks[order[1]] = 3;
    }
    for (s32 i = 0; i < n; ++i) {
        s32 p = order[i];
        st.pedestal[i] = s8(std::clamp<s32>(ranks[p], 0, 4));
        st.player[i] = s8(p);
        // The computer mark has to be taken here, before the bit is cleared from the characters
        // further down.
        st.computer[i] = (characters[p] & 0x40) ? 1 : 0;
    }
    st.character_count = st.running_apes = s8(n);
    st.message = s8(commend_message_pick());
    // Moves the winner to the second slot, between second and third place: ranks 0, 1, 2, 3 end up
    // as slots 1, 0, 2, 3. All the parallel arrays must swap together. Ties for all first or all
    // last keep their order.
    if (n >= 3 && !(st.flags & (COMMEND_ALL_FIRST | COMMEND_ALL_LAST))) {
        std::swap(order[0], order[1]);
        std::swap(st.pedestal[0], st.pedestal[1]);
        std::swap(st.player[0], st.player[1]);
        std::swap(st.computer[0], st.computer[1]);
    }
    for (s32 i = 0; i < n; ++i) {
        // In the fan, fourth place and everyone below it share pedestal 3.
        if ((st.flags & COMMEND_FAN) && st.pedestal[i] >= 4) st.pedestal[i] = 3;
        characters[order[i]] &= ~0x40;
    }
    for (s32 i = 0; i < n; ++i) {
        s32 p = st.player[i];
        // A lone ape gets pedestal byte 0, and with it the winner's script value and prop, even if
        // its rank was lower.
        u32 ped = (st.flags & COMMEND_ALONE) ? 0u : u32(st.pedestal[i]);
        st.apes[i] = make_ape(characters[p], 2, ped | u32(p) << 8 | u32(i) << 16, p);
        if (st.apes[i]) st.apes[i]->position = commend_slot_pos(i);
    }
    mtx_identity(&st.view);
    st.banner_colour[0] = st.banner_colour[1] = st.banner_colour[2] = 192;
    st.banner_colour[3] = 255;
    bgm_crossfade_default(49, 30, 100);
}

// Builds the ordinary line-up first, then puts a fifth character on its own place at the back. If
// that character is absent or cannot be created, the ordinary line-up remains. character_count is
// not raised, so the pedestal, bounds and floor code each handle this ape separately; running_apes
// is, so that it gets stepped and drawn.
void commend_add_special(s8* characters, s8* ranks, s32 player) {
    commend_start(characters, ranks);
    if (characters[4] < 0) return;
    ape* a = make_ape(characters[4], 0, u32(u8(ranks[4])) | u32(player & 0xFF) << 8, player);
    if (!a) return;
    // The special ape takes the fifth place; whoever stood there moves out.
    if (st.apes[4]) ape_free(st.apes[4]);
    st.apes[4] = a;
    a->position = {-0.5f, 1.0f, 1.0f};
    st.message = s8(std::clamp(player + 5, 0, COMMEND_MESSAGES - 1));
    ++st.running_apes;
    st.flags |= COMMEND_SPECIAL;
    for (s32 i = 0; i < 4; ++i)
        if (st.apes[i]) st.apes[i]->colour = 1;
}

// Rearranges apes that already exist, so it must follow a start. When raised, the middle ape gets
// low byte 0 and the others 1; otherwise all get 3. Only the low byte of the counter is replaced,
// which keeps the player and slot, and the new value must also be passed to the script.
void commend_row_start(s32 colour, s32 raised) {
    st.flags |= COMMEND_ROW_OF_FIVE | (raised ? COMMEND_RAISED : COMMEND_NO_SPARKLES);
    st.character_count = 5;
    for (s32 i = 0; i < 5; ++i) {
        ape* a = st.apes[i];
        if (!a) continue;
        u32 low = raised ? (i == 2 ? 0u : 1u) : 3u;
        a->colour = u8(colour);
        a->counter = (a->counter & ~0xFFu) | low;
        ape_rc_set_param(a, RC_COMMEND, s32(low));
    }
}

void commend_main() {
    if (paused() || !(st.flags & COMMEND_ACTIVE)) return;
    for (s32 i = 0; i < st.running_apes && i < COMMEND_SLOTS; ++i) {
        if (!st.apes[i]) continue;
        ape_rc_exec(st.apes[i]);
        ape_update(st.apes[i]);
    }
    // Cues are compared before the clock advances, so those at tick 0 play on the first tick after
    // the line-up is passed.
    if (commend_passed()) {
        const commend_message& m =
            commend_messages[std::clamp<s32>(st.message, 0, COMMEND_MESSAGES - 1)];
        for (u32 c = 0; c < m.cue_count; ++c)
            if (m.cues[c].tick == st.cue_clock) SoundReqID(u32(m.cues[c].label));
        if (st.cue_clock < CUE_CLOCK_END) ++st.cue_clock;
    }
    if (event_table[EVENT_EFFECT].state == STAT_NORMAL && !(st.flags & COMMEND_NO_SPARKLES))
        sparkle();
}

void commend_set_message(s32 row) {
    st.message = s8(std::clamp(row, 0, COMMEND_MESSAGES - 1));
}
// The highest byte comes first: 0xFF8000C0 gives 255, 128, 0, 192.
void commend_set_color(u32 rgba) {
    for (s32 i = 0; i < 4; ++i)
        st.banner_colour[i] = u8(rgba >> (24 - 8 * i));
}
// 0 stops the confetti, 2 throws it on even ticks only, and other values give the full rate.
void commend_side_set(s32 n) {
    st.flags &= ~(COMMEND_NO_SPARKLES | COMMEND_SPARKLES_HALF);
    if (n == 0) st.flags |= COMMEND_NO_SPARKLES;
    if (n == 2) st.flags |= COMMEND_SPARKLES_HALF;
}
void commend_layout_200() {
    st.flags |= COMMEND_LAYOUT_200;
}
void commend_layout_1000() {
    st.flags |= COMMEND_CROWNS;
}
// This matrix is multiplied onto the camera's view in commend_draw alone; slot positions and floor
// queries do not see it.
void commend_copy_matrix_in(const mtx* m) {
    st.view = *m;
}
void commend_copy_matrix_out(mtx* m) {
    *m = st.view;
}

commend_lineup* commend_state() {
    return &st;
}
bool commend_active() {
    return (st.flags & COMMEND_ACTIVE) != 0;
}
// The fan may hold eight apes but counts as four here, which limits the travel, the bounds and the
// passed mask to its front slots.
s32 commend_count() {
    return (st.flags & COMMEND_FAN) ? 4 : st.character_count;
}
// True for a plain ranked line-up. The active flag is not tested, so a cleared record also answers
// true.
bool commend_is_idle() {
    return !(st.flags & (COMMEND_ROW_OF_FIVE | COMMEND_FAN | COMMEND_ALL_FIRST | COMMEND_ALL_LAST |
                         COMMEND_ALONE));
}

// The layouts are centred on x = -0.5, with x falling as the slot rises. Four players stand at 1,
// 0, -1 and -2; the row of five runs from 1.1 to -2.1 in steps of 0.8. In the plain layout, slots
// from 4 on give the special ape's place.
vec3 commend_slot_pos(s32 i) {
    i = std::clamp(i, 0, COMMEND_SLOTS - 1);
    if (st.flags & COMMEND_ROW_OF_FIVE)
        return {-(0.8f * f32(i - 2)) - 0.5f, (st.flags & COMMEND_RAISED) ? 0.5f : 0.0f, 0};
    if (st.flags & COMMEND_FAN) return {fan_x[i], slot_height(i), fan_z[i]};
    if (i < 4) return {0.5f * f32(st.character_count - 1) - f32(i) - 0.5f, slot_height(i), 0};
    return {-0.5f, 1.0f, 1.0f};
}

// Returns a centre point, not a size. The lowest height starts at 0 so that the floor always
// counts: a winner at 1.0 gives a middle of 0.5. Without slots the large starting values are
// replaced by 0 before they reach the result.
void commend_bounds(vec3* out) {
    s32 n = std::clamp(commend_count(), 0, COMMEND_SLOTS);
    f32 lo = 0, hi = -1e30f, z0 = 1e30f, z1 = -1e30f;
    for (s32 i = 0; i < n; ++i) {
        vec3 p = commend_slot_pos(i);
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    if ((st.flags & COMMEND_SPECIAL) && st.apes[4]) {
        lo = std::min(lo, st.apes[4]->position.y);
        hi = std::max(hi, st.apes[4]->position.y);
    }
    if (n == 0) hi = z0 = z1 = 0;
    *out = {-0.5f, 0.5f * (lo + hi), 0.5f * (z0 + z1)};
    if (st.flags & COMMEND_FAN) {
        out->y += 0.3f;
        out->z -= 1.6f;
    }
}

// A player who has no slot gets the origin, which cannot be told apart from a real position by the
// result alone.
void commend_slot_of_player(s32 player, vec3* out) {
    *out = {0, 0, 0};
    for (s32 i = 0; i < st.character_count && i < COMMEND_SLOTS; ++i)
        if (st.player[i] == player) *out = commend_slot_pos(i);
}

bool commend_passed() {
    // Without a line-up there is nothing to pass.
    if (!(st.flags & COMMEND_ACTIVE)) return false;
    return travel() >= s32(TRAVEL_PER_SLOT) * commend_count();
}

// During the travel the mask holds the one player being shown; afterwards it holds all counted
// players. With three or more players the first two shots exchange slots, matching the swap in
// commend_start: timer 300 is shot 1 and therefore slot 0. The range tests keep the shift within
// 32 bits.
u32 commend_passed_mask() {
    s32 n = std::clamp(commend_count(), 0, COMMEND_SLOTS);
    if (n == 0 || !(st.flags & COMMEND_ACTIVE)) return 0;
    s32 t = travel();
    if (t >= s32(TRAVEL_PER_SLOT) * n) {
        u32 m = 0;
        for (s32 i = 0; i < n; ++i)
            if (st.player[i] >= 0 && st.player[i] < 32) m |= 1u << st.player[i];
        return m;
    }
    s32 shot = std::max(t, 0) / s32(TRAVEL_PER_SLOT);
    s32 slot = shot;
    if (st.character_count >= 3 && shot < 2) slot = 1 - shot;
    s32 p = st.player[slot];
    return p >= 0 && p < 32 ? 1u << p : 0;
}

// Starts from no floor, then the stage slab at -0.05, and lets the slots' one-unit squares
// override it, so a pedestal wins over the stage beneath it. Where nothing lies under the point,
// flags stay 0 and the height given is only a filler.
u32 commend_floor_query(const vec3* point, stage_probe_result* out, vec3* motion) {
    out->flags = 0;
    out->point = {point->x, 0, point->z};
    out->normal = {0, 1, 0};
    if (point->x >= -2.5f && point->x <= 1.5f && point->z >= -0.5f && point->z <= 0.5f) {
        out->flags = 1;
        out->point.y = -0.05f;
    }
    for (s32 i = 0; i < st.character_count && i < COMMEND_SLOTS; ++i) {
        vec3 p = commend_slot_pos(i);
        if (std::fabs(point->x - p.x) <= 0.5f && std::fabs(point->z - p.z) <= 0.5f) {
            out->flags = 1;
            out->point.y = p.y;
        }
    }
    if ((st.flags & COMMEND_SPECIAL) && st.apes[4]) {
        const vec3& p = st.apes[4]->position;
        if (std::fabs(point->x - p.x) <= 0.5f && std::fabs(point->z - p.z) <= 0.5f) {
            out->flags = 1;
            out->point.y = p.y;
        }
    }
    if (motion) *motion = {0, 0, 0};
    return out->flags & 1;
}

void commend_preload() {
    file_request_by_path("/init/commend.tpl");
    file_request_by_path("/init/commend.gma");
}

void commend_draw() {
    if (!(st.flags & COMMEND_ACTIVE)) return;
    // The view matrix is global, so it is saved here and restored at the end; otherwise the
    // line-up's own matrix would affect later drawing.
    mtx saved_view = mtx_b;
    mtx_a_from_mtx_b();
    mtx_a_mul_right(&st.view);
    mtx_a_to_mtx_b();

    // Stage pieces and pedestals take the theme's stage material layers.
    const bool hooked = bg_state.stage_mesh_hook != nullptr;
    if (hooked) model_disp_set_material_hook(bg_state.stage_mesh_hook);
    if (st.flags & COMMEND_FAN) {
        for (f32 x : {1.9f, -2.1f}) {
            mtx_a_from_mtx_b_translate(x, 0, 0);
            mtx_a_rotate_y(s16(0x8000));
            draw_at(commend_model(MODEL_STAGE), true);
        }
    } else {
        mtx_a_from_mtx_b();
        mtx_a_rotate_y(s16(0x8000));
        draw_at(commend_model(MODEL_STAGE), true);
    }
    if (st.flags & COMMEND_ROW_OF_FIVE) {
        mtx_a_from_mtx_b();
        mtx_a_rotate_y(s16(0x8000));
        mtx_a_translate(0.5f, (st.flags & COMMEND_RAISED) ? 0.5f : 0.0f, 0);
        draw_at(commend_model(MODEL_ROW_STAGE), false);
        draw_at(commend_model(MODEL_ROW_BLOCK), false);
    } else {
        commend_draw_pedestals();
    }
    // The hook is removed before the shadows and apes, which must not take the stage's material
    // layers.
    if (hooked) model_disp_set_material_hook(nullptr);
    draw_shadows();
    for (s32 i = 0; i < st.running_apes && i < COMMEND_SLOTS; ++i)
        if (st.apes[i] && (st.apes[i]->counter & 0xFF) == 0) commend_draw_prop(st.apes[i]);
    for (s32 i = 0; i < st.running_apes && i < COMMEND_SLOTS; ++i) {
        ape* a = st.apes[i];
        if (!a) continue;
        // Places each ape on its slot on each draw, which is how the new positions of
        // commend_row_start reach the apes. The special ape keeps the position it was given.
        if (!(i == 4 && (st.flags & COMMEND_SPECIAL))) a->position = commend_slot_pos(i);
        ape_draw(a);
    }
    draw_plates();
    if (travel() >= s32(TRAVEL_PER_SLOT) * commend_count()) {
        commend_banner_draw(st.message);
        s32 row = std::clamp<s32>(st.message, 0, COMMEND_MESSAGES - 1);
        if (commend_messages[row].second_line) commend_banner_draw(1);
    }
    mtx_b = saved_view;
}

void commend_banner_draw(s32 row) {
    if (st.character_count <= 0 || row < 0 || row >= COMMEND_MESSAGES) return;
    const commend_message& m = commend_messages[row];
    s32 lang = std::clamp(language_index, 0, LANGUAGE_COUNT - 1);
    const char* text = m.texts[lang];
    s32 n = text_max_line_chars(text);
    if (n <= 0) return;
    vec3 b;
    commend_bounds(&b);
    b.y += m.height;
    mtx_a_push();
    mtx_a_from_mtx_b_translate_v(&b);
    mtx_a_scale_uniform(m.letter_scale);
    // Doubling the whole matrix, translation included, moves the banner twice as far from the eye
    // yet leaves its size and place on screen unchanged.
    for (s32 r = 0; r < 4; ++r)
        for (s32 c = 0; c < 3; ++c)
            mtx_a[r][c] *= 2.0f;
    mtx banner;
    mtx_a_to_mtx(&banner);
    // All letters share one turn. The curve runs from 0 to 360 degrees over 200 ticks, and since
    // both ends are the same angle the repeat shows no jump.
    f32 turn = keyframe_curve_eval(7, banner_turn, f32(game_tick_counter % 200));
    model_group_block block = {};
    for (s32 i = 0; text[i] && block.count < MODEL_GROUP_MAX; ++i) {
        u8 c = u8(text[i]);
        if (c == ' ' || c == '\n') continue;
        gcmf_model* glyph = commend_model(commend_glyph_model(c));
        if (!glyph) continue;
        mtx_a_from_mtx(&banner);
        // Centres the text on its longest line: with seven characters the first stands at 3.42,
        // the fourth at 0 and the last at -3.42. The index also counts skipped spaces, which
        // leaves their gaps open.
        mtx_a_translate(1.14f * (0.5f * f32(n - 1) - f32(i)), 0, 0);
        mtx_a_rotate_y(s16(0x8000));
        const vec3 centre = {glyph->centre[0], glyph->centre[1], glyph->centre[2]};
        mtx_a_translate_v(&centre);
        // The moves to and from the model's centre make the letter spin in place; 90 degrees
        // becomes 16384 units.
        mtx_a_rotate_y(s16(s32(turn * DEG)));
        if (c == 0xA1) mtx_a_rotate_z(s16(0x8000));
        mtx_a_translate_neg_v(&centre);
        block.models[block.count] = glyph;
        mtx_a_to_mtx(&block.matrices[block.count]);
        ++block.count;
    }
    if (block.count > 0) {
        mtx_a_from_mtx(&block.matrices[0]);
        model_put_deferred(&block);
    }
    mtx_a_pop();
}

// --- The test screen ---------------------------------------------------------------

namespace {

constexpr s32 TEST_CASES = 14;
constexpr s8 ABSENT = -1;
constexpr s8 COM = 0x40;

struct test_preset {
    u8 start; // 0 commend_start, 1 commend_add_special, 2 start in game kind 3
    s8 characters[8];
    s8 ranks[8];
    s8 message;   // -1: as picked
    s8 row_start; // -1 none, else the colour
    s8 row_raised;
};

constexpr test_preset init_preset = {
    0, {0, 1 | COM, 2 | COM, 3 | COM, ABSENT, ABSENT, ABSENT, ABSENT}, {0, 1, 2, 3}, -1, -1, 0};
// In the last case player 7 has rank 0 and is a computer, as are players 4 to 6. The humans in
// players 0 to 3 hold the lowest ranks, so the pick gives row 4. Eight racers also select the fan,
// with player 6 in slot 0 and player 7 in slot 1 after the swap.
constexpr test_preset test_presets[TEST_CASES] = {
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {0, 1, 2, 3}, -1, -1, 0},
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {3, 0, 1, 2}, -1, -1, 0},
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {2, 3, 0, 1}, -1, -1, 0},
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {1, 2, 3, 0}, -1, -1, 0},
    {0, {0, 1 | COM, 2 | COM, 3 | COM, -1, -1, -1, -1}, {3, 0, 1, 2}, -1, -1, 0},
    {0, {0 | COM, 1, 2, 3, -1, -1, -1, -1}, {0, 1, 2, 3}, -1, -1, 0},
    {0, {0, 1 | COM, 2 | COM, 3 | COM, -1, -1, -1, -1}, {0, 1, 2, 3}, -1, -1, 0},
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {0, 0, 0, 0}, -1, -1, 0},
    {0, {0, 1, 2, 3, -1, -1, -1, -1}, {3, 3, 3, 3}, -1, -1, 0},
    {0, {0, -1, -1, -1, -1, -1, -1, -1}, {2}, -1, -1, 0},
    {1, {0 | COM, 1 | COM, 2 | COM, 3 | COM, 2, -1, -1, -1}, {3, 3, 3, 3, 0}, 12, -1, 0},
    {1, {0, 1, 2, 3, 2, -1, -1, -1}, {0, 0, 0, 0, 0}, -1, 0, 1},
    {1, {0, 1, 2, 3, 2, -1, -1, -1}, {3, 3, 3, 3, 3}, 2, 1, 0},
    {2, {0, 1, 2, 3, 0 | COM, 1 | COM, 2 | COM, 3 | COM}, {7, 6, 5, 4, 3, 2, 1, 0}, -1, -1, 0},
};

// The arrays are copied because the presets are constant and commend_start writes to what it is
// given. The game kind is changed only around that call, which reads it to choose eight players
// and the fan. Row and message come last because a start sets its own.
void run_preset(const test_preset& p) {
    s8 characters[8], ranks[8];
    std::memcpy(characters, p.characters, 8);
    std::memcpy(ranks, p.ranks, 8);
    if (p.start == 1) {
        commend_add_special(characters, ranks, 0);
    } else if (p.start == 2) {
        s32 kind = mode.game_kind;
        mode.game_kind = GAME_KIND_RACE;
        commend_start(characters, ranks);
        mode.game_kind = kind;
    } else {
        commend_start(characters, ranks);
    }
    if (p.row_start >= 0) commend_row_start(p.row_start, p.row_raised);
    if (p.message >= 0) commend_set_message(p.message);
}

void cameras_to_lineup() {
    camera_set_mode_all(70);
}

} // namespace

void commend_test_init() {
    event_dest_all();
    heap_layout_change(1);
    load_stage(3, 0);
    for (s32 e : {EVENT_STAGE, EVENT_BACKGROUND, EVENT_CAMERA, EVENT_SPRITE, EVENT_EFFECT,
                  EVENT_SOUND, EVENT_COMMEND})
        event_init(e);
    camera_enable_for_players();
    cameras_to_lineup();
    camera& c = camera_pool[0];
    c.eye = {-0.5f, 1.3f, -2.5f};
    c.look = {-0.5f, 0.9f, 0};
    run_preset(init_preset);
    // The screen opens on init_preset while the cursor is at 0, so the first entry of the table
    // appears only once the cursor comes back round to it.
    mode.cursor = 0;
    set_sub_mode_dest(commend_test_dest);
    sub_mode_request = SMD_MINI_COMMEND_MAIN;
}

void commend_test_main() {
    if (paused()) return;
    u16 pressed = pad_records[0].pressed.button;
    s32 n = mode.cursor;
    // The cursor wraps at both ends. Pressing both buttons together cancels out, and the line-up
    // is then not rebuilt.
    if (pressed & 0x2) n = n + 1 >= TEST_CASES ? 0 : n + 1;
    if (pressed & 0x1) n = n - 1 < 0 ? TEST_CASES - 1 : n - 1;
    if (n == mode.cursor) return;
    run_preset(test_presets[n]);
    mtx_identity(&st.view);
    // Row 3 holds the translation, so the drawn line-up is lifted ten units until another matrix
    // is copied in.
    st.view[3][1] = 10.0f;
    cameras_to_lineup();
    mode.cursor = n;
}

void commend_test_draw() {
    window_set_cursor(0, 1);
    window_printf("MINI COMMEND");
    window_set_cursor(0, 3);
    window_printf("%c [ %d / %d ]", 0x1C, mode.cursor, TEST_CASES);
    if (event_table[EVENT_STAGE].state != STAT_NULL) stage_display();
    commend_draw();
    ot_flush();
}

// Init asks for the main sub-mode, so this also runs on the way between the two. It then only
// registers itself again; tearing down there would end the events that init has just started.
void commend_test_dest(const char*, s32 new_sub_mode) {
    if (new_sub_mode != SMD_MINI_COMMEND_INIT && new_sub_mode != SMD_MINI_COMMEND_MAIN) {
        event_dest_all();
        heap_layout_change(0);
    } else {
        set_sub_mode_dest(commend_test_dest);
    }
}
