// Which cells each conveyance enters: the terrain rules that moving, the time gates and the
// creatures share.
#pragma once

#include <cstdint>

struct kr_overworld;

// 1 when the conveyance may enter the cell (coordinates taken modulo 64).
int kr_mode_passable(const kr_overworld *ow, int col, int row, uint8_t transport);
// The on-foot rule for one terrain byte.
int kr_tile_walkable_byte(uint8_t byte);
