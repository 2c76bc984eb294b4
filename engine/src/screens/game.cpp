#include "screens/game.h"

#include <cstdio>
#include <cstdlib>

#include "game/loop.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "screens/title.h"

int kr_game_init(kr_ctx *ctx) {
    auto *st = static_cast<kr_selftest *>(std::calloc(1, sizeof(kr_selftest)));
    if (!st) return -1;
    st->last_key[0] = '-';
    ctx->selftest_state = st;
    return 0;
}

void kr_game_shutdown(kr_ctx *ctx) {
    std::free(ctx->selftest_state);
    ctx->selftest_state = nullptr;
}

// The title flow, again after the original's disk-swap restart, then the world when a new
// character is to enter it.
int kr_game_run(kr_ctx *ctx) {
    if (ctx->opt.selftest) return kr_selftest_run(ctx);
    do {
        ctx->restart_title = 0;
        kr_title_flow(ctx);
        if (ctx->restart_title && ctx->quit) return 0;
    } while (ctx->restart_title);
    if (!ctx->enter_world || ctx->quit) return 0;
    auto *ow = static_cast<kr_overworld *>(std::calloc(1, sizeof(kr_overworld)));
    if (!ow) {
        std::fprintf(stderr, "kr: no memory for the overworld\n");
        return -1;
    }
    int r = kr_overworld_init(ctx, ow);
    if (r == 0) {
        kr_overworld_loop(ctx, ow);
    } else {
        // MEND: a world that does not open after a new character is said on the screen as at
        // the title's play entry, the directory on standard error, and the run fails (status 1)
        // instead of closing the window as a normal end.
        kr_overworld_report(ctx, ow);
        kr_title_world_unavailable(ctx, ow->reason);
        kr_ctx_end(ctx, 1);
    }
    std::free(ow);
    return r;
}
