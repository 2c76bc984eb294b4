// Speed of the hot paths of a headless run: the generator step, a grid flush, one replay step.
#include <benchmark/benchmark.h>

#include <cstring>

#include "ctx.h"
#include "dump.h"
#include "replay.h"
#include "rng.h"
#include "seams.h"
#include "sha256.h"
#include "state.h"
#include "vram.h"

namespace {

void make_ctx(kr_ctx *ctx) {
    kr_ctx_reset(ctx);
    kr_vram_init(&ctx->vram);
    kr_state_init(ctx->ds);
    kr_rng_seed(ctx, 0);
    ctx->headless = 1;
    ctx->renderer = &kr_renderer_null;
    ctx->audio = &kr_audio_null;
    ctx->input = &kr_input_script;
    ctx->clock = &kr_clock_script;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c)
            kr_vram_poke(&ctx->vram, r, c, static_cast<uint8_t>('A' + (r + c) % 26), 0x0F);
}

void BM_GeneratorStep(benchmark::State &state) {
    static kr_ctx ctx;
    make_ctx(&ctx);
    for (auto _ : state) benchmark::DoNotOptimize(kr_rand_byte_at(&ctx, "bench"));
}
BENCHMARK(BM_GeneratorStep);

void BM_GridFlush(benchmark::State &state) {
    static kr_ctx ctx;
    make_ctx(&ctx);
    for (auto _ : state) {
        ctx.vram.dirty = 1;
        kr_vram_flush(&ctx.vram, &ctx);
    }
}
BENCHMARK(BM_GridFlush);

void BM_ReplayStep(benchmark::State &state) {
    static kr_ctx ctx;
    make_ctx(&ctx);
    kr_replay_begin(&ctx);
    for (auto _ : state) {
        ctx.replay->step_count = 0;
        kr_replay_record(&ctx);
    }
    kr_replay_end(&ctx);
}
BENCHMARK(BM_ReplayStep);

void BM_DigestJsonAndSha(benchmark::State &state) {
    static kr_ctx ctx;
    make_ctx(&ctx);
    char json[KR_JSON_BUF];
    char hex[65];
    for (auto _ : state) {
        int n = kr_state_digest_json(&ctx, json, sizeof json);
        sha256_hex(json, static_cast<size_t>(n), hex);
        benchmark::DoNotOptimize(hex);
    }
}
BENCHMARK(BM_DigestJsonAndSha);

} // namespace

BENCHMARK_MAIN();
