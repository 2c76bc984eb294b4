// kr-tilesheet's command line: [--scale N] OUT KIND [FILE], where KIND is cleanroom (without a
// file) or cache, ega or exe (with one). Shared by the tool and its fuzz target.
#pragma once

#include <cstdlib>
#include <cstring>

struct kr_sheet_args {
    int scale = 1;
    const char *out = nullptr, *kind = nullptr, *file = nullptr;
};

// True when the words make a command; false for the usage text.
inline bool kr_sheet_parse(int argc, char **argv, kr_sheet_args *a) {
    *a = kr_sheet_args{};
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--scale") == 0) {
        char *end = nullptr;
        long n = std::strtol(argv[i + 1], &end, 10); // atoi's overflow is undefined
        if (end == argv[i + 1] || *end || n < 1 || n > 16) return false;
        a->scale = static_cast<int>(n);
        i += 2;
    }
    if (argc - i < 2 || argc - i > 3) return false;
    a->out = argv[i];
    a->kind = argv[i + 1];
    a->file = argc - i == 3 ? argv[i + 2] : nullptr;
    bool cleanroom = std::strcmp(a->kind, "cleanroom") == 0;
    bool with_file = std::strcmp(a->kind, "cache") == 0 || std::strcmp(a->kind, "ega") == 0 ||
                     std::strcmp(a->kind, "exe") == 0;
    return cleanroom ? !a->file : with_file && a->file;
}
