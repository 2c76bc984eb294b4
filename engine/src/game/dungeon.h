// Towers and dungeons (sites 4 and 5): a stack of 16 levels of 16 by 16 cells played in first
// person. The level map is the overworld's map: the cell of column x, row y on level f is
// f * 256 + ((y * 16 + x) mod 256). Random bytes are drawn through the random seam.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// Cell bytes of a level.
inline constexpr uint8_t KR_DG_WALL = 0x80;  // exactly 0x80: a plain wall; bit 7: any wall
inline constexpr uint8_t KR_DG_DOOR = 0x40;  // with bit 7 and without 0x20: a door
inline constexpr uint8_t KR_DG_CHEST = 0x40; // alone: a chest
inline constexpr uint8_t KR_DG_DOWN = 0x20;  // ladder down (an opening in the floor)
inline constexpr uint8_t KR_DG_UP = 0x10;    // ladder up (an opening in the ceiling)
inline constexpr uint8_t KR_DG_KIND = 0x07;  // kind 1..7 of the creature standing there
inline constexpr uint8_t KR_DG_ROCK = 0xFF;  // solid rock: no creature enters it

// What kr_dungeon_key did with a key: not a dungeon key, handled, or handled and the player is
// to leave for the surface (the loop then runs the site change).
enum : int { KR_DUNGEON_NOT_MINE = 0, KR_DUNGEON_HANDLED = 1, KR_DUNGEON_LEAVE = 2 };

// What one turn of the dungeon's creatures did (the callers ignore it; tests read it).
struct DungeonTurnResult {
    uint32_t looked;  // occupied slots looked at
    uint32_t moved;   // creatures that changed cell
    uint32_t blocked; // steps refused by rock, a plain wall or another level
    uint32_t fleeing; // creatures with 14 hit points or fewer, stepping away
    uint32_t crowded; // turns ended by another creature in the way
    uint32_t attacks; // creatures that reached for the player's cell
    uint32_t effects; // attacks that did something: food stolen, sleep, the torch blown out
};

// Reads the cells here, ahead and behind on the current level into DS:0014..DS:0016; returns
// the cell behind.
int kr_dungeon_probe(kr_ctx *ctx, const kr_overworld *ow);

// The arrow keys inside: advance, retreat, turn left, turn right, each followed by the
// bookkeeping (kr_dungeon_tick). 0 for any other key, which is left alone.
int kr_dungeon_key(kr_ctx *ctx, kr_overworld *ow, uint8_t key);
void kr_dungeon_advance(kr_ctx *ctx, kr_overworld *ow);
void kr_dungeon_retreat(kr_ctx *ctx, kr_overworld *ow);
// The turn rule on its own: the new facing, "TURN LEFT" or "TURN RIGHT".
void kr_dungeon_turn(kr_ctx *ctx, int left);
// The G and A commands inside; A takes a turn, G does not.
void kr_dungeon_get(kr_ctx *ctx, kr_overworld *ow);
void kr_dungeon_attack(kr_ctx *ctx, kr_overworld *ow);
// One step of the torch: 1 while there was light before it, 0 in darkness ("IT'S DARK!").
int kr_dungeon_light_step(kr_ctx *ctx);
// The after-action bookkeeping: the creatures' turn, the torch, a little food, a fresh probe.
void kr_dungeon_tick(kr_ctx *ctx, kr_overworld *ow);
// After a tower or dungeon sector and its stroke table were loaded: level 0, dark, facing east.
void kr_dungeon_enter(kr_ctx *ctx, kr_overworld *ow);
// The same entry on a given level, with the torch and the facing an enhanced save kept.
void kr_dungeon_enter_at(kr_ctx *ctx, kr_overworld *ow, int floor, int light, int col_step,
                         int row_step);

// New creatures in the free slots (dungeon_creatures.cpp): the number created.
int kr_dungeon_spawn(kr_ctx *ctx, kr_overworld *ow);
// The spawn, then one turn of every creature of the table.
DungeonTurnResult kr_dungeon_creatures(kr_ctx *ctx, kr_overworld *ow);
// A tower or dungeon sector whose creature file was just copied into the table: the creature
// bits the stored map carries are taken out of both maps at each creature's own level, where
// the surface rule would have written 0x70 into cells of the wrong levels.
void kr_dungeon_settle_loaded(kr_ctx *ctx, kr_overworld *ow);

// The first-person picture into the overworld's frame (dungeon_view.cpp); nothing when lit is 0.
void kr_dungeon_render(kr_ctx *ctx, kr_overworld *ow, int lit);
// 1 when the line trace named by KR_DG_LINES is on (the entry opens it as the run starts).
int kr_dungeon_lines_traced(kr_ctx *ctx);
