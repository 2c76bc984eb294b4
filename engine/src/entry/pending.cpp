// Entry points of features that this build does not carry yet. Each says so plainly; none
// pretends to work.
#include <cstdio>

#include "info.h"

int kr_build_info(char *buf, size_t size) {
    if (!buf || size == 0) return 0;
    int n = std::snprintf(buf, size, "kr engine %s build=%s sdl=%s linkage=%s artifact=%s",
                          "v0.0.10", "headless", "none", "none", KR_ARTIFACT);
    if (n < 0) return 0;
    return static_cast<size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

int kr_print_build_info(FILE *out) {
    char line[192];
    kr_build_info(line, sizeof line);
    std::fprintf(out, "%s\n", line);
    return 0;
}

void kr_licenses_print(FILE *out) {
    if (!out) return;
    std::fputs("\nLicensing and attribution\n=======================\n\n", out);
    std::fputs("kr: the licence record is not part of this build yet; see LICENSE\n", out);
}

int kr_sdl_list_video_drivers() {
    std::fprintf(stderr, "kr: this build has no SDL video drivers yet\n");
    return 0;
}
