// The time gates on the surface of each Earth era: the gate table, the gate clock in the player
// record (DS:006E gate_phase, DS:006F gate_timer), the partner rule and the transit.
#pragma once

struct kr_ctx;
struct kr_overworld;

// k_gates[era][slot]: 1 and the cell; 0 when era > 4 or slot > 3.
int kr_gate_cell(int era, int slot, int *col, int *row);
// The era a gate of (era, slot) leads to, or -1 when it leads nowhere.
int kr_gate_partner_era(int era, int slot);
// The slot a phase shows: (phase >> 1) AND 3.
int kr_gate_slot(int phase);

// Advances the gate clock after every completed move.
void kr_gate_turn(kr_ctx *ctx, kr_overworld *ow);
// 1 and the cell of the gate that is showing, or 0.
int kr_gate_current_cell(kr_ctx *ctx, const kr_overworld *ow, int *col, int *row);
// Carries the player through the gate under them; 1 when it did.
int kr_gate_transit(kr_ctx *ctx, kr_overworld *ow);
