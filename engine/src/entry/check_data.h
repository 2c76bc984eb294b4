// kr --check-data: the report on the game folder and the save folder, on standard output.
#pragma once

#include <cstdio>

struct kr_ctx;

// One line an item, then the summary; returns the exit status (0 when everything the game
// needs is there, 1 otherwise).
int kr_run_check_data(const kr_ctx *ctx, FILE *out);
