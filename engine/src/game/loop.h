// The overworld's main loop: draw, present, poll one key, and hand it to the dungeon keys, the
// moves or the command letters; every action that takes a turn ends with the creature turn.
#pragma once

struct kr_ctx;
struct kr_overworld;

// Runs until the run or the input ends (or Ctrl-Q with --dev); 0.
int kr_overworld_loop(kr_ctx *ctx, kr_overworld *ow);
