// The face sprite's draw: counts the expression's frames, wobbles the face
// and draws the current picture.
#include "core/debug/debug_mode.h"
#include "core/math/math_angle.h"
#include "core/mode/mode.h"
#include "core/os/frame_clock.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "screens/face_icon.h"
#include "screens/screen_quad.h"
#include "stage/info.h"
#include "world/ball_record.h"

#include <algorithm>

// Animates the face of a player's character and draws it with a sway, a spin or a hop. Each draw
// call also advances the state, so the order inside it matters: count the frame, choose the
// expression, run the hop timer, look up the picture, then turn it. Kind, counter and hop timer
// are kept for each slot, while the angle and the picture crossfade are single fields shared by
// all slots. The main game mode draws the face at its place; other modes draw two faces that can
// hop or slide away.
face_icon_state face_icon = {{}, {}, {}, {}, 0, 50, 0, 16};
u8 face_player_character[4] = {0, 1, 2, 3};

void face_icon_reset_for_hud() {
    for (s32 i = 0; i < 4; ++i) {
        face_icon.kind[i] = 0;
        face_icon.target[i] = 0;
        face_icon.counter[i] = 0;
    }
    face_icon.owner_sub_mode = 50;
}

namespace {

bool paused() {
    return (debug_flags & (DEBUG_FLAG_PAUSE | DEBUG_FLAG_HOLD)) != 0;
}

// The expression play asks for now.
s32 chosen_kind(const ball* b) {
    if (sub_mode == SMD_GAME_RINGOUT_MAIN && !(info.flags & 0x40)) return mode.timer <= 32 ? 10 : 8;
    if (sub_mode == SMD_GAME_TIMEOVER_MAIN) return 9;
    if (sprite_find(16)) return 3;
    s32 m = -1, a = -1;
    if (!b || !face_icon_motion_hook || !face_icon_motion_hook(b, &m, &a) || m < 0 || a < 0)
        return 0;
    switch (m) {
    case 8:
        return 9;
    case 7:
        return 3;
    case 4:
        return 14;
    case 1: {
        static const s32 by_attribute[8] = {0, 3, 3, 16, 16, 14, 14, 0};
        return a < 8 ? by_attribute[a] : 0;
    }
    default:
        return 0;
    }
}

// The closing expression that plays before leaving a kind.
s32 closing_of(s32 current, s32 chosen) {
    switch (current) {
    case 1:
        return 5;
    case 2:
        return 6;
    case 3:
        return 4;
    case 11:
        return chosen == 11 ? chosen : 4;
    case 14:
        return 15;
    case 16:
        return 17;
    default:
        return chosen;
    }
}

void choose(s32 p, const ball* b) {
    s32& c = face_icon.counter[p];
    s32& kind = face_icon.kind[p];
    // No change comes before counter 33. Going from 3 to 0 thus takes two passes: 3 gives way to
    // its closing 4 with the counter at 0, and at 33 kind 4, having no closing of its own, gives
    // way to 0.
    if (c <= 32) return;
    const s32 want = chosen_kind(b);
    if (want == 8 && b && b->lives == 5 && kind != 8) face_icon.hop_timer[p] = -10 * tick_rate;
    if (want != kind || c == 240) {
        c = 0;
        s32 next = want == kind ? want : closing_of(kind, want);
        // Kind 8 uses the angle itself where a swaying kind shows a sine of it, so the phase is
        // turned into the tilt now on screen: 16384 becomes 1800, about ten degrees, where the
        // face would otherwise jump to a quarter turn.
        if (next == 8) face_icon.angle = s16(s32(1800.0f * ang_sin(u16(face_icon.angle))));
        kind = next;
    }
    face_icon.target[p] = kind;
}

void run_timers(s32 p, const sprite* s) {
    s32& hop = face_icon.hop_timer[p];
    if (main_mode == MD_GAME) {
        if (paused()) return;
        if (hop > 0)
            --hop;
        else if (hop < 0)
            ++hop;
        if (sub_mode == SMD_GAME_READY_MAIN) hop = std::max(hop, -32);
        return;
    }
    const s32 hop_at = 5099 * tick_rate / 60;
    if (face_icon.owner_sub_mode == SMD_ADV_INFO_MAIN &&
        (mode.timer == hop_at || mode.timer == hop_at - 1))
        hop = 32;
    if (!paused() && hop > 0) --hop;
    // The 1 is a one-time request; 2 marks it as taken, so the slide away does not restart on each
    // frame.
    if (s->owner.words[0] == 1) {
        const_cast<sprite*>(s)->owner.words[0] = 2;
        hop = -31;
    }
    // Stops at -1, not 0: at -1 the face is almost transparent and 150 units out, while 0 would
    // show it in place again.
    if (!paused() && hop < -1) ++hop;
}

s16 wobble(s32 kind, s32 c) {
    s16& angle = face_icon.angle;
    if (!paused()) {
        switch (kind) {
        case 12:
            angle = s16(angle + s32(0.1f * f32(0 - angle)));
            break;
        case 10:
        case 13:
            // Read as unsigned, the angle shrinks towards zero the same way round whatever its
            // sign: -16384 counts as 49152 and goes to 44237, where kind 12 takes the short way.
            angle = s16(s32(u16(angle)) + s32(0.1f * f32(0 - s32(u16(angle)))));
            break;
        case 9:
            break;
        case 8:
            // Spins faster until frame 128, then by 4096 a frame, a full turn in 16 frames.
            angle = s16(angle - std::min(32 * c, 4096));
            break;
        case 2:
            angle = s16(angle + 128);
            break;
        case 6:
        case 7:
            angle = s16(angle + 256);
            break;
        case 1:
            angle = s16(angle + 640);
            break;
        default:
            angle = s16(angle + 384);
            break;
        }
    }
    if (kind == 8 || kind == 10 || kind == 13) return angle;
    return s16(s32(1800.0f * ang_sin(u16(angle))));
}

void put_face(s32 bitmap, f32 x, f32 y, f32 depth, f32 sx, f32 sy, s16 angle, f32 alpha, u8 grey,
              const sprite* s) {
    sprite_quad q = screen_quad(u32(bitmap), x, y, s);
    q.depth = depth;
    q.scale_x = sx;
    q.scale_y = sy;
    q.angle = angle;
    screen_quad_colour(&q, grey, grey, grey, alpha);
    sprite_put_quad(&q);
}

} // namespace

bool (*face_icon_motion_hook)(const ball* b, s32* motion, s32* attribute) = nullptr;
f32 (*face_icon_caption_width_hook)() = nullptr;

void face_icon_draw(sprite* s) {
    const bool competition = mode.game_kind == GAME_KIND_COMPETITION;
    // Outside competition slot 0 serves whoever is playing; the character shown still follows
    // current_player.
    const s32 p = competition ? std::clamp(s->owner.words[1], 0, 3) : 0;
    const ball* b = competition ? &ball_pool[p] : nowball;
    s32& c = face_icon.counter[p];
    if (!paused()) ++c;
    choose(p, b);
    run_timers(p, s);
    const s32 character =
        face_player_character[competition ? p : std::clamp(mode.current_player, 0, 3)] & 3;
    const s32 f = face_icon_get(face_icon.kind[p], c, character);
    if (!paused()) {
        // The old picture stays in previous_bitmap until the countdown from 3 ends, so it can be
        // laid over the new one at 0.75, 0.5 and 0.25.
        if (face_icon.fade_countdown == 0 && f != face_icon.previous_bitmap)
            face_icon.fade_countdown = 3;
        else if (face_icon.fade_countdown > 0 && --face_icon.fade_countdown == 0)
            face_icon.previous_bitmap = f;
    }
    const s16 rotation = wobble(face_icon.kind[p], c);
    if (main_mode == MD_GAME) {
        put_face(f, s->x, s->y, s->depth, 0.5f, 0.325f, rotation, 1.0f, 255, s);
        if (face_icon.kind[p] == 11) {
            // A second copy comes down on the first: up to 48 units above it, level at counter 16,
            // then one bounce of 12 units that ends at 32.
            f32 y = s->y;
            if (c < 16)
                y -= 3.0f * f32(16 - c);
            else if (c < 32)
                y -= 12.0f * ang_sin(u16((c - 16) * 2048));
            put_face(f, s->x, y, s->depth - 0.01f, 0.5f, 0.325f, rotation, f32(c) / 32.0f, 255, s);
        }
        return;
    }
    const s32 owner = face_icon.owner_sub_mode;
    const bool sel = main_mode == MD_SEL;
    const f32 base = owner == SMD_ADV_INFO_MAIN ? 0.3f : sel ? 1.0f : 0.5f;
    const s32 timer = face_icon.hop_timer[p];
    const f32 caption = face_icon_caption_width_hook ? face_icon_caption_width_hook() : 0.0f;
    const s32 mine = std::clamp(mode.current_player, 0, 3);
    for (s32 i = 0; i < 2; ++i) {
        const s32 pic = sel ? face_icon_get(face_icon.kind[p], c, i) : f;
        f32 x = sel ? s->x + 90.0f * f32(i) : s->x + f32(i) * caption;
        if (timer < 0) x += (sel ? 5.0f : (i == 0 ? -5.0f : 5.0f)) * f32(timer + 31);
        f32 y = s->y;
        // A timer of 32 means 48 units up, and 16 is the landing; the sine then gives one bounce,
        // 12 units high at 8, with rest at 0.
        if (timer > 16)
            y -= 3.0f * f32(timer - 16);
        else if (timer >= 1)
            y -= 12.0f * ang_sin(u16((16 - timer) * 2048));
        if (owner == SMD_GAME_PLAY_MAIN && i == 0) {
            x += 4.0f;
            y += 4.0f;
        }
        s32 angle = rotation;
        if (timer < 0) {
            if (sub_mode == SMD_ADV_INFO_MAIN)
                angle += (i == 0 ? 1 : -1) * (timer + 31) * 2048;
            else
                angle -= (timer + 31) * 2048;
        }
        f32 alpha = 1.0f;
        if (timer < 0)
            alpha = -f32(timer) / 31.0f;
        else if (timer == 0 && owner == SMD_GAME_PLAY_MAIN)
            alpha = i == 0 ? 0.3f : 1.0f;
        f32 sx = base, sy = 0.65f * base;
        f32 depth = s->depth + (owner == SMD_GAME_PLAY_MAIN ? 0.0f : 0.01f * f32(i));
        if (sel) {
            // The two faces here are characters 0 and 1, so with another choice both appear small
            // and faded. The chosen one comes forward by 0.02, enough to pass the 0.01 step
            // between them.
            if (i != face_player_character[mine]) {
                alpha *= 0.6f;
                sx = 0.5f * base;
                sy = 0.325f * base;
            } else {
                depth -= 0.02f;
            }
        }
        if (owner == SMD_GAME_PLAY_MAIN && i == 0) depth += 0.01f;
        const u8 grey = (owner == SMD_GAME_PLAY_MAIN && i == 0) ? 0 : 255;
        put_face(pic, x, y, depth, sx, sy, s16(angle), alpha, grey, s);
        if (owner == SMD_GAME_PLAY_MAIN && !competition && i == 1 && face_icon.fade_countdown > 0)
            put_face(face_icon.previous_bitmap, x, y, depth - 0.001f, sx, sy, s16(angle),
                     0.25f * f32(face_icon.fade_countdown), 255, s);
    }
}
