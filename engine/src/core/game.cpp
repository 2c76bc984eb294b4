/*
 * Creates the self-test record, runs the self-test when it is selected, and frees the record at
 * shutdown.
 */
#include "game.h"

#include <cstdio>
#include <cstdlib>

#include "ctx.h"

int kr_game_init(kr_ctx *ctx) {
    auto *st = static_cast<kr_selftest *>(std::calloc(1, sizeof(kr_selftest)));
    if (!st) return -1;
    // The other bytes are zero from calloc, so last_key is already a terminated string.
    st->last_key[0] = '-';
    ctx->selftest_state = st;
    return 0;
}

void kr_game_shutdown(kr_ctx *ctx) {
    std::free(ctx->selftest_state);
    ctx->selftest_state = nullptr;
}

int kr_game_run(kr_ctx *ctx) {
    if (ctx->selftest) return kr_selftest_run(ctx);
    std::fprintf(stderr, "kr: the title sequence is not part of this build yet\n");
    ctx->quit = 1;
    return -1;
}
