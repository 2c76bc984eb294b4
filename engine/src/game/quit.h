// The player's quit: Ctrl-Q in enhanced fidelity (without --dev) and closing the window.
#pragma once

struct kr_ctx;
struct kr_overworld;

// Saves as the Q command does where Q may save here, and the loop ends. Where Q may not (inside a
// site in original fidelity, for example), or the save did not reach the disk, it says why on the
// text rows and asks once whether to quit without saving: Y, or closing the window again, ends;
// any other key plays on. 1 when the loop is to end, 0 to play on (the input is taken again).
int kr_overworld_quit(kr_ctx *ctx, kr_overworld *ow);
