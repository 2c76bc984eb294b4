// The deterministic clock of a headless run: ticks count calls, sleeps only add up.
#include <cstdlib>

#include "machine/ctx.h"

namespace {

struct kr_script_clock {
    // Value the last tick call returned; zeroed at init, so the first call gives 1, the next 2.
    uint64_t ticks;
    uint64_t step;
    // Kept apart from ticks: a sleep of 500 ms leaves the next tick just one step on.
    uint64_t slept_ms;
};

kr_script_clock *clock_of(kr_ctx *ctx) {
    return static_cast<kr_script_clock *>(ctx->clock_state);
}

int clock_init(kr_ctx *ctx) {
    auto *c = static_cast<kr_script_clock *>(std::calloc(1, sizeof(kr_script_clock)));
    if (!c) return -1;
    c->step = 1;
    ctx->clock_state = c;
    return 0;
}

uint64_t clock_tick(kr_ctx *ctx) {
    kr_script_clock *c = clock_of(ctx);
    // Without state, before init or after shutdown, the clock reads 0.
    if (!c) return 0;
    c->ticks += c->step;
    return c->ticks;
}

void clock_sleep(kr_ctx *ctx, unsigned ms) {
    if (kr_script_clock *c = clock_of(ctx)) c->slept_ms += ms;
}

void clock_shutdown(kr_ctx *ctx) {
    std::free(ctx->clock_state);
    // Clearing the pointer makes later ticks and sleeps do nothing and a second shutdown harmless.
    ctx->clock_state = nullptr;
}

} // namespace

const kr_clock_ops kr_clock_script = {
    .name = "script",
    .init = clock_init,
    .tick = clock_tick,
    .sleep_ms = clock_sleep,
    .shutdown = clock_shutdown,
};
