// The 2-D pass: once per displayed frame after the world draw, the sprites,
// the modules' queues, the held quads, the fade and what lies above it, in a
// fixed order that moves the request buffer through its phases.
#include "core/debug/debug_mode.h"
#include "core/mode/event.h"
#include "render/bitmap.h"
#include "render/gx_state.h"
#include "render/qedisp.h"
#include "render/screen_fade.h"
#include "render/sprite.h"
#include "render/sprite_quad.h"
#include "render/sprite_text.h"

u8 debug_screen_enable = 1;
bitmap_pass_client bitmap_pass_clients;

namespace {

constexpr u32 ATTRS_2D = 0x2200; // position, texture coordinate 0
constexpr u32 BLEND_SRC_ALPHA = 4;
constexpr u32 BLEND_INV_SRC_ALPHA = 5;
constexpr u32 CULL_BACK = 2;
constexpr f32 NEAR_PLANE = 0.1f;
constexpr f32 FAR_PLANE = 20000.0f;

void load_identity() {
    mtx m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    GXLoadPosMtxImm(&m, 0);
}

bool sprites_off() {
    return (dip_switch & DIP_SPRITE_OFF) != 0;
}

bool running(s32 event) {
    return event_get_state(event) == STAT_NORMAL;
}

} // namespace

void bitmap_set_2d_state() {
    gx->vtx_attr_mask = ATTRS_2D;
    // Coordinates as given: no texture matrix.
    gx->texgen_kind = 0;
    GsSetModelAlphaSwitch(0);
    GsSetColorReg(0, 0x80808080);
    GXSetZMode(1, GX_CMP_LEQUAL, 1);
    GXSetBlendMode(1, BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    GXDisableFog();
    GXSetCullMode(CULL_BACK);
    GXSetTevOrder(0, 0, 0);
    GXSetCurrentMtx(0);
}

void bitmap_init() {
    bitmap_groups_select_language();
    if (!bitmap_groups[BMP_COM].loaded) bitmap_request_group(BMP_COM);
    bitmap_request_count = 0;
    text_buffer_select_font(0);
    nlSprReset();
    text_buffer_ptr = text_buffer;
}

void bitmap_draw_all() {
    // 1-2: the 2-D state and the perspective projection of sprite pass 0.
    bitmap_set_2d_state();
    load_identity();
    mtx p;
    mtx_perspective(&p, 60.0f, 4.0f / 3.0f, NEAR_PLANE, FAR_PLANE);
    p[3][2] = 1.0f;
    GXSetProjection(&p, 0);
    sprite_squeeze_active = 0;
    sprite_squeeze_centre = 0;

    // 3: sprites placed in perspective.
    sprite_buffer_phase = SPRQ_PHASE_HOLD;
    if (!sprites_off() && running(EVENT_SPRITE)) sprite_draw_all(0);

    // 4-5: the orthographic screen and the modules' queues.
    f32 saved[7];
    GXGetProjectionv(saved);
    mtx_ortho(&p, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, FAR_PLANE);
    p[3][3] = 1.0f;
    GXSetProjection(&p, 1);
    bitmap_request_draw_all();
    text_buffer_draw();

    // 6: what waited for the pass.
    sprite_buffer_phase = SPRQ_PHASE_DRAIN;
    if (!sprites_off()) sprite_buffer_drain();
    sprite_buffer_count = 0;
    sprite_buffer_phase = SPRQ_PHASE_HOLD;

    // 7: the other sprites and the debug cursor.
    if (!sprites_off()) {
        if (running(EVENT_SPRITE)) sprite_draw_all(1);
        if (running(EVENT_MOUSE) && bitmap_pass_clients.mouse_draw)
            bitmap_pass_clients.mouse_draw();
    }

    // 8: the fade, then what was held back to show above it.
    sprite_buffer_phase = SPRQ_PHASE_FADE;
    fade_draw();
    sprite_buffer_phase = SPRQ_PHASE_DRAIN;
    sprite_buffer_drain();

    // 9: over everything.
    GXSetZMode(0, GX_CMP_ALWAYS, 0);
    if (bitmap_pass_clients.memcard_draw) bitmap_pass_clients.memcard_draw();
    fade_overlay_draw();
    GXSetZMode(1, GX_CMP_LEQUAL, 1);

    // 10: the debug text screen, whose font lives in group 0.
    const tpl_set* font_group = bitmap_groups[BMP_COM].set;
    if ((dip_switch & (DIP_DISP | DIP_TEST_TEAM)) && debug_screen_enable &&
        bitmap_pass_clients.debug_screen_draw) {
        bitmap_pass_clients.debug_screen_draw(font_group);
    }

    // 11.
    GXProjectionFromParams(saved);
}
