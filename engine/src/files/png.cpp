#include "files/png.h"

#include <cstdio>

#include "files/fs.h"

#if defined(KR_HAVE_PNG)
#include <png.h>

bool kr_png_available() {
    return true;
}

kr_png_result kr_png_write_rgb(const char *path, int w, int h, const uint8_t *rgb, bool exclusive) {
    if (!path || !rgb || w <= 0 || h <= 0) return KR_PNG_CANNOT_OPEN;
    // The exclusive create is the file interface's own: the C library of Windows ignores "x",
    // and every F12 there would write over the first screenshot.
    FILE *out = exclusive ? kr_fs_create_new(path) : kr_fs_fopen(path, "wb");
    if (!out) {
        // An existing file, told apart from a directory that refuses it.
        if (exclusive && kr_fs_stat(path).kind != KR_FS_NONE) return KR_PNG_EXISTS;
        return KR_PNG_CANNOT_OPEN;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    int ok = png_image_write_to_stdio(&image, out, 0, rgb, w * 3, nullptr);
    png_image_free(&image);
    bool closed = std::fclose(out) == 0;
    if (ok && closed) return KR_PNG_OK;
    std::remove(path);
    return KR_PNG_WRITE_FAILED;
}

#else

bool kr_png_available() {
    return false;
}

kr_png_result kr_png_write_rgb(const char *, int, int, const uint8_t *, bool) {
    return KR_PNG_UNAVAILABLE;
}

#endif
