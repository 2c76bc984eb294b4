// The player's attack on the cell beside: the overworld's A and the dungeon's.
#pragma once

struct kr_ctx;
struct kr_overworld;

// The attack made by the direction key after A (the dungeon's A uses it too).
void kr_overworld_attack_dir(kr_ctx *ctx, kr_overworld *ow, const char *word, int dx, int dy);
