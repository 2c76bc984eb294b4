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
};

void kr_vram_init(kr_vram *grid);
void kr_vram_clear(kr_vram *grid, uint8_t attr);
void kr_vram_goto(kr_vram *grid, int row, int col);
void kr_vram_poke(kr_vram *grid, int row, int col, uint8_t ch, uint8_t attr);
void kr_vram_put(kr_vram *grid, uint8_t ch, uint8_t attr);
void kr_vram_scroll_window(kr_vram *grid, int top, int bottom, int left, int right,
                           uint8_t fill_attr);
void kr_vram_flush(kr_vram *grid, kr_ctx *ctx);
int kr_vram_row_text(const kr_vram *grid, int row, char *dst, int size);

// Character and attribute of one cell; out-of-range cells read as a blank.
uint8_t kr_vram_char_at(const kr_vram *grid, int row, int col);

