/*
 * Calls the seam functions directly and checks what they leave behind in three places: the video
 * cells with their cursor, the text position and margins held as bytes in DS, and the lines of the
 * call trace. The fixture resets a context, gives it the headless tables and sends the trace to a
 * temporary file, which a test reads and empties between steps. The DS position and the video
 * cursor are separate and may differ, so tests check them apart. Two tests build their own
 * contexts: one opens and closes the trace, the other compares whole-text output with output by
 * single characters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "files/out_file.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"
#include "machine/state.h"
#include "machine/trace.h"
#include "machine/vram.h"

namespace {

// The text comes back without trailing blanks: an empty row compares equal to "", and back() gives
// the last visible character.
std::string row(const kr_ctx &c, int r) {
    char buf[64];
    kr_vram_row_text(&c.vram, r, buf, sizeof buf);
    return buf;
}

// A context with the headless tables and its call trace captured in a temporary file.
struct Seams : ::testing::Test {
    kr_ctx ctx;
    FILE *trace = nullptr;
    void SetUp() override {
        // The reset comes before the tables and the trace are assigned, so that it cannot undo
        // them.
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        kr_state_init(ctx.ds);
        ctx.renderer = &kr_renderer_null;
        ctx.audio = &kr_audio_null;
        ctx.clock = &kr_clock_script;
        ctx.input = &kr_input_term;
        // The file has no name to clean up and disappears when TearDown closes it.
        trace = std::tmpfile();
        ctx.trace_file = trace;
        ctx.trace_on = 1;
    }
    void TearDown() override { std::fclose(trace); }
    // Hands out what was traced since the last call. The position must go back to the start before
    // the file is cut to zero length; otherwise the next line would be written at the old offset,
    // behind a gap of zero bytes.
    std::string traced() {
        std::fflush(trace);
        std::rewind(trace);
        std::string s;
        // c is an int so that a byte 0xFF in the trace is not taken for EOF.
        for (int c; (c = std::fgetc(trace)) != EOF;)
            s += static_cast<char>(c);
        std::rewind(trace);
        (void)!ftruncate(fileno(trace), 0);
        return s;
    }
    // Returns a reference, so the same call reads a DS byte or sets it.
    uint8_t &ds(int off) { return ctx.ds[off]; }
};

TEST_F(Seams, CharacterPastTheMarginWrapsToTheLeftMargin) {
    // The margin is 39. 'A' goes to column 38 and 'B' to 39, and the next column, 40, is past the
    // margin, so the wrap to row 6, column 3 happens straight after 'B', before another character
    // arrives.
    ds(KR_DS_RIGHT_MARGIN) = 0x27;
    ds(KR_DS_LEFT_MARGIN) = 3;
    seam_goto(&ctx, 38, 5);
    seam_char_print(&ctx, 'A');
    seam_char_print(&ctx, 'B');
    EXPECT_EQ(kr_vram_char_at(&ctx.vram, 5, 38), 'A');
    EXPECT_EQ(kr_vram_char_at(&ctx.vram, 5, 39), 'B');
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 6);
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 3);
    EXPECT_EQ(ctx.vram.cursor_row, 6);
    EXPECT_EQ(ctx.vram.cursor_col, 3);
}

TEST_F(Seams, AtMarginFortyTheNextCharacterIsDroppedThenWraps) {
    seam_goto(&ctx, 39, 2);
    seam_char_print(&ctx, 'X');
    // Column 40 does not exceed a margin of 40, so no wrap follows yet. DS holds 40 while the
    // video cursor stays on the last real column, 39.
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 40);
    EXPECT_EQ(ctx.vram.cursor_col, 39);
    // The store count shows that 'Y' reached no cell, which a look at the text might miss. The
    // character is used up by the wrap to row 3, column 0.
    uint64_t stores = ctx.vram.cells_written;
    seam_char_print(&ctx, 'Y');
    EXPECT_EQ(ctx.vram.cells_written, stores);
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 3);
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 0);
    EXPECT_EQ(row(ctx, 2).back(), 'X');
}

TEST_F(Seams, NewLinesAtRowTwentyThreeScrollTheMessageWindow) {
    seam_str_out_at(&ctx, 0, 20, "top");
    // A text on row 19, just above the window, shows where the scrolling stops. "top" on row 20 is
    // the first line to be lost, and the blank row 21 moves into its place.
    seam_str_out_at(&ctx, 0, 19, "above");
    seam_str_out_at(&ctx, 5, 23, "last");
    seam_char_print(&ctx, 0x0A); // line feed: scroll, keep the column
    EXPECT_EQ(row(ctx, 22), "     last");
    EXPECT_EQ(row(ctx, 19), "above"); // outside the window
    EXPECT_EQ(row(ctx, 20), "");
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 23);
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 9);
    // A margin other than 0 proves that the carriage return goes to the left margin. This second
    // scroll takes "last" from row 22 to row 21.
    ds(KR_DS_LEFT_MARGIN) = 2;
    seam_char_print(&ctx, 0x0D); // carriage return: scroll, back to the left margin
    EXPECT_EQ(row(ctx, 21), "     last");
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 2);
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 23);
}

TEST_F(Seams, ClearRowWithMarginThirtyNineScrolls) {
    seam_str_out_at(&ctx, 0, 22, "keep");
    // With margin 39, blanking the last column runs past the margin and starts a new line. On row
    // 23 this scrolls the window, so "keep" moves from 22 to 21 while the text row stays 23. With
    // margin 40 below, the row does not change.
    ds(KR_DS_RIGHT_MARGIN) = 0x27;
    seam_clear_row(&ctx, 23);
    EXPECT_EQ(row(ctx, 21), "keep");
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 23);
    ds(KR_DS_RIGHT_MARGIN) = 0x28;
    seam_clear_row(&ctx, 4);
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 4);
    EXPECT_EQ(ctx.vram.cursor_col, 39);
}

TEST_F(Seams, StrOutTracesLengthAndShownCopyAndPrintsEverything) {
    std::string text(300, 'a');
    text[3] = '\r';
    seam_goto(&ctx, 0, 0);
    ds(KR_DS_RIGHT_MARGIN) = 0xFF; // no wrap, so nothing limits the count
    // Throws away the line traced by seam_goto, so that the first two lines read next belong to
    // seam_str_out.
    traced();
    seam_str_out(&ctx, text.c_str());
    std::string t = traced();
    // The copy in the trace shows the carriage return as '|' and stops after 159 characters: 3
    // letters, the bar and 155 more letters. The length line still gives the full 300.
    std::string shown = "aaa|" + std::string(155, 'a');
    // The inner find locates the first line's end and the outer one the second's; the + 1 keeps
    // that newline. What follows are the lines of the single characters.
    EXPECT_EQ(t.substr(0, t.find('\n', t.find('\n') + 1) + 1),
              "trace: seam=str_out asm=4FDF len=300\ntrace: seam=str_out asm=4FDF text=" + shown +
                  "\n");
    size_t prints = 0;
    for (size_t p = 0; (p = t.find("seam=char_print", p)) != std::string::npos; ++p)
        ++prints;
    EXPECT_EQ(prints, 300u);
    EXPECT_NE(t.find("trace: seam=char_print asm=5003 ch=0x0D at=0,3\n"), std::string::npos);
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 1);
}

TEST_F(Seams, TraceLinesCarryTheDosAddresses) {
    seam_goto(&ctx, 3, 4);
    seam_str_out_at(&ctx, 1, 2, "");
    seam_clear_screen(&ctx);
    seam_wait_ms(&ctx, 7);
    seam_tone(&ctx, 2096, 5);
    // 0xC1 is 'A' (0x41) with the high bit set. The cell checked below holds plain 'A', while the
    // trace shows the byte as it was passed.
    seam_char_out(&ctx, 0xC1);
    EXPECT_EQ(traced(), "trace: seam=goto asm=51FD col=3 row=4\n"
                        "trace: seam=str_out_at asm=51EB col=1 row=2 len=0\n"
                        "trace: seam=goto asm=51FD col=1 row=2\n"
                        "trace: seam=str_out asm=4FDF len=0\n"
                        "trace: seam=str_out asm=4FDF text=\n"
                        "trace: seam=clear_screen asm=4C1C whole grid blanked\n"
                        "trace: seam=timed_wait asm=52CA ms=7\n"
                        "trace: seam=speaker_freq asm=5CD2 divisor=2096 ms=5\n"
                        "trace: seam=char_out asm=- ch=0xC1\n");
    EXPECT_EQ(kr_vram_char_at(&ctx.vram, 0, 0), 'A');
    EXPECT_EQ(ds(KR_DS_TEXT_COL), 0); // char_out leaves the DS cursor alone
    EXPECT_EQ(ctx.vram.cursor_col, 1);
}

TEST_F(Seams, RandSeamTracesValueZeroFlagAndCount) {
    // Two zero bytes and four of 0xFF make the first draw 0, the one value for which the trace
    // must say zero=1.
    ds(KR_DS_RNG_STATE + 0) = 0;
    ds(KR_DS_RNG_STATE + 1) = 0;
    for (int i = 2; i < 6; ++i)
        ds(KR_DS_RNG_STATE + i) = 0xFF; // seed 255: draws 0 first
    EXPECT_EQ(seam_rand_byte(&ctx), 0u);
    EXPECT_EQ(traced(), "trace: seam=rand_byte asm=5217 value=0 zero=1 rolls=1\n");
}

TEST_F(Seams, KeyPollReportsTheEndOfInputEveryTime) {
    uint8_t key[2];
    // Two polls show that the end of input is not reported once and then forgotten.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(seam_key_poll(&ctx, key), 0);
        EXPECT_EQ(ctx.input_ended, 1);
    }
    EXPECT_EQ(traced(), "trace: seam=key_poll asm=4F4D ready=end\n"
                        "trace: seam=key_poll asm=4F4D ready=end\n");
}

// Hands back a lower-case letter, so the 0x51 seen by the test can only come from the seam's own
// upper-casing.
int fake_wait(kr_ctx *, uint8_t key[2]) {
    key[0] = 'q';
    key[1] = 0;
    return 1;
}
int hook_calls = 0;
void hook(kr_ctx *, kr_present_owner *) {
    hook_calls++;
}

TEST_F(Seams, KeyWaitUpperCasesAndShownWaitPresentsFirst) {
    // A copy is changed, so the shared terminal table keeps its own wait function for other tests.
    kr_input_ops in = kr_input_term;
    in.wait = fake_wait;
    ctx.input = &in;
    uint8_t key[2];
    EXPECT_EQ(seam_key_wait(&ctx, key), 1);
    EXPECT_EQ(key[0], 0x51);
    EXPECT_EQ(traced(), "trace: seam=key_wait asm=4F4D got=1 ch=0x51\n");
    // Nobody owns the screen yet, so the present is skipped and traced as such, and the key is
    // waited for all the same. Inside the scope below the hook runs before the wait; when the
    // scope ends, the owner is null again.
    seam_key_wait_shown(&ctx, key);
    kr_present_owner owner{hook};
    {
        kr_present_scope shown(&ctx, &owner, nullptr);
        seam_key_wait_shown(&ctx, key);
    }
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(ctx.present_owner, nullptr);
    EXPECT_EQ(traced(), "trace: seam=present asm=- present=skipped no_present_now\n"
                        "trace: seam=key_wait asm=4F4D got=1 ch=0x51\n"
                        "trace: seam=present asm=- present=menu before=key_wait\n"
                        "trace: seam=key_wait asm=4F4D got=1 ch=0x51\n");
}

TEST_F(Seams, FeedbackShowsOnlyInEnhancedMode) {
    kr_feedback(&ctx, "[swamp -5 HP]");
    EXPECT_EQ(row(ctx, 0), "");
    ctx.opt.enhanced = 1;
    // The text lands on row 0, which shows that the first call, in original mode, did not even
    // move the cursor.
    kr_feedback(&ctx, "[swamp -5 HP]");
    EXPECT_EQ(row(ctx, 0), "[swamp -5 HP]");
    EXPECT_EQ(ds(KR_DS_TEXT_ROW), 1);
}

TEST(Trace, DashDestinationsAndClosedTraceGoNowhereElse) {
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_out_file file;
    // A destination that begins with a dash selects stderr instead of creating a file called "-x".
    ASSERT_EQ(kr_trace_open(&ctx, "-x", &file), 0);
    EXPECT_EQ(ctx.trace_file, stderr);
    ::testing::internal::CaptureStderr();
    kr_trace_line(&ctx, "intro", "0142");
    kr_trace_close(&ctx);
    // The trace is closed by now, so this line must vanish; the captured output holds just the one
    // written before the close.
    kr_trace(&ctx, "intro", "0142", "dropped %d", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "trace: seam=intro asm=0142\n");
    EXPECT_EQ(ctx.trace_on, 0);
    EXPECT_EQ(kr_trace_open(&ctx, "/nonexistent-dir/trace.txt", &file), -1);
    EXPECT_EQ(ctx.trace_on, 0);
}

// A run without the trace writes whole texts at once; it must leave everything exactly as the
// character-by-character path does: the cells, the store count, the dirty flag, both cursors.
// Texts of every length around the four- and eight-character steps, with line breaks, high-bit
// bytes, margins at and past the grid's edge, the column byte wrapping and rows off the grid.
TEST(SeamsText, WholeTextsMatchTheCharacterPath) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // A small generator of its own keeps the texts the same with any standard library. The
        // upper bits are used because the low bits of such a generator repeat after a short
        // period.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The first seven make the texts of replies and panel lines, which take a shorter way.
    const uint8_t alphabet[] = {'A', 'B', ' ', '.', 0xC1, 'Z', '9', 0x0D, 0x0A, 0x8D, 0x8A, 0x80};
    struct start {
        uint8_t row, col, margin, left;
    };
    // {10, 250, 255, 0} takes the column byte past 255 after six characters, {4, 35, 20, 1} starts
    // beyond its margin, and {30, 2, 29, 0} lies below the grid.
    const start starts[] = {{20, 0, 29, 0},  {23, 25, 29, 0},   {5, 30, 40, 3}, {5, 38, 39, 3},
                            {23, 0, 39, 0},  {10, 250, 255, 0}, {4, 35, 20, 1}, {30, 2, 29, 0},
                            {24, 39, 39, 0}, {0, 0, 200, 7}};
    for (int round = 0; round < 400; ++round) {
        bool plain = round % 4 == 1;
        // Plain rounds are 1, 5, 9 and so on, which taken modulo 10 would reach just the odd
        // starts. Dividing by 4 first counts 0, 1, 2, so the 100 plain rounds use each of the ten
        // starts ten times.
        const start &at = starts[(plain ? round / 4 : round) % (sizeof starts / sizeof starts[0])];
        std::string text;
        size_t len = 1 + next(plain ? 20 : round < 100 ? 12 : 90);
        for (size_t i = 0; i < len; ++i)
            text += static_cast<char>(alphabet[next(plain ? 7 : sizeof alphabet)]);
        kr_ctx whole, each;
        for (kr_ctx *c : {&whole, &each}) {
            kr_ctx_reset(c);
            kr_vram_init(&c->vram);
            kr_state_init(c->ds);
            // The step of 7 is odd, so it falls on even and odd bytes in turn and marks both
            // halves of the two-byte cells.
            for (int k = 0; k < KR_VRAM_ROWS * KR_VRAM_COLS * 2; k += 7)
                c->vram.cells[k] = 'A';
            c->vram.dirty = 0;
            c->ds[KR_DS_TEXT_ROW] = at.row;
            c->ds[KR_DS_TEXT_COL] = at.col;
            c->ds[KR_DS_RIGHT_MARGIN] = at.margin;
            c->ds[KR_DS_LEFT_MARGIN] = at.left;
            c->ds[KR_DS_TEXT_ATTR] = round % 3 ? 0x07 : 0x70;
        }
        // The same text twice: the second time over cells that already hold most of it.
        for (int pass = 0; pass < 2; ++pass) {
            seam_str_out(&whole, text.c_str());
            for (char ch : text)
                seam_char_print(&each, static_cast<uint8_t>(ch));
            SCOPED_TRACE("round " + std::to_string(round) + " pass " + std::to_string(pass));
            ASSERT_EQ(std::string(reinterpret_cast<const char *>(whole.vram.cells),
                                  sizeof whole.vram.cells),
                      std::string(reinterpret_cast<const char *>(each.vram.cells),
                                  sizeof each.vram.cells));
            // Writing a whole text must count the same stores as single characters do, also in the
            // second pass, where many cells already hold the right value.
            ASSERT_EQ(whole.vram.cells_written, each.vram.cells_written);
            ASSERT_EQ(whole.vram.dirty, each.vram.dirty);
            ASSERT_EQ(whole.vram.cursor_row, each.vram.cursor_row);
            ASSERT_EQ(whole.vram.cursor_col, each.vram.cursor_col);
            ASSERT_EQ(whole.ds[KR_DS_TEXT_ROW], each.ds[KR_DS_TEXT_ROW]);
            ASSERT_EQ(whole.ds[KR_DS_TEXT_COL], each.ds[KR_DS_TEXT_COL]);
            // Flag and position go back to the start for the second pass. The cells and the store
            // count stay, since writing over existing text is what that pass is for.
            whole.vram.dirty = each.vram.dirty = 0;
            whole.ds[KR_DS_TEXT_ROW] = each.ds[KR_DS_TEXT_ROW] = at.row;
            whole.ds[KR_DS_TEXT_COL] = each.ds[KR_DS_TEXT_COL] = at.col;
        }
    }
}

} // namespace
