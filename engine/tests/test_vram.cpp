/*
 * Checks the 40 by 25 text grid, where a cell is a character byte followed by an attribute byte,
 * then how a flush hands that grid to a renderer, then the flash of one picture cell. The grid
 * tests start from a freshly initialised grid and read it back as row text or raw bytes. The flush
 * and flash tests plug callbacks into a context's renderer, audio and clock tables. Those
 * callbacks write to globals in this namespace, so a test has to reset the globals it reads before
 * the calls it measures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/ctx.h"
#include "machine/flash.h"
#include "machine/frame.h"
#include "machine/vram.h"

namespace {

// The 64-byte buffer holds a full row of 40 characters and its terminator, so the text is never
// cut here.
std::string row(const kr_vram &g, int r) {
    char buf[64];
    kr_vram_row_text(&g, r, buf, sizeof buf);
    return buf;
}

struct Vram : ::testing::Test {
    kr_vram g;
    void SetUp() override { kr_vram_init(&g); }
};

TEST_F(Vram, InitIsBlankDirtyAndUncounted) {
    for (int r = 0; r < KR_VRAM_ROWS; ++r)
        EXPECT_EQ(row(g, r), "");
    EXPECT_EQ(g.cursor_row, 0);
    EXPECT_EQ(g.cursor_col, 0);
    EXPECT_EQ(g.cells_written, 0u);
    EXPECT_EQ(g.dirty, 1);
    EXPECT_EQ(g.cells[1], 0x07);
}

TEST_F(Vram, TeletypeIgnoresControlCodesAndMasksHighBit) {
    // 0x9B loses its high bit first and becomes 0x1B, so it is dropped as a control code too.
    for (uint8_t c : {0x0D, 0x0A, 0x07, 0x9B}) {
        kr_vram_put(&g, c, 0x0F);
        EXPECT_EQ(g.cells_written, 0u);
        EXPECT_EQ(g.cursor_col, 0);
    }
    // The teletype path stores 0xC1 as 0x41, while a poke keeps the byte as given.
    kr_vram_put(&g, 0xC1, 0x0F);
    EXPECT_EQ(kr_vram_char_at(&g, 0, 0), 0x41);
    kr_vram_poke(&g, 1, 0, 0xC1, 0x0F);
    EXPECT_EQ(kr_vram_char_at(&g, 1, 0), 0xC1);
}

TEST_F(Vram, SameStoreCountsButLeavesDirtyAlone) {
    kr_vram_poke(&g, 3, 3, 'X', 0x0F);
    // The first poke set the flag, so it is cleared by hand to show that the identical store does
    // not set it again.
    g.dirty = 0;
    kr_vram_poke(&g, 3, 3, 'X', 0x0F);
    EXPECT_EQ(g.dirty, 0);
    EXPECT_EQ(g.cells_written, 2u);
    kr_vram_poke(&g, 3, 3, 'X', 0x07); // an attribute change alone is a change
    EXPECT_EQ(g.dirty, 1);
    // Row 25 and column 40 lie just past the grid; both stores are dropped and not counted, so the
    // total stays at 3.
    kr_vram_poke(&g, 25, 0, 'X', 0x07);
    kr_vram_poke(&g, 0, 40, 'X', 0x07);
    EXPECT_EQ(g.cells_written, 3u);
}

TEST_F(Vram, FortiethCharacterOnTheLastRowScrollsAtOnce) {
    kr_vram_goto(&g, 24, 0);
    for (int i = 0; i < 40; ++i)
        kr_vram_put(&g, static_cast<uint8_t>('A' + i % 26), 0x1E);
    EXPECT_EQ(g.cursor_row, 24);
    EXPECT_EQ(g.cursor_col, 0);
    EXPECT_EQ(row(g, 23).size(), 40u);
    EXPECT_EQ(row(g, 23).substr(0, 3), "ABC");
    EXPECT_EQ(row(g, 24), "");
    // A row takes 80 bytes, so this is the attribute of row 24, column 0: the row opened by the
    // scroll takes the attribute of the character that caused it.
    EXPECT_EQ(g.cells[24 * 80 + 1], 0x1E);
}

TEST_F(Vram, GotoClampsIntoTheGrid) {
    kr_vram_goto(&g, -3, 55);
    EXPECT_EQ(g.cursor_row, 0);
    EXPECT_EQ(g.cursor_col, 39);
}

TEST_F(Vram, ScrollWindowMovesRowsAndIgnoresBadWindows) {
    for (int r = 20; r <= 23; ++r)
        kr_vram_poke(&g, r, 0, static_cast<uint8_t>('0' + r - 20), 0x0F);
    uint64_t before = g.cells_written;
    // A window of a single row, and one whose bottom is past row 24, do nothing and count nothing.
    kr_vram_scroll_window(&g, 22, 22, 0, 39, 0x0F);
    kr_vram_scroll_window(&g, 20, 25, 0, 39, 0x0F);
    EXPECT_EQ(g.cells_written, before);
    EXPECT_EQ(row(g, 20), "0");
    // The right edge 99 is cut to 39. Three rows of 40 cells move and one row of 40 is blanked, so
    // the count grows by 160.
    kr_vram_scroll_window(&g, 20, 23, 0, 99, 0x0F);
    EXPECT_EQ(row(g, 20), "1");
    EXPECT_EQ(row(g, 22), "3");
    EXPECT_EQ(row(g, 23), "");
    EXPECT_EQ(g.cells_written, before + 3 * 40 + 40);
}

// A window narrower than the grid (the message window is 30 cells) moves its own columns up a
// row and blanks its bottom row with the fill attribute; every other cell stays as it was.
TEST_F(Vram, NarrowWindowsScrollOnlyTheirColumns) {
    const int windows[][2] = {{0, 29}, {0, 0}, {0, 6}, {0, 7}, {0, 8}, {3, 12}, {5, 39}, {10, 30}};
    for (const auto &w : windows) {
        // The grid is refilled for each window because the previous scroll changed it. Characters
        // shift by 7 from one row to the next and the attribute is the row number, so a cell taken
        // from the wrong row shows up.
        for (int r = 0; r < KR_VRAM_ROWS; ++r)
            for (int c = 0; c < KR_VRAM_COLS; ++c)
                kr_vram_poke(&g, r, c, static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                             static_cast<uint8_t>(r));
        uint8_t want[sizeof g.cells];
        std::memcpy(want, g.cells, sizeof want);
        // Rows go from top to bottom because the copy is made in place: row 18 must read row 19
        // before row 19 is overwritten. In the other order the blank bottom row would spread
        // upwards.
        for (int r = 18; r <= 21; ++r)
            for (int c = w[0]; c <= w[1]; ++c) {
                uint8_t *cell = want + (r * KR_VRAM_COLS + c) * 2;
                if (r < 21) {
                    std::memcpy(cell, cell + KR_VRAM_COLS * 2, 2);
                } else {
                    cell[0] = ' ';
                    cell[1] = 0x4E;
                }
            }
        kr_vram_scroll_window(&g, 18, 21, w[0], w[1], 0x4E);
        EXPECT_EQ(std::memcmp(g.cells, want, sizeof want), 0) << w[0] << ".." << w[1];
    }
}

TEST_F(Vram, ClearKeepsTheStoreCount) {
    kr_vram_poke(&g, 0, 0, 'X', 0x0F);
    kr_vram_goto(&g, 5, 5);
    // Clearing homes the cursor and blanks the cells without counting them, so only the poke above
    // is in the total.
    kr_vram_clear(&g, 0x0F);
    EXPECT_EQ(g.cells_written, 1u);
    EXPECT_EQ(g.cursor_row, 0);
    EXPECT_EQ(row(g, 0), "");
}

TEST_F(Vram, RowTextStopsAtTheLastNonBlank) {
    const char *text = "XY  Z";
    for (int i = 0; text[i]; ++i)
        kr_vram_poke(&g, 2, i, static_cast<uint8_t>(text[i]), 0x0F);
    char buf[8];
    EXPECT_EQ(kr_vram_row_text(&g, 2, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "XY  Z");
    // The size includes the terminator: 3 leaves room for two characters, and 1 for none.
    EXPECT_EQ(kr_vram_row_text(&g, 2, buf, 3), 2);
    EXPECT_STREQ(buf, "XY");
    EXPECT_EQ(kr_vram_row_text(&g, 2, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(kr_vram_row_text(&g, 25, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    kr_vram_poke(&g, 3, 39, 'E', 0x0F);
    EXPECT_EQ(row(g, 3).size(), 40u);
}

struct Recorder {
    int cells = 0, cursors = 0, flushes = 0;
    std::string sent; // "row,col=char " for every cell received
};
Recorder rec;
void rec_cell(kr_ctx *, int row, int col, uint8_t ch, uint8_t) {
    rec.cells++;
    rec.sent += std::to_string(row) + "," + std::to_string(col) + "=" + static_cast<char>(ch) + " ";
}
void rec_cursor(kr_ctx *, int, int, int) {
    rec.cursors++;
}
void rec_flush(kr_ctx *) {
    rec.flushes++;
}

TEST(VramFlush, SendsEveryCellFirstThenOnlyTheChangedOnesWhenDirty) {
    kr_renderer_ops full{.name = "rec",
                         .init = nullptr,
                         .cell = rec_cell,
                         .cursor = rec_cursor,
                         .flush = rec_flush,
                         .shutdown = nullptr,
                         .present_frame = nullptr,
                         .no_text = 0};
    kr_renderer_ops no_cell = full;
    no_cell.cell = nullptr;
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_vram_init(&ctx.vram);
    rec = {};
    ctx.renderer = &no_cell;
    // With no cell callback nothing can be delivered, so the grid stays dirty and the next
    // renderer still gets the full picture.
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(ctx.vram.dirty, 1);
    ctx.renderer = &full;
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.cells, 1000);
    EXPECT_EQ(rec.cursors, 1);
    EXPECT_EQ(rec.flushes, 1);
    EXPECT_EQ(ctx.vram.dirty, 0);
    kr_vram_goto(&ctx.vram, 3, 3); // a cursor move alone is not a change
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.cells, 1000);

    // Then only what changed: a new character, not a store of the same one; a scroll sends the
    // cells whose content moved, whatever marked the grid dirty; and a grid written directly.
    rec = {};
    kr_vram_poke(&ctx.vram, 2, 7, 'Q', 0x07);
    kr_vram_poke(&ctx.vram, 2, 8, ' ', 0x07);
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.sent, "2,7=Q ");
    EXPECT_EQ(rec.cursors, 1);
    rec = {};
    // The R is stored at row 21 and scrolled to row 20 before the flush. Cell 21,4 is blank again,
    // as when last sent, so only 20,4 goes out.
    kr_vram_poke(&ctx.vram, 21, 4, 'R', 0x07);
    kr_vram_scroll_window(&ctx.vram, 20, 23, 0, 39, 0x07);
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.sent, "20,4=R ");
    rec = {};
    kr_vram_scroll_window(&ctx.vram, 20, 23, 0, 39, 0x07); // the R leaves row 20 blank
    // This write bypasses the poke; the flush finds it by comparing contents. Cells go out row by
    // row, so 0,0 comes before 20,4.
    ctx.vram.cells[0] = 'S';
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.sent, "0,0=S 20,4=  ");

    // A renderer that shows no text is sent nothing, and the grid is clean after its flush.
    kr_renderer_ops blind = full;
    // The callbacks are still set in this copy, so it is the flag alone that keeps them from being
    // called.
    blind.no_text = 1;
    ctx.renderer = &blind;
    rec = {};
    kr_vram_poke(&ctx.vram, 5, 5, 'T', 0x07);
    kr_vram_flush(&ctx.vram, &ctx);
    EXPECT_EQ(rec.cells + rec.cursors + rec.flushes, 0);
    EXPECT_EQ(ctx.vram.dirty, 0);
}

int tones = 0;
void count_tone(kr_ctx *, uint16_t divisor, unsigned ms) {
    EXPECT_EQ(divisor, 2048);
    EXPECT_EQ(ms, 150u);
    tones++;
}

std::vector<kr_frame> presented;
std::string flash_events; // "P" a present, "W150" a wait of 150 ms, in the order they came
// Stores a copy of the frame, since the flash changes the same pixels back before the second
// present.
int keep_frame(kr_ctx *, const kr_frame *f) {
    presented.push_back(*f);
    flash_events += "P";
    return 0;
}
void note_sleep(kr_ctx *, unsigned ms) {
    flash_events += "W" + std::to_string(ms);
}

TEST(FlashCell, XorsTheRingAndRestoresTheCell) {
    kr_audio_ops audio{.name = "count", .init = nullptr, .tone = count_tone, .shutdown = nullptr};
    kr_renderer_ops frames{.name = "frames",
                           .init = nullptr,
                           .cell = nullptr,
                           .cursor = nullptr,
                           .flush = nullptr,
                           .shutdown = nullptr,
                           .present_frame = keep_frame,
                           .no_text = 0};
    kr_clock_ops clock{.name = "note",
                       .init = nullptr,
                       .tick = nullptr,
                       .sleep_ms = note_sleep,
                       .shutdown = nullptr};
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ctx.audio = &audio;
    ctx.clock = &clock;
    tones = 0;
    flash_events.clear();
    kr_flash_cell(&ctx, 9, 5); // no frame: counts and sounds only
    EXPECT_EQ(ctx.flashes, 1);
    EXPECT_EQ(tones, 1);

    std::vector<kr_frame> frame(1);
    for (int i = 0; i < KR_FRAME_W * KR_FRAME_H; ++i)
        frame[0].pixels[i] = static_cast<uint8_t>(i & 3);
    std::vector<kr_frame> before = frame;
    ctx.frame = frame.data();
    kr_flash_cell(&ctx, 19, 12); // a frame nobody is shown: counts and sounds, frame untouched
    EXPECT_EQ(0, std::memcmp(frame[0].pixels, before[0].pixels, sizeof before[0].pixels));
    EXPECT_EQ(ctx.flashes, 2);
    EXPECT_EQ(tones, 2);
    EXPECT_EQ(flash_events, "") << "nothing shown, nothing waited for";

    // Shown: the ring, clipped where the cell's rows pass y = 199, then the cell restored.
    ctx.renderer = &frames;
    presented.clear();
    kr_flash_cell(&ctx, 19, 12);
    ASSERT_EQ(presented.size(), 2u);
    EXPECT_EQ(flash_events, "PW150P") << "the ring stays shown for the tone's 150 ms";
    int changed = 0;
    // Cells are 16 pixels square, so column 19, row 12 starts at x = 304, y = 192. Only 8 of its
    // rows fit above the bottom edge, which leaves at most 128 pixels that may change.
    for (int i = 0; i < KR_FRAME_W * KR_FRAME_H; ++i) {
        bool in_cell = i / KR_FRAME_W >= 192 && i % KR_FRAME_W >= 304;
        bool differs = presented[0].pixels[i] != before[0].pixels[i];
        EXPECT_TRUE(in_cell || !differs) << i;
        changed += differs;
    }
    EXPECT_GT(changed, 60);
    EXPECT_EQ(0, std::memcmp(presented[1].pixels, before[0].pixels, sizeof before[0].pixels));
    EXPECT_EQ(0, std::memcmp(frame[0].pixels, before[0].pixels, sizeof before[0].pixels));
    EXPECT_EQ(tones, 3);
}

TEST(FlashCell, RingMaskRowsMatchTheDosTable) {
    // Row 0 holds two pixels of value 1; rows 6..10 keep two pixels unchanged in the middle.
    auto v = [](int i, int k) { return (KR_RING_XOR[i * 4 + k / 4] >> (6 - 2 * (k % 4))) & 3; };
    // A mask row is 4 bytes of four 2-bit pixels, the leftmost in the high bits. Pixel 5 is
    // therefore in byte 1, shifted down by 4.
    EXPECT_EQ(v(0, 2), 1);
    EXPECT_EQ(v(0, 5), 1);
    // Under XOR a 0 leaves the pixel alone and a 3 flips both its bits. Pixels 7 and 8 sit on
    // either side of a byte boundary.
    for (int i = 6; i <= 10; ++i) {
        EXPECT_EQ(v(i, 7), 0);
        EXPECT_EQ(v(i, 8), 0);
        EXPECT_EQ(v(i, 6), 3);
        EXPECT_EQ(v(i, 9), 3);
    }
}

} // namespace
