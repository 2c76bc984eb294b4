// The title flow: the introduction, the title menu, the demonstration, character creation and
// the play entry. The game driver runs it until it stops asking for a restart.
#pragma once

struct kr_ctx;

// Returns 0. May set enter_world (a new character in enhanced fidelity) or restart_title (a new
// character in original fidelity: the disk-swap restart), or leave both clear (the run ends).
int kr_title_flow(kr_ctx *ctx);
// "[engine] world not available:" at column 1, row 12 with the reason (no paths, broken between
// words to fit) on the rows under it; presented, then one key is waited for as at the menu.
void kr_title_world_unavailable(kr_ctx *ctx, const char *reason);
