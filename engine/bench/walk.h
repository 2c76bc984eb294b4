// The scripted walks that measure the speed of play: the overworld loop headless (every move with
// its draw, its present, its creature turn and arrivals), on a plain surface of the benchmark's
// own, on the demonstration world with its creatures, and inside the demonstration dungeon; each
// with or without the replay report. The Google Benchmark walks (bench_overworld.cpp) time them;
// kr_walk (walk_main.cpp) runs one under callgrind, which counts its instructions.
#pragma once

#include <memory>
#include <string>

#include "game/overworld.h"
#include "machine/ctx.h"

namespace kr_bench {

enum class Place { plain, demo, dungeon };

// Keys from memory: n arrow keys, then the end of the input. On the surface they go in long legs
// east, south, west and north; inside the dungeon they are a round of advances with a turn now
// and then and a retreat.
struct Walk {
    long next = 0, count = 0;
    bool dungeon = false;
};

// A world in a folder of its own, removed at the end: the plain surface of era 3 (grass with a
// lake, a swamp belt, a river and woods, so that moves are refused and cost more as well as
// plain), or a copy of the demonstration world built in build/world.
struct WalkWorld {
    std::string dir;
    explicit WalkWorld(Place place);
    ~WalkWorld();
    WalkWorld(const WalkWorld &) = delete;
    WalkWorld &operator=(const WalkWorld &) = delete;
};

// A headless run opened on a place, at the demonstration dungeon's entrance for the dungeon; with
// the replay recorder when report is set.
struct WalkGame {
    WalkWorld world;
    kr_ctx ctx;
    Walk walk;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    bool opened = false; // the place opened (the dungeon: entered)
    WalkGame(Place place, bool report);
    ~WalkGame();
    WalkGame(const WalkGame &) = delete;
    WalkGame &operator=(const WalkGame &) = delete;
    // One walk of moves keys through the loop, with hit points, food and light refilled first;
    // the report's steps start again, so that no walk of up to 4,096 moves finds it full.
    void run(long moves);
};

const char *place_name(Place place);

} // namespace kr_bench
