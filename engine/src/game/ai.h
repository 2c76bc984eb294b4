// Creature turns: every creature of the sector takes one turn after the player's, and the alarm
// that turns a town's guards hostile.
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

// One turn of every creature slot, from the player's cell.
CreatureTurnResult kr_ai_creature_turn(kr_ctx *ctx, kr_overworld *ow, int player_col,
                                       int player_row);
// Inside a site the first eight slots become hostile (role 1); nothing on the surface.
void kr_ai_alarm(kr_ctx *ctx);
