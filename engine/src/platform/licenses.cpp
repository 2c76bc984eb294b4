// The licence record: the licence or notice of every part of the binary, with the texts of
// engine/licenses (and the project's LICENSE) carried in the executable by the build.
#include <cstring>

#include "platform/buildinfo.h"

// Generated from the text files at build time (tools/gen_licenses.cmake).
extern const char kr_licence_project[];
extern const char kr_licence_game[];
extern const char kr_licence_sdl[];
extern const char kr_licence_font[];
extern const char kr_licence_art[];

namespace {

struct licence_row {
    const char *title;
    const char *path; // where the text stands in the source tree
    const char *text;
};

constexpr licence_row ROWS[] = {
    {"kr — MIT licence", "LICENSE", kr_licence_project},
    {"Morvania's game content — not included", "engine/licenses/GAME-CONTENT-NOTICE.txt",
     kr_licence_game},
// MEND: the SDL row is the licence of the SDL this binary was built with, and none without SDL.
#if KR_SDL_MAJOR == 3
    {"SDL3 — zlib licence", "engine/licenses/SDL3-LICENSE.txt", kr_licence_sdl},
#elif KR_SDL_MAJOR == 2
    {"SDL2 — zlib licence", "engine/licenses/SDL2-LICENSE.txt", kr_licence_sdl},
#endif
    {"font8x8 — Public Domain", "engine/licenses/font8x8-NOTICE.txt", kr_licence_font},
    {"Substitute tiles and demonstration content — MIT (the project's licence)",
     "engine/licenses/ARTWORK-NOTICE.txt", kr_licence_art},
};

void separator(FILE *out) {
    char line[105];
    std::memset(line, '-', 104);
    line[104] = 0;
    std::fprintf(out, "%s\n", line);
}

} // namespace

void kr_licenses_print(FILE *out) {
    if (!out) return;
    std::fputs("\nLicensing and attribution\n=======================\n\n", out);
    for (const licence_row &row : ROWS) {
        separator(out);
        std::fprintf(out, "%s\n  source in the repository: %s\n\n", row.title, row.path);
        std::fputs(row.text, out);
        std::fputc('\n', out);
    }
    separator(out);
}
