// The game's six-byte random generator, whose register lives at DS:023F..DS:0244.
#pragma once

#include <cstdint>

#include "machine/ctx.h"
#include "machine/ds_map.h"

// r0 = r1 = s + 1, r2..r5 = s; the seed byte stands for the BIOS tick count's low byte.
void kr_rng_seed(kr_ctx *ctx, uint8_t s);

// Copies six register bytes in order (--rng-state); resets the roll count.
void kr_rng_load(kr_ctx *ctx, const uint8_t bytes[6]);

// The roll trace's line and the step log's draw for the roll just made.
void kr_rng_note(kr_ctx *ctx, const char *site, uint8_t value);

// One step of the generator, counted and logged to the roll trace under the site name. Here in
// the header because the creatures' turns draw several for every move.
// DOS 5217: an add-with-carry chain over the register, entered with the carry set.
inline unsigned kr_rand_byte_at(kr_ctx *ctx, const char *site) {
    uint8_t *r = ctx->ds + KR_DS_RNG_STATE;
    unsigned t = r[1] + r[4] + 1u;
    unsigned carry = t >> 8;
    auto n = static_cast<uint8_t>(r[5] + (t & 0xFF) + carry);
    r[5] = r[4];
    r[4] = r[3];
    r[3] = r[2];
    r[2] = r[1];
    r[1] = n;
    r[0] = n;
    ctx->rolls++;
    if (ctx->roll_trace || ctx->steplog) kr_rng_note(ctx, site, n);
    return n;
}

uint32_t kr_rng_rolls(const kr_ctx *ctx);
