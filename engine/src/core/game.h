// The game driver: the title sequence and the world, or the engine's own self-test screen.
#pragma once

#include <cstdint>

struct kr_ctx;

struct kr_selftest {
    uint32_t frames;  // self-test lines drawn
    uint32_t keys;    // keys received
    uint32_t quit;    // 1 once a quit key was pressed
    char last_key[4]; // "-" before the first key
};

int kr_game_init(kr_ctx *ctx);
int kr_game_run(kr_ctx *ctx);
void kr_game_shutdown(kr_ctx *ctx);

// The self-test screen alone (kr_game_run calls it when selftest is set).
int kr_selftest_run(kr_ctx *ctx);
