// The engine's own self-test screen: the text, key, random, wait and speaker seams once per key
// press, without any game content.
#pragma once

#include <cstdint>

struct kr_ctx;

struct kr_selftest {
    uint32_t frames;  // self-test lines drawn
    uint32_t keys;    // keys received
    uint32_t quit;    // 1 once a quit key was pressed
    char last_key[4]; // "-" before the first key
};

// The self-test screen alone (the game driver runs it when selftest is set).
int kr_selftest_run(kr_ctx *ctx);
