// Combat: the player's blows against creatures (hand weapons and the frigate's cannon).
#pragma once

#include <cstdint>

struct kr_ctx;

// What a blow did: damage dealt, and for a kill the gold (BCD) and experience paid.
struct CombatOutcome {
    uint8_t dealt;
    uint8_t gold_won;
    uint8_t exp_won;
};

// 0 miss, 1 hit and the creature lives, 2 killed.
int kr_combat_attack(kr_ctx *ctx, int slot, CombatOutcome *outcome);
int kr_combat_cannon(kr_ctx *ctx, int col, int row, CombatOutcome *outcome);

// PLACEHOLDER until combat is built: a carriage return, "[engine] not built yet", a carriage
// return and "CMD: "; returns 1. A (outside towers and dungeons) and F (on the frigate) answer
// with it instead of waiting for a direction.
int kr_combat_not_built(kr_ctx *ctx);
