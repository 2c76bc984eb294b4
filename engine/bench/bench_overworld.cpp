// Speed of play: a scripted walk through the overworld loop headless (every move with its
// frame draw, its present, its creature turn and arrivals) on a small surface of its own and on
// the demonstration world, and the frame draw on its own.
//
// Instructions per move, repeatably: valgrind --tool=callgrind --toggle-collect='kr_overworld_loop*'
//   build/kr_bench --benchmark_filter='BM_OverworldWalk/1000/iterations:1'
// and divide the instructions collected by 1000 (scripts/bench-walk.sh does this).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/loop.h"
#include "game/overworld.h"
#include "game/sites.h"
#include "game/view.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/state.h"
#include "machine/vram.h"
#include "world_gen.h"

namespace {

// A surface of era 3 in grass with a lake, a swamp belt and a river, so the walk meets refused
// and costly cells as well as plain ones.
struct WalkWorld {
    std::string dir;
    explicit WalkWorld(bool demonstration) {
        char tmpl[] = "/tmp/kr-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        if (demonstration) {
            kr_wg_diag faults;
            kr_wg_generate(KR_WORLD_SOURCES, dir, &faults);
            return;
        }
        std::vector<uint8_t> map(4096, 0x08);
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                uint8_t &b = map[static_cast<size_t>(r * 64 + c)];
                if ((c - 20) * (c - 20) + (r - 40) * (r - 40) < 40) b = 0x00; // a lake
                if (c == 50) b = 0x01;                                         // a river
                if (r == 10 && c % 3 == 0) b = 0x04;                           // swamps
                if ((r * 7 + c * 3) % 29 == 0) b = 0x0C;                       // woods
            }
        FILE *out = std::fopen((dir + "/mapx30").c_str(), "wb");
        std::fwrite(map.data(), 1, map.size(), out);
        std::fclose(out);
        out = std::fopen((dir + "/monx30").c_str(), "wb");
        std::vector<uint8_t> monx(256, 0);
        std::fwrite(monx.data(), 1, monx.size(), out);
        std::fclose(out);
    }
    ~WalkWorld() { std::filesystem::remove_all(dir); }
};

// Keys from memory: a walk of n arrow keys in long legs east, south, west and north, then the
// end of the input. Inside a dungeon the arrows advance, retreat and turn: there the walk is a
// round of advances with a turn now and then and a retreat.
struct Walk {
    long next = 0, count = 0;
    bool dungeon = false;
};

int walk_poll(kr_ctx *ctx, uint8_t key[2]) {
    auto *w = static_cast<Walk *>(ctx->input_state);
    if (w->next >= w->count) return -1;
    // The creatures fight back: hit points and food are topped up before every key, so each
    // key of the walk is the move of a living character (a dead one starves on its first
    // refused step and ends the loop early).
    ctx->ds[KR_DS_HP] = 0x99;
    ctx->ds[KR_DS_FOOD] = 0x99;
    static const uint8_t legs[4] = {0xF3, 0xF1, 0xF2, 0xF0};
    static const uint8_t round[8] = {0xF0, 0xF0, 0xF3, 0xF0, 0xF0, 0xF2, 0xF1, 0xF0};
    long i = w->next++;
    key[0] = w->dungeon ? round[i % 8] : legs[(i / 37) % 4];
    key[1] = 0;
    return 1;
}
int walk_wait(kr_ctx *ctx, uint8_t key[2]) { return walk_poll(ctx, key) > 0 ? 1 : 0; }

const kr_input_ops walk_input = {
    .name = "walk",
    .init = nullptr,
    .poll = walk_poll,
    .wait = walk_wait,
    .shutdown = nullptr,
};

struct Game {
    WalkWorld world;
    kr_ctx ctx;
    Walk walk;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    explicit Game(bool demonstration = false) : world(demonstration) {
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        kr_state_init(ctx.ds);
        ctx.opt.headless = 1;
        ctx.opt.cleanroom = 1;
        ctx.opt.data_dir = world.dir.c_str();
        ctx.opt.save_dir = world.dir.c_str();
        ctx.renderer = &kr_renderer_null;
        ctx.audio = &kr_audio_null;
        ctx.clock = &kr_clock_script;
        ctx.input = &walk_input;
        ctx.input_state = &walk;
        kr_clock_script.init(&ctx);
        kr_overworld_init(&ctx, ow.get());
    }
    ~Game() { kr_clock_script.shutdown(&ctx); }
    void refill() {
        ctx.ds[KR_DS_LIGHT] = 150; // inside, the corridor is drawn on every step
        ctx.ds[KR_DS_HP] = 0x99;
        ctx.ds[KR_DS_FOOD] = 0x99;
        ctx.ds[KR_DS_FOOD + 1] = 0x99;
        ctx.input_ended = 0;
    }
};

void walk(benchmark::State &state, Game &game) {
    game.walk.count = state.range(0);
    int flashes = game.ctx.flashes;
    for (auto _ : state) {
        game.refill();
        game.walk.next = 0;
        kr_overworld_loop(&game.ctx, game.ow.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // How often the creatures landed a blow (or the player one) in the walk.
    state.counters["flashes_per_move"] = static_cast<double>(game.ctx.flashes - flashes) /
                                         static_cast<double>(state.iterations() * state.range(0));
}

void BM_OverworldWalk(benchmark::State &state) {
    static Game game;
    walk(state, game);
}
BENCHMARK(BM_OverworldWalk)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverworldWalk)->Arg(1000)->Iterations(1);

// The same walk from the demonstration world's starting cell, era 3 (refused moves at its woods,
// water and mountains included).
void BM_DemoWorldWalk(benchmark::State &state) {
    static Game game(true);
    if (!game.ow->map_loaded) return state.SkipWithError("the demonstration world did not open");
    walk(state, game);
}
BENCHMARK(BM_DemoWorldWalk)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoWorldWalk)->Arg(1000)->Iterations(1);

// The round of advances, turns and retreats inside the demonstration dungeon, lit: every step
// with the corridor's picture, the creatures' turn and their arrivals, the torch and the food.
void BM_DemoDungeonWalk(benchmark::State &state) {
    static Game game(true);
    static bool entered = false;
    if (!entered) {
        entered = true;
        game.ow->x = 15; // the dungeon's entrance
        game.ow->y = 46;
        kr_overworld_enter(&game.ctx, game.ow.get());
        game.walk.dungeon = true;
    }
    if (game.ow->cur_site != 5) return state.SkipWithError("the demonstration dungeon did not open");
    walk(state, game);
}
BENCHMARK(BM_DemoDungeonWalk)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoDungeonWalk)->Arg(1000)->Iterations(1);
BENCHMARK(BM_DemoDungeonWalk)->Arg(20000)->Iterations(1);

void BM_OverworldDraw(benchmark::State &state) {
    static Game game;
    for (auto _ : state) kr_overworld_draw(&game.ctx, game.ow.get());
}
BENCHMARK(BM_OverworldDraw);

} // namespace
