// The game's six-byte random generator, whose register lives at DS:023F..DS:0244.
#pragma once

#include <cstdint>

struct kr_ctx;

// r0 = r1 = s + 1, r2..r5 = s; the seed byte stands for the BIOS tick count's low byte.
void kr_rng_seed(kr_ctx *ctx, uint8_t s);

// Copies six register bytes in order (--rng-state); resets the roll count.
void kr_rng_load(kr_ctx *ctx, const uint8_t bytes[6]);

// One step of the generator, counted and logged to the roll trace under the site name.
unsigned kr_rand_byte_at(kr_ctx *ctx, const char *site);

uint32_t kr_rng_rolls(const kr_ctx *ctx);
