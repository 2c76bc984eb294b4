#include "platform/window_image.h"

#include <cstring>

void kr_text_image_init(kr_text_image *t) {
    std::memset(t, 0, sizeof *t);
    std::memset(t->chars, ' ', sizeof t->chars);
}

void kr_text_image_cell(kr_text_image *t, int row, int col, uint8_t ch) {
    if (row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return;
    t->chars[row][col] = ch;
    kr_font_draw_cell(&t->frame, row, col, ch, 3, 0);
}

void kr_text_image_cursor(kr_text_image *t, int row, int col, int visible) {
    t->cursor_row = row;
    t->cursor_col = col;
    t->cursor_visible = visible;
}

void kr_text_image_finish(kr_text_image *t) {
    int row = t->cursor_row, col = t->cursor_col;
    if (row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return;
    uint8_t ch = t->chars[row][col];
    kr_font_draw_cell(&t->frame, row, col, ch, 3, 0);
    if (t->cursor_visible) kr_font_draw_cell(&t->frame, row, col, ch, 0, 3);
}

void kr_window_palette_rgb(int ega, uint8_t rgb[48]) {
    std::memset(rgb, 0, 48);
    if (ega == 1)
        kr_frame_palette_ega(rgb);
    else
        kr_frame_palette(rgb);
}

void kr_frame_to_pixels(const kr_frame *f, const uint32_t palette[16], uint32_t *out) {
    const uint8_t *p = f->pixels;
    for (int i = 0; i < KR_FRAME_PIXELS; ++i)
        out[i] = palette[p[i] & 0x0F];
}
