#include "machine/vram.h"

#include <cstring>

#include "machine/ctx.h"

namespace {

uint8_t *cell_at(kr_vram *g, int row, int col) {
    return g->cells + row * 80 + col * 2;
}

void fill(kr_vram *g, uint8_t attr) {
    for (int i = 0; i < KR_VRAM_ROWS * KR_VRAM_COLS; ++i) {
        g->cells[i * 2] = 0x20;
        g->cells[i * 2 + 1] = attr;
    }
}

// The cells that differ from what the renderer was last sent (every cell the first time), then
// the cursor and the end of the flush. The renderer keeps its own copy and redraws what it gets.
void send_changes(kr_vram *g, kr_ctx *ctx, const kr_renderer_ops *r) {
    for (int row = 0; row < KR_VRAM_ROWS; ++row) {
        const uint8_t *now = cell_at(g, row, 0), *was = g->sent + row * 80;
        if (g->sent_valid && std::memcmp(now, was, 80) == 0) continue;
        for (int col = 0; col < KR_VRAM_COLS; ++col) {
            const uint8_t *c = now + col * 2, *s = was + col * 2;
            if (!g->sent_valid || c[0] != s[0] || c[1] != s[1]) r->cell(ctx, row, col, c[0], c[1]);
        }
    }
    std::memcpy(g->sent, g->cells, sizeof g->sent);
    g->sent_valid = 1;
    if (r->cursor) r->cursor(ctx, g->cursor_row, g->cursor_col, g->cursor_visible);
    // MEND: while a pixel frame is what the screen shows (the overworld's picture holds the text
    // rows itself), the renderer takes the grid without presenting it on its own: each turn
    // showed the bare grid, a black map, before the picture.
    bool frame_shown = ctx->frame && r->present_frame;
    if (r->flush && !frame_shown) r->flush(ctx);
}

} // namespace

void kr_vram_init(kr_vram *g) {
    std::memset(g, 0, sizeof *g);
    fill(g, 0x07);
    g->dirty = 1;
}

void kr_vram_clear(kr_vram *g, uint8_t attr) {
    fill(g, attr);
    g->cursor_row = 0;
    g->cursor_col = 0;
    g->dirty = 1;
}

// BIOS teletype: control codes (neither bit 5 nor bit 6 set) are ignored entirely.
void kr_vram_put(kr_vram *g, uint8_t ch, uint8_t attr) {
    if ((ch & 0x60) == 0) return;
    kr_vram_poke(g, g->cursor_row, g->cursor_col, ch & 0x7F, attr);
    if (++g->cursor_col <= KR_VRAM_COLS - 1) return;
    g->cursor_col = 0;
    if (g->cursor_row <= 23)
        g->cursor_row++;
    else
        kr_vram_scroll_window(g, 0, KR_VRAM_ROWS - 1, 0, KR_VRAM_COLS - 1, attr);
}

void kr_vram_scroll_window(kr_vram *g, int top, int bottom, int left, int right,
                           uint8_t fill_attr) {
    if (top < 0 || top >= bottom || bottom > KR_VRAM_ROWS - 1) return;
    if (right > KR_VRAM_COLS - 1) right = KR_VRAM_COLS - 1;
    if (left < 0) left = 0;
    int width = right - left + 1;
    if (width > 0) {
        // Every cell copied counts as a store, and so does every blank of the bottom row.
        // Whole rows move as one block; a window narrower than the grid row by row.
        auto bytes = static_cast<size_t>(width) * 2;
        if (width == KR_VRAM_COLS)
            std::memmove(cell_at(g, top, 0), cell_at(g, top + 1, 0),
                         bytes * static_cast<size_t>(bottom - top));
        else if (bytes >= 16)
            // The message window (30 cells) every turn: sixteen bytes to a copy, the last
            // copy ending at the row's end over bytes already copied.
            for (int r = top; r < bottom; ++r) {
                uint8_t *to = cell_at(g, r, left);
                const uint8_t *from = to + KR_VRAM_COLS * 2;
                for (size_t i = 0; i + 16 < bytes; i += 16)
                    std::memcpy(to + i, from + i, 16);
                std::memcpy(to + bytes - 16, from + bytes - 16, 16);
            }
        else
            for (int r = top; r < bottom; ++r)
                std::memcpy(cell_at(g, r, left), cell_at(g, r + 1, left), bytes);
        // The bottom row's blanks, eight cells to a store.
        uint8_t blanks[16];
        for (int i = 0; i < 16; i += 2) {
            blanks[i] = 0x20;
            blanks[i + 1] = fill_attr;
        }
        uint8_t *cell = cell_at(g, bottom, left);
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16)
            std::memcpy(cell + i, blanks, 16);
        if (i < bytes && bytes >= 16)
            std::memcpy(cell + bytes - 16, blanks, 16); // over blanks already stored
        else if (i < bytes)
            std::memcpy(cell + i, blanks, bytes - i);
        g->cells_written += static_cast<uint64_t>(width) * static_cast<uint64_t>(bottom - top + 1);
    }
    g->dirty = 1;
}

void kr_vram_flush(kr_vram *g, kr_ctx *ctx) {
    const kr_renderer_ops *r = ctx->renderer;
    if (!g->dirty || !r || !r->cell) return;
    if (!r->no_text) send_changes(g, ctx, r);
    g->dirty = 0;
}

int kr_vram_row_text(const kr_vram *g, int row, char *dst, int size) {
    if (row < 0 || row >= KR_VRAM_ROWS) {
        if (size > 0) dst[0] = 0;
        return 0;
    }
    if (size <= 0) return 0;
    const uint8_t *line = g->cells + row * 80;
    int n = KR_VRAM_COLS;
    while (n > 0 && line[(n - 1) * 2] == 0x20)
        --n;
    if (n > size - 1) n = size - 1;
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<char>(line[i * 2]);
    dst[n] = 0;
    return n;
}
