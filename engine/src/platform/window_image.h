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
// The cursor of a flush; the cell it was shown in before is drawn plain again.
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

// The picture's height as the window shows it: 240 rows for 4:3 (aspect 0), as the DOS screen's
// 200 rows stood on a 4:3 monitor, or 200 for square pixels (aspect 1).
inline constexpr int KR_ASPECT_H = 240;
inline int kr_shown_height(int aspect) {
    return aspect == 1 ? KR_FRAME_H : KR_ASPECT_H;
}

// Where the picture goes in an output of dw by dh pixels: the largest whole-number scale of
// 320 by kr_shown_height(aspect) that fits, centred (scale 0: the whole output, see
// kr_fit_integer).
kr_fit kr_fit_shown(int dw, int dh, int aspect);

// The 200 rows of a 320-pixel-wide image stretched to out_h rows (out_h >= 200), each output row
// the area-weighted mean of the one or two source rows under it, channel by channel (8 bits
// each): rows stay sharp, and only a row that straddles two source rows is blended. At out_h a
// multiple of 200 (scale 5, 10, ...) no row is blended at all.
void kr_aspect_rows(const uint32_t *src, int out_h, uint32_t *out);
