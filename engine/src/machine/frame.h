// The 320 by 200 pixel frame: one palette index a pixel (0..3 CGA, 0..15 EGA), with the drawing
// operations, the map view, the 8 by 8 font and the PPM and BMP writers.
#pragma once

#include <cstdint>
#include <cstdio>

struct kr_tileset;
struct kr_ega_tiles;
struct kr_vram;

inline constexpr int KR_FRAME_W = 320;
inline constexpr int KR_FRAME_H = 200;
inline constexpr int KR_VIEW_COLS = 20;
inline constexpr int KR_VIEW_ROWS = 10;
inline constexpr int KR_MAP_SIZE = 64; // a sector map is 64 rows of 64 bytes

struct kr_frame {
    uint8_t pixels[KR_FRAME_W * KR_FRAME_H]; // pixel (x, y) at y * 320 + x
    // The palette the pixels are in: 0 the 4-colour palette (CGA art), 1 the 16-colour palette
    // (EGA art). Whoever draws the frame says which; every consumer converts with it.
    int32_t ega;
};

// The overworld's map view: view values (tile number times two); 0x80 or more is not drawn.
struct kr_view {
    uint8_t cells[KR_VIEW_ROWS * KR_VIEW_COLS];
};

struct kr_fit {
    int32_t x, y, w, h, scale;
};

void kr_frame_palette(uint8_t rgb[12]);
void kr_frame_palette_ega(uint8_t rgb[48]);

void kr_frame_clear(kr_frame *f, int colour);
void kr_frame_pixel(kr_frame *f, int x, int y, int colour);
void kr_frame_line(kr_frame *f, int x0, int y0, int x1, int y1, int colour);
void kr_frame_blit_tile(kr_frame *f, const kr_tileset *set, int tile, int x, int y);
void kr_frame_blit_tile_ega(kr_frame *f, const kr_ega_tiles *set, int tile, int x, int y);
void kr_frame_draw_view(kr_frame *f, const kr_view *view, const kr_tileset *set, int overlay_tile,
                        int overlay_col, int overlay_row);
void kr_frame_draw_view_ega(kr_frame *f, const kr_view *view, const kr_ega_tiles *set,
                            int overlay_tile, int overlay_col, int overlay_row);

// Fills the view around the map position (shown at view column 9, row 5). map is 64 by 64
// terrain bytes, or null when no map is loaded; edge 0xFF wraps the map (the surface).
void kr_view_fill(kr_view *view, const uint8_t *map, int col, int row, uint8_t edge);
int kr_view_at(const kr_view *view, int col, int row);

void kr_font_draw_cell(kr_frame *f, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg);
int kr_font_draw_text(kr_frame *f, int row, int col, const char *text, uint8_t fg, uint8_t bg);
void kr_font_draw_vram_rows(kr_frame *f, const kr_vram *grid, int first, int last);

// The frame as a PPM (P6) or BMP image into an open stream, through the 4-colour palette (the
// low 2 bits of a pixel) or the 16-colour one (the low 4): 0, or -1 when a write failed. The
// files are opened by files/out_file.h (kr_frame_write_ppm and the others).
int kr_frame_put_ppm(const kr_frame *f, FILE *out, const uint8_t *palette);
int kr_frame_put_ppm16(const kr_frame *f, FILE *out, const uint8_t *palette);
int kr_frame_put_bmp(const kr_frame *f, FILE *out, const uint8_t *palette);
int kr_frame_put_bmp16(const kr_frame *f, FILE *out, const uint8_t *palette);
// The colour of text drawn into the frame: white of its palette (3, or 15 for EGA).
uint8_t kr_frame_text_colour(const kr_frame *f);

kr_fit kr_fit_integer(int dst_w, int dst_h, int src_w, int src_h);

// The glyphs of the 8 by 8 font for codes 0..127, one byte a row, bit 0 the leftmost pixel.
extern const uint8_t font8x8_basic[128][8];
