/*
 * Resets the scores by putting the default course boards back.
 */
#include "frontend/records.h"

#include "frontend/score_rank.h"

void ranking_reset_scores() {
    score_rank_defaults();
}
