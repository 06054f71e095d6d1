// The records a player looks up, turned page by page with Left and Right:
// the selection menu's RANKING and the options' RANKING show the same pages.
// First the normal game's five challenge boards (BEGINNER, ADVANCED, EXPERT,
// MASTER and ULTIMATE MODE) and the story board, then the party games'
// ranking boards (one page a course or mode: categories 0-11, then 24-49),
// then the party games' best records on their rank screens (kinds 0-25).
// Every page shows its records at rest: nothing is named, no row is new.
#pragma once
#include "frontend/rank_record.h"
#include "frontend/ranking.h"
#include "platform/types.h"

constexpr s32 RANKING_PAGE_STORY = RANKING_BOARDS;
constexpr s32 RANKING_PAGE_FIRST_PARTY = RANKING_PAGE_STORY + 1;
constexpr s32 RANKING_PAGE_PARTY_COUNT = 12 + RANKING_CATEGORIES - 24;
constexpr s32 RANKING_PAGE_FIRST_BEST = RANKING_PAGE_FIRST_PARTY + RANKING_PAGE_PARTY_COUNT;
constexpr s32 RANKING_PAGES = RANKING_PAGE_FIRST_BEST + RANK_RECORD_KINDS;

// The party category a page shows, -1 on the other pages.
s32 ranking_page_category(s32 page);
// The best-record kind (rank screen) a page shows, -1 on the other pages.
s32 ranking_page_best_kind(s32 page);
// The page d pages on (d -1 or 1), wrapping round.
s32 ranking_page_turn(s32 page, s32 d);

// Shows a page in place of the one shown.
void ranking_pages_open(s32 page);
// Takes the page away with its sprites, faces and pictures.
void ranking_pages_close();
// The game's picture the party boards stand on, for the screen's own draw
// (the rank screens draw theirs themselves).
void ranking_pages_background_draw();
