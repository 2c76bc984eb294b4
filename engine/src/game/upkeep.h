// What the turns cost the player: food by the move and the turn, hit points, and the four
// countdowns that run down once a turn.
#pragma once

#include <cstdint>

struct kr_ctx;

// Food for one move by the current conveyance; 1 when the character starved (death done).
int kr_overworld_step_food(kr_ctx *ctx);
// Subtracts a 24-bit BCD amount from food; on underflow death and 1.
int kr_overworld_spend_food(kr_ctx *ctx, uint32_t amount);
// The subtraction alone, byte by byte from DS:0055; returns the final borrow.
int food_spend(kr_ctx *ctx, uint32_t amount);

// The four countdown bytes DS:026A..026D, each lowered by one when it is not zero, in order.
void kr_overworld_tick_countdowns(kr_ctx *ctx);
// hp minus a two-byte BCD amount, low byte first; false when it would go below zero (hp is then
// not written).
bool kr_overworld_hurt(kr_ctx *ctx, uint8_t hi, uint8_t lo);
