/*
 * Keeps a text screen as a palette-indexed frame and turns frames into 32-bit images. Cell and
 * cursor calls update the grid, and finish runs last in a flush so that no later plain draw covers
 * the inverse cursor. The frame then goes through a palette, and for 4:3 its rows are stretched.
 * No function here allocates: callers own every buffer.
 */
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
    // A flush sends only the cells that changed: the cell the cursor was shown in is drawn plain
    // again here, since it may not be among them.
    int was_row = t->cursor_row, was_col = t->cursor_col;
    if (t->cursor_visible && was_row >= 0 && was_row < KR_VRAM_ROWS && was_col >= 0 &&
        was_col < KR_VRAM_COLS)
        kr_font_draw_cell(&t->frame, was_row, was_col, t->chars[was_row][was_col], 3, 0);
    // Stored unchecked: a position off the grid is skipped wherever a cell would be drawn from it.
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

kr_fit kr_fit_shown(int dw, int dh, int aspect) {
    return kr_fit_integer(dw, dh, KR_FRAME_W, kr_shown_height(aspect));
}

void kr_aspect_rows(const uint32_t *src, int out_h, uint32_t *out) {
    // With fewer rows than the source, an output row could span three source rows, which the
    // two-row blend cannot express.
    if (out_h < KR_FRAME_H) return;
    // In units where a source row is out_h long and an output row 200: output row j covers
    // [j * 200, (j + 1) * 200), source row i covers [i * out_h, (i + 1) * out_h).
    for (int j = 0; j < out_h; ++j) {
        long start = static_cast<long>(j) * KR_FRAME_H, end = start + KR_FRAME_H;
        int i0 = static_cast<int>(start / out_h);
        long split = static_cast<long>(i0 + 1) * out_h;
        const uint32_t *a = src + i0 * KR_FRAME_W;
        uint32_t *o = out + static_cast<long>(j) * KR_FRAME_W;
        // At out_h 240, row 0 ends at 200, before the split at 240, and is copied. Row 1 covers
        // 200 to 400, so it takes 40 parts of source row 0 and 160 of row 1. The last output row
        // ends exactly on its split, so b never passes the source's end.
        if (split >= end) {
            std::memcpy(o, a, KR_FRAME_W * sizeof *o);
            continue;
        }
        auto w0 = static_cast<uint32_t>(split - start), w1 = KR_FRAME_H - w0;
        const uint32_t *b = a + KR_FRAME_W;
        for (int x = 0; x < KR_FRAME_W; ++x) {
            uint32_t pa = a[x], pb = b[x], v = 0;
            if (pa == pb) {
                o[x] = pa;
                continue;
            }
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t ca = (pa >> shift) & 0xFF, cb = (pb >> shift) & 0xFF;
                // The weights sum to 200, so adding 100 rounds to nearest and a channel stays
                // within 255, never carrying into the next.
                v |= ((ca * w0 + cb * w1 + KR_FRAME_H / 2) / KR_FRAME_H) << shift;
            }
            o[x] = v;
        }
    }
}
