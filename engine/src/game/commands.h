// The command letters: every key the overworld loop does not handle itself.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_ctx;
struct kr_overworld;

// Runs the handler of an upper-case letter: 1 when it set pending, 0 otherwise; 2, doing
// nothing, for any other key or a letter without a handler (C, O).
int kr_cmd_dispatch(kr_ctx *ctx, kr_overworld *ow, uint8_t key);
// The letters that have handlers, in alphabetical order, zero-terminated when there is room;
// returns how many there are.
int kr_cmd_implemented(char *buffer, size_t length);
