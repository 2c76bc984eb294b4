// F12 screenshots: the picture as the window shows it (scaled, with its rows 1.2 times as tall
// in 4:3), into a numbered PNG file in the screenshots folder beside the save directory.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_ctx;

// The folder "screenshots" beside the save directory (the context's save_dir, else "saves"):
// "saves" gives "screenshots", "/home/u/kr/saves" gives "/home/u/kr/screenshots". A save
// directory with no name of its own ("/", ".", "..") holds the folder inside it. 0, or -1 when
// the path does not fit.
int kr_screenshot_dir(const char *save_dir, char *out, size_t size);

// The picture (320 pixels wide, pic_h rows of 32-bit pixels, red in the high byte) enlarged sx
// times across and sy times down into rgb (3 bytes a pixel, 320 x sx by pic_h x sy), as the
// window's nearest-neighbour scaling shows it.
void kr_screenshot_compose(const uint32_t *picture, int pic_h, int sx, int sy, uint8_t *rgb);

// Composes the picture so and writes it into the next free "kr-NNNN.png" of the screenshots
// folder (made when missing); says on standard error where it went, or why not. 0, or -1.
int kr_screenshot_save(kr_ctx *ctx, const uint32_t *picture, int pic_h, int sx, int sy);
