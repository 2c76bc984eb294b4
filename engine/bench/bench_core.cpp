// Speed of the hot paths: the generator step, a grid flush, one replay step, and the pixel work
// of a window present (palette mapping, the map view, the text rows, a grid turned into pixels).
#include <benchmark/benchmark.h>

#include <vector>

#include <cstring>

#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/frame.h"
#include "machine/replay.h"
#include "machine/rng.h"
#include "machine/seams.h"
#include "machine/sha256.h"
#include "machine/state.h"
#include "machine/tiles.h"
#include "machine/vram.h"
#include "platform/window_image.h"

namespace {

void make_ctx(kr_ctx *ctx) {
    kr_ctx_reset(ctx);
    kr_vram_init(&ctx->vram);
    kr_state_init(ctx->ds);
    kr_rng_seed(ctx, 0);
    ctx->opt.headless = 1;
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
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_rand_byte_at(&ctx, "bench"));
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

// The window palette in a 32-bit pixel format, as the SDL renderer maps it.
void window_palette(uint32_t palette[16]) {
    uint8_t rgb[48];
    kr_window_palette_rgb(0, rgb);
    for (int i = 0; i < 16; ++i)
        palette[i] = static_cast<uint32_t>(rgb[i * 3]) << 24 | rgb[i * 3 + 1] << 16 |
                     rgb[i * 3 + 2] << 8 | 0xFF;
}

// A full-frame present's conversion: 64,000 palette lookups into the RGBA buffer.
void BM_PresentPaletteMapping(benchmark::State &state) {
    static kr_frame frame;
    static uint32_t rgba[KR_FRAME_PIXELS];
    uint32_t palette[16];
    window_palette(palette);
    for (int i = 0; i < KR_FRAME_PIXELS; ++i)
        frame.pixels[i] = static_cast<uint8_t>(i % 7 & 3);
    for (auto _ : state) {
        kr_frame_to_pixels(&frame, palette, rgba);
        benchmark::DoNotOptimize(rgba);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * KR_FRAME_PIXELS);
}
BENCHMARK(BM_PresentPaletteMapping);

// The overworld's map view: 200 tile blits and the overlay.
void BM_DrawView(benchmark::State &state) {
    static kr_frame frame;
    static kr_tileset set;
    kr_view view;
    for (int i = 0; i < KR_TILE_COUNT * KR_TILE_BYTES; ++i)
        set.bitmaps[i] = static_cast<uint8_t>(i * 37);
    for (int i = 0; i < KR_VIEW_ROWS * KR_VIEW_COLS; ++i)
        view.cells[i] = static_cast<uint8_t>((i % 64) * 2);
    for (auto _ : state) {
        kr_frame_draw_view(&frame, &view, &set, 5, 9, 5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawView);

// The five text rows under the map view.
void BM_FontVramRows(benchmark::State &state) {
    static kr_ctx ctx;
    static kr_frame frame;
    make_ctx(&ctx);
    for (auto _ : state) {
        kr_font_draw_vram_rows(&frame, &ctx.vram, 20, 24);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FontVramRows);

// The SDL renderer's CPU side of one grid flush: 1000 glyphs into the text image, the cursor,
// and the 320 by 200 RGBA conversion that is uploaded.
void BM_GridFlushToRgba(benchmark::State &state) {
    static kr_ctx ctx;
    static kr_text_image text;
    static uint32_t rgba[KR_FRAME_PIXELS];
    uint32_t palette[16];
    make_ctx(&ctx);
    window_palette(palette);
    kr_text_image_init(&text);
    for (auto _ : state) {
        for (int r = 0; r < KR_VRAM_ROWS; ++r)
            for (int c = 0; c < KR_VRAM_COLS; ++c)
                kr_text_image_cell(&text, r, c, ctx.vram.cells[r * 80 + c * 2]);
        kr_text_image_cursor(&text, 12, 20, 1);
        kr_text_image_finish(&text);
        kr_frame_to_pixels(&text.frame, palette, rgba);
        benchmark::DoNotOptimize(rgba);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GridFlushToRgba);

// A present in 4:3: the 200 rows of an overworld-like picture stretched to 240 x scale rows (the
// rows the window uploads), for a window at scale 2 and fullscreen on 1280 by 1024 (scale 4) and
// on 3840 by 2160 (scale 9).
void BM_AspectRows(benchmark::State &state) {
    static uint32_t rgba[KR_FRAME_PIXELS];
    uint32_t palette[16];
    window_palette(palette);
    for (int i = 0; i < KR_FRAME_PIXELS; ++i)
        rgba[i] = palette[(i / 16 + i / 5120) % 4];
    int rows = 240 * static_cast<int>(state.range(0));
    std::vector<uint32_t> out(static_cast<size_t>(rows) * KR_FRAME_W);
    for (auto _ : state) {
        kr_aspect_rows(rgba, rows, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows * KR_FRAME_W);
}
BENCHMARK(BM_AspectRows)->Arg(2)->Arg(4)->Arg(9);

} // namespace

BENCHMARK_MAIN();
