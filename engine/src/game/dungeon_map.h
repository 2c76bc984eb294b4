// Where the player is in a tower or a dungeon: the site test, the facing and the level cells
// the dungeon's rules, its creatures and its picture read.
#pragma once

#include <cstdint>

struct kr_ctx;

// 1 when the player is in a tower or a dungeon.
int kr_site_is_dungeon(const kr_ctx *ctx);
// The facing DS:0002..0003 as signed steps; returns the row step.
int kr_dungeon_facing(const kr_ctx *ctx, int *col_step, int *row_step);
// The cell of level f at column x, row y, by the level-map address rule.
uint8_t &kr_dungeon_cell(uint8_t *map, int floor, int col, int row);
