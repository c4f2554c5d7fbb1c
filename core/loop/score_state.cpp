/*
 * Defines the single ScoreState record; a reset assigns a freshly built default record over it.
 */
#include "core/loop/score_state.h"

ScoreState g_score;

void ResetScoreState() { g_score = ScoreState{}; }
