// Creature turns: after the player's turn on the surface and in towns every creature of the
// sector takes one (specials, blows, thefts, chasing, fleeing, wandering), and the alarm that
// turns a town's guards hostile. Moves change the working map at once; the caller restamps,
// stores and applies the damage.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// What one turn of all creature slots did; the overworld's creature turn acts on it.
struct CreatureTurnResult {
    uint32_t processed; // occupied slots looked at
    uint32_t moved;     // creatures that changed cell
    uint32_t near;      // creatures within 2 cells of the player
    uint32_t specials;  // specials that took effect
    uint32_t thefts;    // successful thefts
    uint32_t fleeing;   // creatures that turned to flee
    uint32_t attacks;   // creatures that attacked from an adjacent cell
    uint32_t damage;    // sum of the blows that landed
};

// One turn of every creature slot, 31 down to 0, from the player's cell.
CreatureTurnResult kr_ai_creature_turn(kr_ctx *ctx, kr_overworld *ow, int player_col,
                                       int player_row);
// Inside a site the first eight slots become hostile (role 1); nothing on the surface.
void kr_ai_alarm(kr_ctx *ctx);
// 1 when a creature of this tile code may step onto the cell of the working map, else 0.
int creature_may_enter(const kr_ctx *ctx, const kr_overworld *ow, uint8_t tile, int col, int row);
