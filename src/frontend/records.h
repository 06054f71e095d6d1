// Records, rankings and settings kept across games.
#pragma once
#include "frontend/otakara.h"
#include "frontend/ranking.h"
#include "frontend/settings.h"
#include "frontend/story.h"
#include "platform/types.h"

void ranking_reset_scores();
