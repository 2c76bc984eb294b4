// The CPU side of the window renderer, free of SDL: the text grid drawn with the 8 by 8 font, the
// window palette, and a frame turned into 32-bit pixels through that palette.
#pragma once

#include <cstdint>

#include "machine/frame.h"
#include "machine/vram.h"

// The grid as the window shows it: its characters drawn in colour 3 on colour 0, and the cursor.
struct kr_text_image {
    kr_frame frame;
    uint8_t chars[KR_VRAM_ROWS][KR_VRAM_COLS]; // as last received, to redraw the cursor cell
    int32_t cursor_row;
    int32_t cursor_col;
    int32_t cursor_visible;
};

// Colour 0 everywhere, blanks in every cell, the cursor hidden at (0, 0).
void kr_text_image_init(kr_text_image *t);
// One cell of a grid flush; a cell outside 25 by 40 is ignored.
void kr_text_image_cell(kr_text_image *t, int row, int col, uint8_t ch);
void kr_text_image_cursor(kr_text_image *t, int row, int col, int visible);
// End of a grid flush: the cursor cell drawn normally, then once more in inverse video when the
// cursor is visible. The inverse cell stays until that cell is drawn again.
void kr_text_image_finish(kr_text_image *t);

// The 16 window colours as RGB triples: the 16-colour palette with EGA art, else the 4-colour
// palette in entries 0..3 and black in 4..15.
void kr_window_palette_rgb(int ega, uint8_t rgb[48]);

inline constexpr int KR_FRAME_PIXELS = KR_FRAME_W * KR_FRAME_H;

// out[i] = palette[pixel i AND 0x0F] for all 64000 pixels.
void kr_frame_to_pixels(const kr_frame *f, const uint32_t palette[16], uint32_t *out);
