// PLACEHOLDER: the time gates are not built yet. No gate is shown, none carries the player, and
// the gate clock does not run. The issue that builds the gates replaces this file.
#include "game/gates.h"

void kr_gate_turn(kr_ctx *, kr_overworld *) {}
int kr_gate_current_cell(kr_ctx *, const kr_overworld *, int *, int *) { return 0; }
int kr_gate_transit(kr_ctx *, kr_overworld *) { return 0; }
