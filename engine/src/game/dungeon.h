// Towers and dungeons (sites 4 and 5): a stack of 16 levels of 16 by 16 cells played in first
// person.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// 1 when the player is in a tower or a dungeon (site 4 or 5).
int kr_site_is_dungeon(const kr_ctx *ctx);
// Reads the cells here, ahead and behind on the current level into DS:0014..DS:0016; returns
// the cell behind.
int kr_dungeon_probe(kr_ctx *ctx, const kr_overworld *ow);
// After a tower or dungeon sector and its stroke table were loaded.
void kr_dungeon_enter(kr_ctx *ctx, kr_overworld *ow);
// What kr_dungeon_key did with a key: not a dungeon key, handled, or handled and the player is
// to leave for the surface (the loop then runs the site change).
enum : int { KR_DUNGEON_NOT_MINE = 0, KR_DUNGEON_HANDLED = 1, KR_DUNGEON_LEAVE = 2 };
// The arrow keys inside.
int kr_dungeon_key(kr_ctx *ctx, kr_overworld *ow, uint8_t key);
// The A and G commands inside.
void kr_dungeon_attack(kr_ctx *ctx, kr_overworld *ow);
void kr_dungeon_get(kr_ctx *ctx, kr_overworld *ow);

// The first-person picture into the overworld's frame (nothing when lit is 0).
void kr_dungeon_render(kr_ctx *ctx, kr_overworld *ow, int lit);
