// The screen layout: the three-player competition's split layout (as the
// competition's own SCREEN LAYOUT sets it) and the widescreen picture, whose
// cameras take the 16:9 aspect at once.
#include "core/mode/mode.h"
#include "modules/option/option_menu.h"
#include "render/camera_select.h"
#include "render/sprite.h"
#include "screens/banner.h"
#include "screens/screen_quad.h"

namespace {

constexpr s32 SPLIT_LAYOUTS = 4;

s32 layout_get() {
    return mode.split_layout < SPLIT_LAYOUTS ? mode.split_layout : 0;
}
void layout_set(s32 v) {
    mode.split_layout = u8(v);
}
s32 wide_get() {
    return mode.widescreen ? 1 : 0;
}
void wide_set(s32 v) {
    mode.widescreen = u32(v);
    camera_update_aspect();
}

// The players' views of each three-player layout, as fractions of the
// screen, as the competition's own SCREEN LAYOUT pictures them.
struct view_box {
    f32 x, y, w, h;
};
constexpr view_box three_player_views[SPLIT_LAYOUTS][3] = {
    {{0, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 1, 0.5f}},
    {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}},
};
constexpr u32 PLAIN_BITMAP = 96; // group 0: plain white

// The chosen layout drawn as a small screen: the screen's shape in its
// pixels, which the window shows 16:9 wide when widescreen is on.
void layout_picture(const sprite* s, f32 top) {
    const f32 h = 108.0f, w = h * 4.0f / 3.0f;
    const f32 cx = 320.0f, cy = top + 20.0f + h * 0.5f;
    screen_quad_box(PLAIN_BITMAP, cx, cy, w + 8.0f, h + 8.0f, 255, 255, 0, 1.0f, s->depth + 0.0015f,
                    s);
    screen_quad_box(PLAIN_BITMAP, cx, cy, w, h, 0, 0, 0, 1.0f, s->depth + 0.001f, s);
    const f32 left = cx - w * 0.5f, up = cy - h * 0.5f;
    for (s32 p = 0; p < 3; ++p) {
        const view_box& v = three_player_views[layout_get()][p];
        const u8* c = screen_player_colours[p];
        screen_quad_box(PLAIN_BITMAP, left + (v.x + v.w * 0.5f) * w, up + (v.y + v.h * 0.5f) * h,
                        v.w * w - 4.0f, v.h * h - 4.0f, c[0], c[1], c[2], 1.0f, s->depth + 0.0005f,
                        s);
    }
}

constexpr option_row layout_rows[] = {
    {OPT_TEXT_THREE_PLAYERS, SPLIT_LAYOUTS, OPT_TEXT_LAYOUT_1, layout_get, layout_set, nullptr},
    {OPT_TEXT_WIDESCREEN, 2, OPT_TEXT_WIDE_OFF, wide_get, wide_set, nullptr},
};
constexpr option_screen layout_screen = {OPT_TEXT_LAYOUT, layout_rows, 2, OPT_TEXT_SCREEN_HELP,
                                         layout_picture};

} // namespace

void option_separate_init() {
    option_screen_open(&layout_screen, 0);
    sub_mode_request = SMD_OPTION_SEPARATE_MAIN;
}

void option_separate_main() {
    if (option_screen_tick()) option_back_to_menu();
}
