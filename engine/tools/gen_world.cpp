// kr-worldgen: builds the demonstration world's binary files from its text sources.
//   kr-worldgen SOURCE_DIR OUT_DIR
// Every fault is one line "kr: FILE:LINE:COL: message" on standard error; with any fault nothing
// is written and the status is 1.
#include <cstdio>
#include <string>

#include "world_gen.h"
#include "worldgen_args.h"

namespace {

// What the program does (the first line of --help) and its usage text; both make the manual
// page kr-worldgen(1).
const char WHAT[] = "kr-worldgen - builds a world's sector files from its text sources\n";
const char USAGE[] =
    "usage: kr-worldgen SOURCE_DIR OUT_DIR\n"
    "  SOURCE_DIR  the text sources: the maps, creature and talk files, the stroke table and the\n"
    "              pictures (the demonstration world's are in engine/assets/world)\n"
    "  OUT_DIR     the folder to write the world into, with MANIFEST.txt and CELLS.txt\n"
    "Every fault in the sources is one line \"kr: FILE:LINE:COL: message\" on standard error;\n"
    "with any fault nothing is written.\n"
    "exit status: 0 written, 1 a fault in the sources or a world that cannot be written,\n"
    "2 a bad command line\n";

} // namespace

int main(int argc, char **argv) {
    kr_wg_args a = kr_wg_parse_args(argc, argv);
    if (a.command == KR_WG_HELP) {
        std::fputs(WHAT, stdout);
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (a.command != KR_WG_BUILD) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    kr_wg_diag d;
    int rc = kr_wg_generate(a.src, a.out, &d);
    for (const std::string &line : d.lines)
        std::fprintf(stderr, "kr: %s\n", line.c_str());
    if (d.dropped) std::fprintf(stderr, "kr: ... and %zu more faults\n", d.dropped);
    size_t n = d.lines.size() + d.dropped;
    if (rc == 1)
        std::fprintf(stderr, "kr: world: %zu fault%s in %s; nothing written\n", n,
                     n == 1 ? "" : "s", a.src);
    if (rc == 2) std::fprintf(stderr, "kr: world: could not write %s\n", a.out);
    return rc == 0 ? 0 : 1;
}
