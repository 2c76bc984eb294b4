// PNG files, written with the system's libpng where the build found it (F12 screenshots, the
// contact-sheet tool); a build without libpng writes none and says so.
#pragma once

#include <cstdint>

// True when this build can write PNG files.
bool kr_png_available();

enum kr_png_result : int {
    KR_PNG_OK = 0,
    KR_PNG_EXISTS,       // exclusive: a file of that name is already there
    KR_PNG_CANNOT_OPEN,  // the file cannot be created
    KR_PNG_WRITE_FAILED, // libpng or the disk failed part-way; the partial file is removed
    KR_PNG_UNAVAILABLE,  // this build has no libpng
};

// Writes an 8-bit RGB image of w by h pixels (rows top to bottom, 3 bytes a pixel). With
// exclusive, an existing file is never replaced (KR_PNG_EXISTS).
kr_png_result kr_png_write_rgb(const char *path, int w, int h, const uint8_t *rgb, bool exclusive);
