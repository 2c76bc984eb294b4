// PLACEHOLDER: the creatures' own turns are not built yet. The turn runs no creature: its result
// is all zero, so no creature moves, attacks, casts or steals. The issue that builds creature
// turns replaces kr_ai_creature_turn.
#include "game/ai.h"

#include "machine/ctx.h"
#include "machine/ds_map.h"

CreatureTurnResult kr_ai_creature_turn(kr_ctx *, kr_overworld *, int, int) {
    return CreatureTurnResult{};
}

void kr_ai_alarm(kr_ctx *ctx) {
    if (ctx->ds[KR_DS_SITE] == 0) return;
    for (int s = 0; s < 8; ++s) ctx->ds[KR_DS_MON_ROLE + s] = 1;
}
