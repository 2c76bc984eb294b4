// Speed of play: the scripted walks of walk.h through the overworld loop headless, as moves per
// second, on the plain surface, the demonstration world and inside its dungeon, each without and
// with the replay report; and the picture a window shows, composed whole and after one step.
//
// Instructions per move, repeatably: kr_walk PLACE MOVES [report] under
//   valgrind --tool=callgrind --toggle-collect='kr_overworld_loop*'
// divided by the moves. scripts/bench-walk.sh prints both for every walk; the suite's
// instructions test compares the counts with engine/bench/instructions.txt.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "game/view.h"
#include "machine/recording.h"
#include "walk.h"

namespace {

using kr_bench::Place;
using kr_bench::WalkGame;

constexpr long MOVES = 4000; // within the report's 4,096 steps

void BM_Walk(benchmark::State &state, Place place, bool report) {
    WalkGame game(place, report);
    if (!game.opened) return state.SkipWithError("the walk's place did not open");
    int flashes = game.ctx.flashes;
    for (auto _ : state)
        game.run(MOVES);
    double moves = static_cast<double>(state.iterations() * MOVES);
    state.counters["moves_per_second"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
    // How often the creatures landed a blow (or the player one) in the walk.
    state.counters["flashes_per_move"] = (game.ctx.flashes - flashes) / moves;
}
BENCHMARK_CAPTURE(BM_Walk, plain, Place::plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, plain_report, Place::plain, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, demo, Place::demo, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, demo_report, Place::demo, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, dungeon, Place::dungeon, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk, dungeon_report, Place::dungeon, true)->Unit(benchmark::kMillisecond);

// The whole picture composed: 200 tiles and 200 text cells, as after a change of art.
void BM_PictureWhole(benchmark::State &state) {
    WalkGame game(Place::demo, false);
    for (auto _ : state) {
        kr_overworld_picture_lost(game.ow.get());
        kr_overworld_draw(&game.ctx, game.ow.get());
        benchmark::DoNotOptimize(kr_overworld_frame(&game.ctx, game.ow.get()));
    }
}
BENCHMARK(BM_PictureWhole);

// The picture a window composes after a step east or back west: the cells whose tile changed.
void BM_PictureStep(benchmark::State &state) {
    WalkGame game(Place::demo, false);
    int x = game.ow->x;
    for (auto _ : state) {
        game.ow->x = game.ow->x == x ? x + 1 : x;
        kr_overworld_draw(&game.ctx, game.ow.get());
        benchmark::DoNotOptimize(kr_overworld_frame(&game.ctx, game.ow.get()));
    }
}
BENCHMARK(BM_PictureStep);

} // namespace

// The time from a key press to its picture (the move, its creature turn, the draw and the present)
// with the session recorded (--record-keys): each key a line written and flushed to a file.
void BM_PressToPicture(benchmark::State &state, bool recorded) {
    WalkGame game(Place::demo, false);
    if (!game.opened) return state.SkipWithError("the demonstration world did not open");
    std::string path = game.world.dir + "/session.keys";
    FILE *keys = recorded ? std::fopen(path.c_str(), "w") : nullptr;
    if (recorded && (!keys || kr_recording_begin(&game.ctx, keys, "--seed 0", "benchmark") != 0))
        return state.SkipWithError("cannot record");
    for (auto _ : state)
        game.run(MOVES);
    if (recorded) {
        kr_recording_end(&game.ctx);
        std::fclose(keys);
    }
    state.counters["time_per_key"] = benchmark::Counter(
        static_cast<double>(state.iterations() * MOVES),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK_CAPTURE(BM_PressToPicture, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PressToPicture, recorded, true)->Unit(benchmark::kMillisecond);
