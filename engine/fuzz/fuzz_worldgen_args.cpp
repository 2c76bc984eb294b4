// Any bytes as the command line of kr-worldgen (zero bytes between the words): two words build
// from the first into the second, --help or -h alone is the help, anything else the usage text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "worldgen_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kr_fuzz::command_line cl;
    kr_fuzz::words_of(&cl, "kr-worldgen", data, size, 64);
    char **argv = cl.argv.data();
    kr_wg_args a = kr_wg_parse_args(cl.argc(), argv);
    bool help =
        cl.argc() == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if ((a.command == KR_WG_HELP) != help) __builtin_trap();
    if ((a.command == KR_WG_BUILD) != (cl.argc() == 3)) __builtin_trap();
    if (a.command == KR_WG_BUILD && (a.src != argv[1] || a.out != argv[2])) __builtin_trap();
    if (a.command != KR_WG_BUILD && (a.src || a.out)) __builtin_trap();
    return 0;
}
