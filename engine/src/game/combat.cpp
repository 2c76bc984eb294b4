// PLACEHOLDER: combat is not built yet. A and F (on the frigate) answer with the not-built line
// instead of waiting for a direction, so the blows below are never reached; the issue that
// builds combat replaces this file and drops the two kr_combat_not_built calls in commands.cpp.
#include "game/combat.h"

#include "game/absent.h"

int kr_combat_not_built(kr_ctx *ctx) {
    kr_not_built(ctx, true);
    return 1;
}

int kr_combat_attack(kr_ctx *, int, CombatOutcome *outcome) {
    if (outcome) *outcome = CombatOutcome{};
    return 0;
}

int kr_combat_cannon(kr_ctx *, int, int, CombatOutcome *outcome) {
    if (outcome) *outcome = CombatOutcome{};
    return 0;
}
