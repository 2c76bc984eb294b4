// The title flow: the introduction, the title menu, the demonstration, character creation and
// the play entry. The game driver runs it until it stops asking for a restart.
#pragma once

struct kr_ctx;

// Returns 0. May set enter_world (a new character in enhanced fidelity) or restart_title (a new
// character in original fidelity: the disk-swap restart), or leave both clear (the run ends).
int kr_title_flow(kr_ctx *ctx);
