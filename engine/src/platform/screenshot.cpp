/*
 * Saves the picture as a numbered PNG. A save derives the folder from the save directory, makes it
 * when missing, enlarges the picture into a temporary RGB buffer and tries the names in order
 * until one is free. Each failure is told on standard error and returns -1, and the buffer is
 * freed whether or not the write succeeds.
 */
#include "platform/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "files/png.h"
#include "machine/ctx.h"
#include "machine/frame.h"

namespace {

constexpr int MAX_NUMBER = 9999;
constexpr size_t PATH_SIZE = 1024;

// A folder separator: "/", and on Windows "\\" too.
bool is_separator(char c) {
    return c == '/' || (KR_FS_SEPARATOR[0] == '\\' && c == '\\');
}

} // namespace

// For "/home/u/kr/saves" n is 16 and base, where the last name begins, is 11, so the first 11
// characters are kept as the parent.
int kr_screenshot_dir(const char *save_dir, char *out, size_t size) {
    const char *dir = save_dir && *save_dir ? save_dir : "saves";
    size_t n = std::strlen(dir);
    while (n > 1 && is_separator(dir[n - 1]))
        --n; // "saves/" is "saves"
    size_t base = n;
    while (base > 0 && !is_separator(dir[base - 1]))
        --base;
    size_t name_len = n - base;
    // Cutting ".." off as if it were a name would give the wrong folder, so "../screenshots" is
    // made instead.
    bool no_name = name_len == 0 || (name_len == 1 && dir[base] == '.') ||
                   (name_len == 2 && dir[base] == '.' && dir[base + 1] == '.');
    int w;
    if (no_name) // "/" keeps its one slash
        w = std::snprintf(out, size, "%.*s%sscreenshots", static_cast<int>(n), dir,
                          is_separator(dir[n - 1]) ? "" : "/");
    else if (base == 0)
        w = std::snprintf(out, size, "screenshots");
    else // the parent with its slash: "/home/u/kr/" or "/"
        w = std::snprintf(out, size, "%.*sscreenshots", static_cast<int>(base), dir);
    // snprintf returns the length it needed, so a value of size or more means the path was cut.
    return w > 0 && static_cast<size_t>(w) < size ? 0 : -1;
}

void kr_screenshot_compose(const uint32_t *picture, int pic_h, int sx, int sy, uint8_t *rgb) {
    const size_t out_w = static_cast<size_t>(KR_FRAME_W) * sx;
    for (int y = 0; y < pic_h; ++y) {
        // With sx 2 and sy 3, out_w is 640 and picture row 1 starts at byte 1 x 3 x 640 x 3 =
        // 5760.
        uint8_t *row = rgb + static_cast<size_t>(y) * sy * out_w * 3;
        uint8_t *p = row;
        for (int x = 0; x < KR_FRAME_W; ++x) {
            uint32_t v = picture[static_cast<size_t>(y) * KR_FRAME_W + x];
            for (int k = 0; k < sx; ++k) {
                *p++ = static_cast<uint8_t>(v >> 24);
                *p++ = static_cast<uint8_t>(v >> 16);
                *p++ = static_cast<uint8_t>(v >> 8);
            }
        }
        // The first copy of the row is already in place, so only sy - 1 remain.
        for (int k = 1; k < sy; ++k)
            std::memcpy(row + k * out_w * 3, row, out_w * 3);
    }
}

int kr_screenshot_save(kr_ctx *ctx, const uint32_t *picture, int pic_h, int sx, int sy) {
    if (!kr_png_available()) {
        std::fprintf(stderr,
                     "kr: F12 screenshots need libpng, which this build was made without\n");
        return -1;
    }
    if (sx < 1) sx = 1;
    if (sy < 1) sy = 1;
    char dir[PATH_SIZE];
    if (kr_screenshot_dir(ctx->opt.save_dir, dir, sizeof dir) != 0) {
        std::fprintf(stderr, "kr: screenshot: the save directory's path is too long\n");
        return -1;
    }
    // The second test accepts a folder that something else made in between, when the mkdir fails.
    if (!kr_fs_is_dir(dir) && kr_fs_mkdir(dir) != 0 && !kr_fs_is_dir(dir)) {
        std::fprintf(stderr, "kr: screenshot: cannot make the folder %s\n", dir);
        return -1;
    }
    size_t w = static_cast<size_t>(KR_FRAME_W) * sx, h = static_cast<size_t>(pic_h) * sy;
    auto *rgb = static_cast<uint8_t *>(std::malloc(w * h * 3));
    if (!rgb) {
        std::fprintf(stderr, "kr: screenshot: no memory for a %zu by %zu picture\n", w, h);
        return -1;
    }
    kr_screenshot_compose(picture, pic_h, sx, sy, rgb);
    int rc = -1;
    bool full = true;
    // "/kr-9999.png" takes 12 characters and the closing zero one, so 16 more than dir is enough.
    char path[PATH_SIZE + 16];
    for (int n = 1; n <= MAX_NUMBER; ++n) {
        std::snprintf(path, sizeof path, "%s/kr-%04d.png", dir, n);
        kr_png_result r =
            kr_png_write_rgb(path, static_cast<int>(w), static_cast<int>(h), rgb, true);
        if (r == KR_PNG_EXISTS) continue;
        // A failure other than a taken name ends the search, so full stays true only when all 9999
        // names exist.
        full = false;
        if (r == KR_PNG_OK) {
            std::fprintf(stderr, "kr: screenshot %s (%zu by %zu)\n", path, w, h);
            rc = 0;
        } else {
            std::fprintf(stderr, "kr: screenshot: cannot write %s\n", path);
        }
        break;
    }
    if (full)
        std::fprintf(stderr, "kr: screenshot: %s holds kr-0001 to kr-%04d already\n", dir,
                     MAX_NUMBER);
    std::free(rgb);
    return rc;
}
