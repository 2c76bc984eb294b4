/*
 * Checks the drawing code by reading the result back from the frame, which holds one byte per
 * pixel in 320 by 200. The fixture gives its tests a cleared frame and two hand-made tiles, so
 * each expected pixel or count can be worked out on paper. Within a test the steps share that
 * frame: a count covers the whole of it, and a clear between steps keeps earlier drawing out. The
 * view, scaling and font table tests need no frame and build their own input. Image files are
 * written to a temporary directory and compared byte by byte.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "files/out_file.h"
#include "machine/frame.h"
#include "machine/tiles.h"
#include "machine/vram.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;

struct Frame : ::testing::Test {
    std::unique_ptr<kr_frame> f = std::make_unique<kr_frame>();
    std::unique_ptr<kr_tileset> tiles = std::make_unique<kr_tileset>();
    void SetUp() override {
        kr_frame_clear(f.get(), 0);
        std::memset(tiles.get(), 0, sizeof *tiles);
        // Tile 1: every pixel colour 2; tile 2: columns cycle 0,1,2,3.
        std::memset(tiles->bitmaps + 64, 0xAA, 64);
        // 0x1B is 00 01 10 11 in binary, and the top two bits are the leftmost pixel. A tile takes
        // 64 bytes: 16 rows of 4 bytes, 4 pixels to a byte.
        std::memset(tiles->bitmaps + 128, 0x1B, 64);
    }
    // No bounds check: x and y must lie inside the frame.
    int px(int x, int y) const { return f->pixels[y * KR_FRAME_W + x]; }
    int count(int colour) const {
        int n = 0;
        for (uint8_t p : f->pixels)
            n += p == colour;
        return n;
    }
    // Colour 0 counts as background here, so a line must be drawn in another colour to be seen.
    std::set<std::pair<int, int>> lit() const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < KR_FRAME_H; ++y)
            for (int x = 0; x < KR_FRAME_W; ++x)
                if (px(x, y)) s.insert({x, y});
        return s;
    }
};

TEST_F(Frame, ColoursAreMaskedToTwoBits) {
    kr_frame_clear(f.get(), 6);
    EXPECT_EQ(count(2), KR_FRAME_W * KR_FRAME_H);
    kr_frame_pixel(f.get(), 5, 5, 7);
    EXPECT_EQ(px(5, 5), 3);
    // Column 320 of row 5 would be column 0 of row 6 in the flat array. Counting over the whole
    // frame catches such a spill, where testing one pixel would not.
    kr_frame_pixel(f.get(), 320, 5, 1);
    kr_frame_pixel(f.get(), 5, -1, 1);
    EXPECT_EQ(count(1), 0);
    kr_frame_clear(nullptr, 1);
}

TEST_F(Frame, TileBlitsAreOpaqueAndClipped) {
    kr_frame_blit_tile(f.get(), tiles.get(), 2, 0, 0);
    EXPECT_EQ(px(0, 0), 0);
    EXPECT_EQ(px(1, 0), 1);
    EXPECT_EQ(px(2, 0), 2);
    EXPECT_EQ(px(3, 15), 3);
    kr_frame_clear(f.get(), 0);
    // At 312, 192 only 320 - 312 = 8 columns and 200 - 192 = 8 rows are left.
    kr_frame_blit_tile(f.get(), tiles.get(), 1, 312, 192);
    EXPECT_EQ(count(2), 64); // only the top-left 8 by 8
    EXPECT_EQ(px(312, 192), 2);
    kr_frame_clear(f.get(), 0);
    kr_frame_blit_tile(f.get(), tiles.get(), 1, -8, 0);
    EXPECT_EQ(count(2), 8 * 16); // only the right half
    EXPECT_EQ(px(7, 15), 2);
    // A tile number of 64 or a missing tileset draws nothing; a blank tile drawn here would have
    // wiped the columns left by the blit before.
    kr_frame_blit_tile(f.get(), tiles.get(), 64, 0, 0);
    kr_frame_blit_tile(f.get(), nullptr, 1, 0, 0);
    EXPECT_EQ(count(2), 8 * 16);

    auto ega = std::make_unique<kr_ega_tiles>();
    std::memset(ega.get(), 0, sizeof *ega);
    // These tiles use 4 bits a pixel, high half first, so a tile takes 128 bytes. Their colours
    // reach the frame without the two-bit mask.
    ega->pixels[5 * 128] = 0x9C; // tile 5, row 0: pixel 0 is 9, pixel 1 is 12
    kr_frame_blit_tile_ega(f.get(), ega.get(), 5, 100, 100);
    EXPECT_EQ(px(100, 100), 9);
    EXPECT_EQ(px(101, 100), 12);
}

TEST_F(Frame, LinesStepFromTheirStartAndWalkOutsidePoints) {
    // At columns 1 and 3 the exact height is a half, and the tie goes towards the end point: 0.5
    // becomes 1 and 1.5 becomes 2.
    kr_frame_line(f.get(), 0, 0, 4, 2, 1);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
    kr_frame_clear(f.get(), 0);
    // The same ties now go the other way, 1.5 to 1 and 0.5 to 0, so swapping the ends of a line
    // changes its pixels.
    kr_frame_line(f.get(), 4, 2, 0, 0, 1);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    kr_frame_clear(f.get(), 0);
    kr_frame_line(f.get(), 7, 9, 7, 9, 1);
    EXPECT_EQ(lit(), (std::set<std::pair<int, int>>{{7, 9}}));
    kr_frame_clear(f.get(), 0);
    // Of the 11 points from -5 to 5, the five left of the frame are walked but not drawn.
    kr_frame_line(f.get(), -5, 10, 5, 10, 1);
    EXPECT_EQ(count(1), 6);
    EXPECT_EQ(px(0, 10), 1);
    kr_frame_clear(f.get(), 0);
    kr_frame_line(f.get(), 2, 0, 3, 5, 2); // steep
    EXPECT_EQ(count(2), 6);
}

TEST_F(Frame, FontDrawsGlyphBitsLeftmostFirst) {
    // The result counts the characters of the text, not the cells that fitted on the row. Both
    // colours are non-zero, so whatever is still 0 was not drawn on, and text past column 39 must
    // not wrap.
    EXPECT_EQ(kr_font_draw_text(f.get(), 0, 0, std::string(45, 'H').c_str(), 3, 1), 45);
    EXPECT_EQ(count(0), KR_FRAME_W * KR_FRAME_H - 40 * 64); // 40 cells drawn
    // Checks the second cell, so the step from cell to cell is tested too. Bit 0 of a glyph row is
    // its leftmost pixel.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            ASSERT_EQ(px(8 + c, r), (font8x8_basic['H'][r] >> c) & 1 ? 3 : 1) << r << "," << c;
    kr_frame_clear(f.get(), 0);
    kr_font_draw_text(f.get(), 1, 0, "\xC1", 3, 0);
    EXPECT_EQ(count(3), 0); // drawn as a blank
    // Drawing a single cell ignores the top bit, so 0xC1 gives the glyph of 0x41, 'A', where the
    // text call gave a blank.
    kr_font_draw_cell(f.get(), 1, 0, 0xC1, 3, 0);
    int a_bits = 0;
    for (uint8_t b : font8x8_basic['A'])
        a_bits += __builtin_popcount(b);
    EXPECT_EQ(count(3), a_bits);
    EXPECT_EQ(kr_font_draw_text(nullptr, 0, 0, "x", 3, 0), 0);
}

TEST_F(Frame, VramRowsAreClampedAndDrawnOpaque) {
    kr_vram g;
    kr_vram_init(&g);
    kr_frame_clear(f.get(), 2);
    // Rows 20 to 24 are the last five of the 25 text rows. The frame starts in colour 2 so that
    // even blank cells show, as colour 0.
    kr_font_draw_vram_rows(f.get(), &g, 20, 30);
    EXPECT_EQ(count(0), 5 * 8 * KR_FRAME_W);
    kr_frame_clear(f.get(), 2);
    // A first row after the last draws nothing.
    kr_font_draw_vram_rows(f.get(), &g, 5, 4);
    EXPECT_EQ(count(2), KR_FRAME_W * KR_FRAME_H);
}

TEST(View, FillWrapsOnTheSurfaceAndStopsAtSiteEdges) {
    std::vector<uint8_t> map(64 * 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            map[r * 64 + c] = static_cast<uint8_t>(((r + c) & 63) << 2);
    kr_view v;
    // The position sits at column 9, row 5 of the view, so the top left cell is 9 columns and 5
    // rows back. With 0xFF these wrap to 55 and 59: the map byte is 50 * 4 = 200 and the view
    // holds half of it, 100.
    kr_view_fill(&v, map.data(), 0, 0, 0xFF);
    EXPECT_EQ(kr_view_at(&v, 0, 0), (((59 + 55) & 63) << 1) & 0x7E); // map row 59, column 55
    EXPECT_EQ(kr_view_at(&v, 9, 5), 0);                              // the position itself
    // Any cell beyond the map's edge now takes the value 4 itself, not halved, while cells inside
    // still come from the map.
    kr_view_fill(&v, map.data(), 0, 0, 4);
    EXPECT_EQ(kr_view_at(&v, 0, 0), 4);
    EXPECT_EQ(kr_view_at(&v, 9, 5), 0);
    kr_view_fill(&v, nullptr, 10, 10, 0xFF);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 20; ++j)
            ASSERT_EQ(kr_view_at(&v, j, i), 0x7E);
    EXPECT_EQ(kr_view_at(&v, 20, 0), -1);
    EXPECT_EQ(kr_view_at(nullptr, 0, 0), -1);
    // A cell with the top bit set reads as -1, the same answer as a cell outside the view.
    v.cells[0] = 0x80;
    EXPECT_EQ(kr_view_at(&v, 0, 0), -1);
}

TEST_F(Frame, DrawViewSkipsHiddenCellsAndAddsTheOverlay) {
    kr_view v;
    std::memset(v.cells, 2, sizeof v.cells); // tile 1 everywhere
    v.cells[0] = 0x80;
    // View cells hold twice the tile number, but the overlay is given as the tile number itself.
    // Doubled tile 1 would show colour 2 at the pixel tested below; tile 2 shows 1 in its second
    // column.
    kr_frame_draw_view(f.get(), &v, tiles.get(), 2, 9, 5);
    EXPECT_EQ(px(0, 0), 0);
    EXPECT_EQ(px(16, 0), 2);
    EXPECT_EQ(px(9 * 16 + 1, 5 * 16), 1); // the overlay is tile 2
    EXPECT_EQ(px(0, 160), 0);             // below the view nothing is touched
}

TEST(Fit, LargestWholeScaleCentred) {
    struct {
        int w, h;
        kr_fit want;
    } cases[] = {{640, 400, {0, 0, 640, 400, 2}},
                 {1000, 700, {20, 50, 960, 600, 3}},
                 {300, 300, {0, 0, 300, 300, 0}},
                 {0, 200, {0, 0, 0, 0, 0}}};
    for (auto c : cases) {
        // The smaller of the two whole quotients wins: 1000 / 320 and 700 / 200 both give 3,
        // leaving margins of 40 / 2 and 100 / 2. An area too small for scale 1 is returned whole
        // with scale 0, and an empty one gives all zeros.
        kr_fit got = kr_fit_integer(c.w, c.h, 320, 200);
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
            << c.w << "x" << c.h << " -> " << got.x << "," << got.y << "," << got.w << "," << got.h
            << "," << got.scale;
    }
}

TEST_F(Frame, ImageFilesHoldThePaletteColours) {
    TempDir dir;
    uint8_t pal[12], ega[48];
    kr_frame_palette(pal);
    kr_frame_palette_ega(ega);
    EXPECT_EQ(pal[9], 0xFF); // colour 3 is bright white
    kr_frame_clear(f.get(), 1);
    ASSERT_EQ(kr_frame_write_ppm(f.get(), dir.file("a.ppm").c_str(), pal), 0);
    std::string ppm = read_file(dir.file("a.ppm"));
    // A header of 15 bytes and 64000 pixels of 3 bytes.
    ASSERT_EQ(ppm.size(), 192015u);
    EXPECT_EQ(ppm.substr(0, 15), "P6\n320 200\n255\n");
    std::string body;
    // The length is passed because the first byte is zero, which would otherwise end the string at
    // once.
    for (int i = 0; i < 64000; ++i)
        body += std::string("\x00\xAA\xAA", 3);
    EXPECT_EQ(ppm.substr(15), body);

    // Written straight into the array, since kr_frame_pixel would mask 12 to 0.
    f->pixels[0] = 12; // top-left pixel, EGA light red
    ASSERT_EQ(kr_frame_write_bmp16(f.get(), dir.file("a.bmp").c_str(), ega), 0);
    std::string bmp = read_file(dir.file("a.bmp"));
    // A header of 54 bytes and 200 rows of 960; 960 is a multiple of 4, so the rows need no
    // padding.
    ASSERT_EQ(bmp.size(), 192054u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    // Bottom-up rows: the top-left pixel is the first of the last row, as blue, green, red.
    EXPECT_EQ(bmp.substr(54 + 199 * 960, 3), "\x55\x55\xFF");
    EXPECT_EQ(bmp.substr(54, 3), std::string("\xAA\x00\x00", 3)); // EGA colour 1 is blue

    // A decoder written elsewhere agrees: netpbm's bmptopnm turns the BMP into the same PPM.
    if (std::system("command -v bmptopnm >/dev/null 2>&1") == 0) {
        // Runs only where the tool is installed; elsewhere the checks above stand alone.
        ASSERT_EQ(kr_frame_write_ppm16(f.get(), dir.file("b.ppm").c_str(), ega), 0);
        std::string cmd =
            "bmptopnm " + dir.file("a.bmp") + " > " + dir.file("c.ppm") + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(read_file(dir.file("c.ppm")), read_file(dir.file("b.ppm")));
        cmd = "pamfile " + dir.file("b.ppm") + " | grep -q '320 by 200'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // A directory that does not exist, a null palette and a null frame each give -1.
    EXPECT_EQ(kr_frame_write_ppm(f.get(), (dir.path() + "/no/x.ppm").c_str(), pal), -1);
    EXPECT_EQ(kr_frame_write_ppm(f.get(), dir.file("x.ppm").c_str(), nullptr), -1);
    EXPECT_EQ(kr_frame_write_bmp(nullptr, dir.file("x.bmp").c_str(), pal), -1);
}

TEST(Font, GlyphTableIsTheFontFileUnchanged) {
    // Spot values from engine/assets/font/font8x8_basic.txt.
    std::string text =
        read_file(std::string(KR_SOURCE_DIR) + "/engine/assets/font/font8x8_basic.txt");
    int checked = 0;
    for (const std::string &line : kr_test::split_lines(text)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned code = std::stoul(line.substr(0, 2), nullptr, 16);
        // A line is a two-digit hex code, then eight hex bytes of two digits, each after one
        // separator: byte i starts at 3 + 3 * i.
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(font8x8_basic[code][i], std::stoul(line.substr(3 + i * 3, 2), nullptr, 16));
        ++checked;
    }
    // Without this count, a text with no glyph lines would pass.
    EXPECT_EQ(checked, 128);
}

} // namespace
