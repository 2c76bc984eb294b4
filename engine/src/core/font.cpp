// Text on the pixel frame with the 8 by 8 font.
#include <cstring>

#include "frame.h"
#include "vram.h"

void kr_font_draw_cell(kr_frame *f, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    // Cells off the grid are dropped, which clips text that runs past the right edge.
    if (!f || row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return;
    const uint8_t *glyph = font8x8_basic[ch & 0x7F];
    for (int r = 0; r < 8; ++r) {
        uint8_t *line = f->pixels + (row * 8 + r) * KR_FRAME_W + col * 8;
        // Bit 0 of a glyph row is its leftmost pixel, so a row of 0x01 sets column 0 only.
        for (int c = 0; c < 8; ++c) line[c] = (glyph[r] >> c) & 1 ? fg : bg;
    }
}

// Returns the length of the text, clipped characters included.
int kr_font_draw_text(kr_frame *f, int row, int col, const char *text, uint8_t fg, uint8_t bg) {
    if (!f || !text) return 0;
    int n = 0;
    for (; text[n]; ++n) {
        auto ch = static_cast<uint8_t>(text[n]);
        kr_font_draw_cell(f, row, col + n, ch >= 0x20 && ch <= 0x7E ? ch : ' ', fg, bg);
    }
    return n;
}

void kr_font_draw_vram_rows(kr_frame *f, const kr_vram *grid, int first, int last) {
    if (!f || !grid) return;
    if (first < 0) first = 0;
    if (last > KR_VRAM_ROWS - 1) last = KR_VRAM_ROWS - 1;
    // A row is 80 bytes and a cell two; just the first byte of each cell is drawn.
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < KR_VRAM_COLS; ++c)
            kr_font_draw_cell(f, r, c, grid->cells[r * 80 + c * 2], 3, 0);
}
