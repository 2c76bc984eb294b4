// kr_walk PLACE MOVES [report]: one walk of walk.h (PLACE plain, demo or dungeon), for callgrind
// to count the instructions of the loop (--toggle-collect='kr_overworld_loop*'); opening the
// world and the sector happens before the loop and is not counted.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "walk.h"

int main(int argc, char **argv) {
    using kr_bench::Place;
    if (argc < 3) {
        std::fprintf(stderr, "usage: kr_walk plain|demo|dungeon MOVES [report]\n");
        return 2;
    }
    Place place;
    if (std::strcmp(argv[1], "plain") == 0)
        place = Place::plain;
    else if (std::strcmp(argv[1], "demo") == 0)
        place = Place::demo;
    else if (std::strcmp(argv[1], "dungeon") == 0)
        place = Place::dungeon;
    else {
        std::fprintf(stderr, "kr: unknown place '%s'\n", argv[1]);
        return 2;
    }
    long moves = std::strtol(argv[2], nullptr, 10);
    bool report = argc > 3 && std::strcmp(argv[3], "report") == 0;
    kr_bench::WalkGame game(place, report);
    if (!game.opened) {
        std::fprintf(stderr, "kr: the %s walk did not open\n", argv[1]);
        return 1;
    }
    game.run(moves);
    return 0;
}
