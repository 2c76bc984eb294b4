// The build line.
// MEND: every value is the truth about this binary, set by the build, where a fixed text once
// claimed a Windows build on a static SDL3: the system, the SDL it was built with (sdl3, or sdl2
// under the project's SDL3 layer, or none), how SDL is linked, and whether it is optimised.
#include "platform/buildinfo.h"

#include "platform/sdl_info.h"

int kr_build_info(char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    int n = std::snprintf(buf, size, "kr engine %s build=%s sdl=%s linkage=%s artifact=%s",
                          KR_VERSION, KR_BUILD_NAME, KR_SDL_NAME, KR_SDL_LINKAGE, KR_ARTIFACT);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    if (static_cast<size_t>(n) >= size) return static_cast<int>(size - 1);
    char runtime[64];
    kr_sdl_runtime_info(runtime, sizeof runtime);
    if (runtime[0]) {
        size_t room = size - static_cast<size_t>(n);
        int m = std::snprintf(buf + n, room, " runtime_sdl=%s", runtime);
        if (m >= 0 && static_cast<size_t>(m) < room)
            n += m;
        else
            buf[n] = 0; // only a whole version is appended
    }
    return n;
}

int kr_print_build_info(FILE *out) {
    char line[192];
    kr_build_info(line, sizeof line);
    std::fprintf(out, "%s\n", line);
    return 0;
}
