// kr-worldgen's command line: SOURCE_DIR OUT_DIR, or --help (-h) alone; anything else is the
// usage text. Shared by the tool and its fuzz target.
#pragma once

#include <cstring>

enum kr_wg_command { KR_WG_USAGE, KR_WG_HELP, KR_WG_BUILD };

struct kr_wg_args {
    kr_wg_command command = KR_WG_USAGE;
    const char *src = nullptr, *out = nullptr;
};

inline kr_wg_args kr_wg_parse_args(int argc, char **argv) {
    kr_wg_args a;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
        a.command = KR_WG_HELP;
    if (argc == 3) {
        a.command = KR_WG_BUILD;
        a.src = argv[1];
        a.out = argv[2];
    }
    return a;
}
