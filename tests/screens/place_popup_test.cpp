// The competition's place letters after a goal ("1ST" ...) in a split
// screen: from their zoom-in to their rise, each player's letters, and all
// that is drawn with them, stay inside that player's view; so does the
// RESULT's place badge through its zoom.
#include "screen_picture.h"
#include "screens/screen_result.h"
#include "stage/info.h"

#include <string>

namespace {

using PlacePopupTest = ScreenPictureTest;

struct view {
    f32 x, y, w, h; // parts of the screen
};

TEST_F(PlacePopupTest, EachPlayersLettersStayInItsView) {
    const struct {
        const char* layout;
        std::vector<view> views;
    } layouts[] = {
        {"two players", {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.5f}}},
        {"four players",
         {{0.0f, 0.0f, 0.5f, 0.5f},
          {0.5f, 0.0f, 0.5f, 0.5f},
          {0.0f, 0.5f, 0.5f, 0.5f},
          {0.5f, 0.5f, 0.5f, 0.5f}}},
    };
    constexpr u32 GREY = 0xff808080;
    const auto lit = [](u32 r, u32 g, u32 b) { return r + g + b > 3 * 0x80 + 24; };
    const auto drawn = [](u32 r, u32 g, u32 b) { return r != 0x80 || g != 0x80 || b != 0x80; };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        const s32 players = s32(l.views.size());
        mode.player_count = players;
        mode.players_in_play = players;
        for (s32 p = 0; p < players; ++p) {
            camera_pool[p].viewport_x = l.views[p].x;
            camera_pool[p].viewport_y = l.views[p].y;
            camera_pool[p].viewport_w = l.views[p].w;
            camera_pool[p].viewport_h = l.views[p].h;
        }
        for (s32 p = 0; p < players; ++p) {
            SCOPED_TRACE("player " + std::to_string(p + 1));
            sprite_kill_all();
            ball& b = ball_pool[p];
            b.player = s8(p);
            b.finish_order = s8(p + 1);
            info_rank_popup(&b);
            sprite* s = nullptr;
            for (sprite& t : sprites)
                if (t.main == info_rank_popup_tick) s = &t;
            ASSERT_NE(s, nullptr);
            const view& v = l.views[p];
            const f32 x0 = 640.0f * v.x, y0 = 480.0f * v.y;
            const f32 x1 = x0 + 640.0f * v.w, y1 = y0 + 480.0f * v.h;
            for (s32 tick = 1; tick <= 110; ++tick) {
                SCOPED_TRACE(tick);
                run(1);
                sprite_calc_rect(s);
                EXPECT_GE(f32(s->left), x0);
                EXPECT_GE(f32(s->top), y0);
                EXPECT_LE(f32(s->right), x1);
                EXPECT_LE(f32(s->bottom), y1);
                if (HasFailure()) break;
                // Through its zoom-in (at four of its ticks) the drawn
                // picture too, over a grey floor: the letters lit in the view and nothing at all, not
                // the faintest shade of what is drawn with them, outside it.
                if (tick == 1 || tick == 5 || tick == 10 || tick == 15) {
                    picture(GREY); // the clear of the next frame
                    const gs_image img = picture(GREY);
                    if (tick == 5) {
                        EXPECT_GT(count(img, x0, y0, x1, y1, lit), 500) << "the letters";
                    }
                    EXPECT_EQ(count(img, 0, 0, 640, y0, drawn) + count(img, 0, y1, 640, 480, drawn) +
                                  count(img, 0, y0, x0, y1, drawn) + count(img, x1, y0, 640, y1, drawn),
                              0)
                        << "outside the view";
                }
            }
            // The RESULT's place badge zooms in over the view from four
            // times its size, its see-through panel with it: nothing of it
            // outside the view either.
            if (p < 3) {
                SCOPED_TRACE("the RESULT's badge");
                sprite_kill_all();
                screen_ranking(&b);
                for (s32 tick = 1; tick <= 15; ++tick) {
                    SCOPED_TRACE(tick);
                    run(1);
                    if (tick != 1 && tick != 5 && tick != 10 && tick != 15) continue;
                    picture(GREY);
                    const gs_image img = picture(GREY);
                    if (tick == 15) {
                        EXPECT_GT(count(img, x0, y0, x1, y1, drawn), 500) << "the badge";
                    }
                    EXPECT_EQ(count(img, 0, 0, 640, y0, drawn) + count(img, 0, y1, 640, 480, drawn) +
                                  count(img, 0, y0, x0, y1, drawn) + count(img, x1, y0, 640, y1, drawn),
                              0)
                        << "outside the view";
                    if (HasFailure()) break;
                }
            }
            b.finish_order = 0;
        }
    }
}

} // namespace
