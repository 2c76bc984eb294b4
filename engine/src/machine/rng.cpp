/*
 * Sets the generator's register in DS from a seed or from six given bytes, and reports the rolls
 * that the header's inline step makes.
 */
#include "machine/rng.h"

#include <cstdio>
#include <cstring>

#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/steplog.h"

void kr_rng_seed(kr_ctx *ctx, uint8_t s) {
    uint8_t *r = ctx->ds + KR_DS_RNG_STATE;
    // The sum wraps in its byte: s = 255 stores 0.
    r[0] = r[1] = static_cast<uint8_t>(s + 1);
    r[2] = r[3] = r[4] = r[5] = s;
    ctx->rolls = 0;
}

void kr_rng_load(kr_ctx *ctx, const uint8_t bytes[6]) {
    std::memcpy(ctx->ds + KR_DS_RNG_STATE, bytes, 6);
    ctx->rolls = 0;
}

// The step has already counted the roll, so the first after seeding is traced as 1.
void kr_rng_note(kr_ctx *ctx, const char *site, uint8_t value) {
    if (ctx->roll_trace) std::fprintf(ctx->roll_trace, "%u %s\n", ctx->rolls, site ? site : "?");
    if (ctx->steplog) kr_steplog_draw(ctx, site, value);
}

uint32_t kr_rng_rolls(const kr_ctx *ctx) {
    return ctx->rolls;
}
