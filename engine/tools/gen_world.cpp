// kr-worldgen: builds the demonstration world's binary files from its text sources.
//   kr-worldgen SOURCE_DIR OUT_DIR
// Every fault is one line "kr: FILE:LINE:COL: message" on standard error; with any fault nothing
// is written and the status is 1.
#include <cstdio>
#include <string>

#include "world_gen.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "kr: usage: %s SOURCE_DIR OUT_DIR\n",
                     argc > 0 ? argv[0] : "kr-worldgen");
        return 2;
    }
    kr_wg_diag d;
    int rc = kr_wg_generate(argv[1], argv[2], &d);
    for (const std::string &line : d.lines)
        std::fprintf(stderr, "kr: %s\n", line.c_str());
    if (d.dropped) std::fprintf(stderr, "kr: ... and %zu more faults\n", d.dropped);
    size_t n = d.lines.size() + d.dropped;
    if (rc == 1)
        std::fprintf(stderr, "kr: world: %zu fault%s in %s; nothing written\n", n,
                     n == 1 ? "" : "s", argv[1]);
    if (rc == 2) std::fprintf(stderr, "kr: world: could not write %s\n", argv[2]);
    return rc == 0 ? 0 : 1;
}
