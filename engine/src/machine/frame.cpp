/*
 * Draws into the 320 by 200 frame, one palette index a byte: single pixels, lines, 16 by 16 tiles
 * and the whole map view. The map path runs in two steps: kr_view_fill turns terrain bytes into
 * view values, and the draw_view functions read them back through kr_view_at and copy the tiles
 * in, with one optional overlay tile on top. CGA and EGA art share the same templates and differ
 * in their lookup table and bytes per row. Nothing here sets f->ega, so the caller must keep it in
 * step with the art it draws.
 */
#include "machine/frame.h"

#include <cstdlib>
#include <cstring>

#include "machine/tiles.h"

namespace {

bool inside(int x, int y) {
    return x >= 0 && x < KR_FRAME_W && y >= 0 && y < KR_FRAME_H;
}

// One tile row by row; pixel(r, c) gives the tile's value at row r, column c.
template <typename Pixel> void blit(kr_frame *f, int x, int y, Pixel pixel) {
    // Rows and columns outside the frame are skipped singly, so a tile at x = -4 still shows its
    // columns 4 to 15 at the left edge.
    for (int r = 0; r < 16; ++r) {
        int fy = y + r;
        if (fy < 0 || fy >= KR_FRAME_H) continue;
        uint8_t *line = f->pixels + fy * KR_FRAME_W;
        for (int c = 0; c < 16; ++c) {
            int fx = x + c;
            if (fx >= 0 && fx < KR_FRAME_W) line[fx] = pixel(r, c);
        }
    }
}

// Each source byte of a tile as the pixels it holds: four 2-bit CGA pixels (leftmost in the top
// bits) or two 4-bit EGA pixels (left in the high half). A tile wholly inside the frame is
// copied through these a byte at a time; one at the edge goes pixel by pixel.
struct cga_pixels {
    uint8_t px[256][4];
};
struct ega_pixels {
    uint8_t px[256][2];
};

constexpr cga_pixels make_cga_pixels() {
    cga_pixels t{};
    // Byte 0x1B is 00 01 10 11 in bits, so its entry is 0, 1, 2, 3: k = 0 shifts by 6 and takes
    // the top pair.
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 4; ++k)
            t.px[b][k] = static_cast<uint8_t>((b >> (6 - 2 * k)) & 3);
    return t;
}
constexpr ega_pixels make_ega_pixels() {
    ega_pixels t{};
    for (int b = 0; b < 256; ++b) {
        // Byte 0x4E becomes pixel 4, then pixel 14.
        t.px[b][0] = static_cast<uint8_t>(b >> 4);
        t.px[b][1] = static_cast<uint8_t>(b & 15);
    }
    return t;
}
constexpr cga_pixels CGA_PIXELS = make_cga_pixels();
constexpr ega_pixels EGA_PIXELS = make_ega_pixels();

bool tile_inside(int x, int y) {
    return x >= 0 && x + 16 <= KR_FRAME_W && y >= 0 && y + 16 <= KR_FRAME_H;
}

// A whole tile into 16 rows of 16 pixel bytes, stride bytes apart: BytesPerRow source bytes a
// row, each expanding to PerByte pixels.
template <int BytesPerRow, int PerByte>
void expand(uint8_t *dst, int stride, const uint8_t *bits, const uint8_t (*table)[PerByte]) {
    // BytesPerRow times PerByte must be 16 (4 by 4 for CGA, 8 by 2 for EGA). Nothing is clipped
    // here, so dst needs room for the whole tile: callers pass a 16 by 16 scratch tile or a place
    // that tile_inside has accepted.
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < BytesPerRow; ++i)
            std::memcpy(dst + r * stride + i * PerByte, table[bits[r * BytesPerRow + i]], PerByte);
}

void expand_cga(uint8_t *dst, int stride, const kr_tileset *set, int tile) {
    expand<4, 4>(dst, stride, set->bitmaps + tile * KR_TILE_BYTES, CGA_PIXELS.px);
}
void expand_ega(uint8_t *dst, int stride, const kr_ega_tiles *set, int tile) {
    expand<8, 2>(dst, stride, set->pixels + tile * KR_EGA_TILE_BYTES, EGA_PIXELS.px);
}

// The view's cells: each tile it shows is expanded once per draw, so most of the 200 cells are
// sixteen 16-byte copies (a view holds few distinct tiles).
template <typename Expand> void draw_view(kr_frame *f, const kr_view *view, Expand expand_tile) {
    // The scratch tiles start uninitialised; bit t of expanded says that tiles[t] has been filled.
    // kr_view_at returns at most 0x7F, so t is at most 63 and one 64-bit word has a bit for every
    // tile.
    uint8_t tiles[KR_TILE_COUNT][256];
    uint64_t expanded = 0;
    for (int i = 0; i < KR_VIEW_ROWS; ++i)
        for (int j = 0; j < KR_VIEW_COLS; ++j) {
            int v = kr_view_at(view, j, i);
            // A cell that is not drawn keeps the pixels the frame already had there.
            if (v == -1) continue;
            int t = v >> 1;
            if (!(expanded >> t & 1)) {
                expand_tile(tiles[t], 16, t);
                expanded |= uint64_t{1} << t;
            }
            // Twenty columns and ten rows of 16 pixels cover 320 by 160, so every cell lies inside
            // the frame and the copy needs no clipping.
            uint8_t *dst = f->pixels + i * 16 * KR_FRAME_W + j * 16;
            for (int r = 0; r < 16; ++r)
                std::memcpy(dst + r * KR_FRAME_W, tiles[t] + r * 16, 16);
        }
}

bool overlay_fits(int tile, int col, int row) {
    // A negative tile means no overlay; the upper limit of the tile number is checked later, by
    // the blit.
    return tile >= 0 && col >= 0 && col < KR_VIEW_COLS && row >= 0 && row < KR_VIEW_ROWS;
}

} // namespace

void kr_frame_palette(uint8_t rgb[12]) {
    static const uint8_t cga[12] = {0x00, 0x00, 0x00, 0x00, 0xAA, 0xAA,
                                    0xAA, 0x00, 0xAA, 0xFF, 0xFF, 0xFF};
    std::memcpy(rgb, cga, sizeof cga);
}

void kr_frame_palette_ega(uint8_t rgb[48]) {
    static const uint8_t ega[48] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
        0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,
        0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
        0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
    };
    std::memcpy(rgb, ega, sizeof ega);
}

void kr_frame_clear(kr_frame *f, int colour) {
    // The size is that of the pixel array alone, so the ega field survives a clear. The colour is
    // cut to 0..3 whichever palette the frame is in.
    if (f) std::memset(f->pixels, colour & 3, sizeof f->pixels);
}

void kr_frame_pixel(kr_frame *f, int x, int y, int colour) {
    if (f && inside(x, y)) f->pixels[y * KR_FRAME_W + x] = static_cast<uint8_t>(colour & 3);
}

// The DOS line routine: Bresenham stepping from (x0, y0); points outside are walked, not clipped.
void kr_frame_line(kr_frame *f, int x0, int y0, int x1, int y1, int colour) {
    // The longer axis moves one pixel each turn, and e collects twice the shorter distance until
    // it reaches zero, which moves the other axis. From (0,0) to (4,2), e starts at -4 and the
    // points are (0,0), (1,1), (2,1), (3,2), (4,2). Each loop draws before it tests for the end,
    // so both end points are drawn and a line of no length is one pixel.
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    int x = x0, y = y0;
    if (dx < dy) {
        for (int e = -dy;;) {
            kr_frame_pixel(f, x, y, colour);
            if (y == y1) break;
            e += 2 * dx;
            if (e >= 0) {
                x += sx;
                e -= 2 * dy;
            }
            y += sy;
        }
    } else {
        for (int e = -dx;;) {
            kr_frame_pixel(f, x, y, colour);
            if (x == x1) break;
            e += 2 * dy;
            if (e >= 0) {
                y += sy;
                e -= 2 * dx;
            }
            x += sx;
        }
    }
}

void kr_frame_blit_tile(kr_frame *f, const kr_tileset *set, int tile, int x, int y) {
    if (!f || !set || tile < 0 || tile >= KR_TILE_COUNT) return;
    const uint8_t *bits = set->bitmaps + tile * KR_TILE_BYTES;
    if (tile_inside(x, y)) return expand_cga(f->pixels + y * KR_FRAME_W + x, KR_FRAME_W, set, tile);
    // This must read the bits in the same order as CGA_PIXELS, or a tile would change its look
    // when it touches the frame's edge.
    blit(f, x, y, [bits](int r, int c) {
        return static_cast<uint8_t>((bits[r * 4 + c / 4] >> (2 * (3 - c % 4))) & 3);
    });
}

void kr_frame_blit_tile_ega(kr_frame *f, const kr_ega_tiles *set, int tile, int x, int y) {
    if (!f || !set || tile < 0 || tile >= KR_TILE_COUNT) return;
    const uint8_t *bits = set->pixels + tile * KR_EGA_TILE_BYTES;
    if (tile_inside(x, y)) return expand_ega(f->pixels + y * KR_FRAME_W + x, KR_FRAME_W, set, tile);
    blit(f, x, y, [bits](int r, int c) {
        uint8_t b = bits[r * 8 + c / 2];
        return static_cast<uint8_t>(c % 2 ? b & 0x0F : b >> 4);
    });
}

void kr_frame_draw_view(kr_frame *f, const kr_view *view, const kr_tileset *set, int overlay_tile,
                        int overlay_col, int overlay_row) {
    // A null frame or set skips the view here, and the overlay's blit makes the same test itself.
    // The overlay comes last because it replaces its whole cell, colour 0 included.
    if (f && set)
        draw_view(f, view,
                  [set](uint8_t *dst, int stride, int t) { expand_cga(dst, stride, set, t); });
    if (overlay_fits(overlay_tile, overlay_col, overlay_row))
        kr_frame_blit_tile(f, set, overlay_tile, overlay_col * 16, overlay_row * 16);
}

void kr_frame_draw_view_ega(kr_frame *f, const kr_view *view, const kr_ega_tiles *set,
                            int overlay_tile, int overlay_col, int overlay_row) {
    if (f && set)
        draw_view(f, view,
                  [set](uint8_t *dst, int stride, int t) { expand_ega(dst, stride, set, t); });
    if (overlay_fits(overlay_tile, overlay_col, overlay_row))
        kr_frame_blit_tile_ega(f, set, overlay_tile, overlay_col * 16, overlay_row * 16);
}

void kr_view_fill(kr_view *view, const uint8_t *map, int col, int row, uint8_t edge) {
    std::memset(view->cells, 0, sizeof view->cells);
    for (int i = 0; i < KR_VIEW_ROWS; ++i)
        for (int j = 0; j < KR_VIEW_COLS; ++j) {
            // With row 2 and i = 0, mr is -3. Wrapped it becomes 61, a row at the far side of the
            // map; taken as a byte it becomes 253, which is beyond 63 and gives view value 4, tile
            // 2.
            int mr = row - 5 + i, mc = col - 9 + j;
            // The surface wraps; inside a site the DOS code took the position as a byte.
            mr = edge == 0xFF ? mr & 63 : mr & 0xFF;
            mc = edge == 0xFF ? mc & 63 : mc & 0xFF;
            // The tile number is the terrain byte divided by four, and the view holds it doubled:
            // 0x2D gives 0x16, tile 11. With no map, the edge byte goes through the same sum for
            // every cell. The results are even and below 0x80, so each cell filled here is one
            // that gets drawn.
            uint8_t v;
            if (!map)
                v = (edge >> 1) & 0x7E;
            else if (mr > 63 || mc > 63)
                v = 4;
            else
                v = (map[mr * KR_MAP_SIZE + mc] >> 1) & 0x7E;
            view->cells[i * KR_VIEW_COLS + j] = v;
        }
}

int kr_view_at(const kr_view *view, int col, int row) {
    // One value, -1, stands for a null view, a position outside it and a cell marked as not drawn,
    // so callers need a single test.
    if (!view || col < 0 || col >= KR_VIEW_COLS || row < 0 || row >= KR_VIEW_ROWS) return -1;
    uint8_t v = view->cells[row * KR_VIEW_COLS + col];
    return v >= 0x80 ? -1 : v;
}

kr_fit kr_fit_integer(int dst_w, int dst_h, int src_w, int src_h) {
    if (dst_w <= 0 || dst_h <= 0 || src_w <= 0 || src_h <= 0) return {0, 0, 0, 0, 0};
    int sw = dst_w / src_w, sh = dst_h / src_h;
    // The largest whole scale that fits both ways, centred: 1000 by 700 for a 320 by 200 source
    // gives scale 3, 960 by 600 at (20, 50).
    int scale = sw < sh ? sw : sh;
    // A destination smaller than the source is filled whole, without keeping the proportions;
    // scale 0 tells the caller so.
    if (scale == 0) return {0, 0, dst_w, dst_h, 0};
    int w = src_w * scale, h = src_h * scale;
    return {(dst_w - w) / 2, (dst_h - h) / 2, w, h, scale};
}
