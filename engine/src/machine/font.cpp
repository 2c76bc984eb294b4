// Text on the pixel frame with the 8 by 8 font.
#include <cstdint>
#include <cstring>

#include "machine/frame.h"
#include "machine/vram.h"

namespace {

// Each glyph row byte as eight pixel masks (bit 0, the leftmost pixel, first): 0xFF where the
// glyph sets the pixel. A row is then drawn with two masks and one 8-byte store.
struct row_masks {
    uint8_t m[256][8];
};

constexpr row_masks make_row_masks() {
    row_masks t{};
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < 8; ++c)
            t.m[b][c] = (b >> c) & 1 ? 0xFF : 0x00;
    return t;
}
constexpr row_masks ROW_MASKS = make_row_masks();

} // namespace

void kr_font_draw_cell(kr_frame *f, int row, int col, uint8_t ch, uint8_t fg, uint8_t bg) {
    if (!f || row < 0 || row >= KR_VRAM_ROWS || col < 0 || col >= KR_VRAM_COLS) return;
    const uint8_t *glyph = font8x8_basic[ch & 0x7F];
    const uint64_t fgs = 0x0101010101010101ull * fg, bgs = 0x0101010101010101ull * bg;
    for (int r = 0; r < 8; ++r) {
        uint64_t mask;
        std::memcpy(&mask, ROW_MASKS.m[glyph[r]], 8);
        uint64_t pixels = (mask & fgs) | (~mask & bgs);
        std::memcpy(f->pixels + (row * 8 + r) * KR_FRAME_W + col * 8, &pixels, 8);
    }
}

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
    // MEND: white in the frame's own palette; colour 3 of the 16-colour palette is cyan.
    uint8_t white = kr_frame_text_colour(f);
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < KR_VRAM_COLS; ++c)
            kr_font_draw_cell(f, r, c, grid->cells[r * 80 + c * 2], white, 0);
}

uint8_t kr_frame_text_colour(const kr_frame *f) {
    return f && f->ega == 1 ? 15 : 3;
}
