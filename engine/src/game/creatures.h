// The creature table of the sector in use: 32 slots of eight parallel arrays in the DS mirror
// (DS:0137..DS:0236), their stamps in the working map, and the surface arrivals.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// One row of the arrival table: tile code, hit points, map code required under the creature.
struct kr_spawn_arm {
    uint8_t tile;
    uint8_t hp;
    uint8_t map_code;
};

// Number of placed slots after copying the creature file into the table; 0 without a file.
int kr_monsters_spawn(kr_ctx *ctx, kr_overworld *ow);
// Replaces the creature tiles the map files carry at the starting cells by the plain code 0x70.
void kr_monsters_clear_spawn_cells(kr_ctx *ctx, kr_overworld *ow);
// The base map over the working map, then every occupied, placed slot stamped into it.
void kr_monsters_restamp(kr_ctx *ctx, kr_overworld *ow);
// The table back into the creature file image (bytes 0..191); marks it dirty.
void kr_monsters_store(kr_ctx *ctx, kr_overworld *ow);
// First slot with hit points standing at the cell, or -1.
int kr_monsters_at(const kr_ctx *ctx, int col, int row);
// Placed slot nearest to the cell (Manhattan, no wrap, lower slot on a tie), or -1.
int kr_monsters_nearest(const kr_ctx *ctx, int col, int row);
// Changed map cells that no creature accounts for (the state dump's "ghosts").
int kr_monsters_ghost_cells(const kr_ctx *ctx, const kr_overworld *ow);
// The state dump's ghost count (ctx->ghosts) belongs to the first draw after each creature turn.
// The loop's draw only marks it due; kr_monsters_ghosts_settle takes it before anything can
// change what it counts (the loop before every key but a plain move, a sector load) and when
// the loop ends. A plain move changes no map cell and no creature before its creature turn,
// after which the next draw marks a new count due; so the count is the one of that draw.
void kr_monsters_ghosts_due(kr_overworld *ow);
void kr_monsters_ghosts_take(kr_ctx *ctx, kr_overworld *ow);   // now
void kr_monsters_ghosts_settle(kr_ctx *ctx, kr_overworld *ow); // now, if one is due
// Occupied slots (a creature type in the slot): the creatures the table holds.
int kr_monsters_count(const kr_ctx *ctx);
// Occupied, placed slots whose cell does not show their tile code.
int kr_monsters_unstamped_cells(const kr_ctx *ctx, const kr_overworld *ow);
kr_spawn_arm kr_spawn_arm_for(uint8_t bits);
// A new creature arrives at a random surface cell: its slot, or -1.
int kr_monsters_wander(kr_ctx *ctx, kr_overworld *ow);
