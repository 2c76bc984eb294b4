// The 40 by 25 text grid: the engine's copy of the CGA text page the DOS game wrote.
#pragma once

#include <cstdint>

struct kr_ctx;

inline constexpr int KR_VRAM_ROWS = 25;
inline constexpr int KR_VRAM_COLS = 40;

struct kr_vram {
    uint8_t cells[KR_VRAM_ROWS * KR_VRAM_COLS * 2]; // (row, col) at row*80 + col*2: char, attr
    int32_t cursor_row;
    int32_t cursor_col;
    int32_t cursor_visible;
    int32_t dirty;
    uint64_t cells_written;
    // The cells as the renderer was last sent them: a flush sends only the cells that differ.
    uint8_t sent[KR_VRAM_ROWS * KR_VRAM_COLS * 2];
    int32_t sent_valid; // 0 until the first flush, which sends every cell
};

void kr_vram_init(kr_vram *grid);
void kr_vram_clear(kr_vram *grid, uint8_t attr);
// The cursor, clamped into the grid; a move alone does not make the grid dirty.
inline void kr_vram_goto(kr_vram *grid, int row, int col) {
    grid->cursor_row = row < 0 ? 0 : row > KR_VRAM_ROWS - 1 ? KR_VRAM_ROWS - 1 : row;
    grid->cursor_col = col < 0 ? 0 : col > KR_VRAM_COLS - 1 ? KR_VRAM_COLS - 1 : col;
}
// One cell stored (and counted) when it lies inside the grid; dirty when it changed. Both are
// here in the header because the text seams call them for every character.
inline void kr_vram_poke(kr_vram *grid, int row, int col, uint8_t ch, uint8_t attr) {
    if (row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return;
    uint8_t *c = grid->cells + row * KR_VRAM_COLS * 2 + col * 2;
    if (c[0] != ch || c[1] != attr) grid->dirty = 1;
    c[0] = ch;
    c[1] = attr;
    grid->cells_written++;
}
void kr_vram_put(kr_vram *grid, uint8_t ch, uint8_t attr);
void kr_vram_scroll_window(kr_vram *grid, int top, int bottom, int left, int right,
                           uint8_t fill_attr);
// When the grid is dirty: the cells that changed since the last flush to the renderer's cell
// operation (all 1000 the first time), then its cursor and flush; the grid is then clean. A
// renderer that shows no text (no_text) is sent nothing. Without a renderer or a cell operation
// the grid stays dirty.
void kr_vram_flush(kr_vram *grid, kr_ctx *ctx);
int kr_vram_row_text(const kr_vram *grid, int row, char *dst, int size);

// The character of one cell; out-of-range cells read as a blank.
inline uint8_t kr_vram_char_at(const kr_vram *grid, int row, int col) {
    if (row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return 0x20;
    return grid->cells[row * KR_VRAM_COLS * 2 + col * 2];
}
