// Character creation: the form on which a new character is bought from a budget of points,
// then written into the player record of the DS mirror and stored in PLAYER.
#pragma once

struct kr_ctx;

// 1 a character was accepted and stored; 0 the player left the form (Escape, Ctrl-Q, the end
// of input, a closed window); -1 the save location is unusable; -2 the store failed.
int kr_creation_flow(kr_ctx *ctx);
