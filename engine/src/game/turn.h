// The turn tail that ends every action that takes a turn: the countdowns, the creatures' turn,
// new arrivals and the damage to the player.
#pragma once

struct kr_ctx;
struct kr_overworld;

void creature_turn(kr_ctx *ctx, kr_overworld *ow);
// The PASS action: food and a creature turn.
void kr_overworld_pass(kr_ctx *ctx, kr_overworld *ow);
