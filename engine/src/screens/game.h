// The game driver: the title sequence and the world, or the engine's own self-test screen.
#pragma once

#include "machine/selftest.h"

struct kr_ctx;

int kr_game_init(kr_ctx *ctx);
int kr_game_run(kr_ctx *ctx);
void kr_game_shutdown(kr_ctx *ctx);
