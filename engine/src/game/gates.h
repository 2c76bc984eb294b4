// The time gates on the surface of each Earth era.
#pragma once

struct kr_ctx;
struct kr_overworld;

// Advances the gate clock after every completed move.
void kr_gate_turn(kr_ctx *ctx, kr_overworld *ow);
// 1 and the cell of the gate that is showing, or 0.
int kr_gate_current_cell(kr_ctx *ctx, const kr_overworld *ow, int *col, int *row);
// Carries the player through the gate under them; 1 when it did.
int kr_gate_transit(kr_ctx *ctx, kr_overworld *ow);
