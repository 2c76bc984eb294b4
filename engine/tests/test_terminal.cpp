// The terminal run's backends: the ANSI renderer, the bell and the native clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "machine/ctx.h"
#include "machine/vram.h"
#include "platform/native_clock.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;

// Everything fn writes to stream (stdout or stderr), captured through a file.
std::string capture(FILE *stream, const std::function<void()> &fn) {
    TempDir dir;
    std::string path = dir.file("out");
    std::fflush(stream);
    int saved = dup(fileno(stream));
    FILE *f = std::fopen(path.c_str(), "wb");
    dup2(fileno(f), fileno(stream));
    fn();
    std::fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    std::fclose(f);
    return read_file(path);
}

struct Terminal : ::testing::Test {
    kr_ctx ctx;
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        ctx.renderer = &kr_renderer_term;
    }
};

TEST_F(Terminal, InitClearsAndHidesTheGridCursorShutdownShowsIt) {
    ctx.vram.cursor_visible = 1;
    EXPECT_EQ(capture(stdout, [&] { EXPECT_EQ(kr_renderer_term.init(&ctx), 0); }), "\033[2J\033[H");
    EXPECT_EQ(ctx.vram.cursor_visible, 0);
    EXPECT_EQ(capture(stdout, [&] { kr_renderer_term.shutdown(&ctx); }), "\033[?25h\n");
    EXPECT_EQ(kr_renderer_term.present_frame, nullptr); // the terminal shows no pixel frames
}

TEST_F(Terminal, FlushPositionsEveryCellThenTheCursor) {
    kr_vram_poke(&ctx.vram, 0, 0, 'X', 0x0F);
    kr_vram_poke(&ctx.vram, 24, 39, 'Z', 0x70); // the attribute is not shown
    kr_vram_goto(&ctx.vram, 24, 39);
    std::string out = capture(stdout, [&] { kr_vram_flush(&ctx.vram, &ctx); });
    EXPECT_EQ(out.rfind("\033[1;1HX\033[1;2H ", 0), 0u);
    EXPECT_EQ(out.size(), 8415u + 14u); // 1000 cells of 5 bytes and their digits, then the cursor
    std::string tail = "\033[25;40HZ\033[25;40H\033[?25l";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);

    ctx.vram.cursor_visible = 1;
    ctx.vram.dirty = 1;
    out = capture(stdout, [&] { kr_vram_flush(&ctx.vram, &ctx); });
    EXPECT_EQ(out.substr(out.size() - 14), "\033[25;40H\033[?25h");
}

TEST(TerminalRun, StopsAtTheTerminalInputAndGivesTheCursorBack) {
    auto r = kr_test::run_kr({"--renderer=terminal", "--selftest"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\033[2J\033[H\033[?25h\n");
    EXPECT_NE(r.err.find("kr: terminal input is not available in this build; use --renderer=sdl "
                         "(the default in an SDL build)\nkr: backend initialisation failed\n"),
              std::string::npos)
        << r.err;
}

TEST(Bell, RingsOnceForEveryAudibleToneUnlessHeadless) {
    struct Case {
        int headless;
        uint16_t divisor;
        unsigned ms;
        const char *rings;
    } cases[] = {
        {0, 2048, 150, "\a"}, {0, 2096, 5, "\a"}, {0, 1, 60000, "\a"},
        {0, 0, 150, ""},      {1, 2048, 150, ""}, {1, 0, 0, ""},
    };
    for (const Case &c : cases) {
        kr_ctx ctx;
        kr_ctx_reset(&ctx);
        ctx.opt.headless = c.headless;
        ASSERT_EQ(kr_audio_beep.init(&ctx), 0);
        EXPECT_EQ(capture(stderr, [&] { kr_audio_beep.tone(&ctx, c.divisor, c.ms); }), c.rings)
            << c.headless << " " << c.divisor;
        kr_audio_beep.shutdown(&ctx);
        EXPECT_EQ(ctx.audio_state, nullptr);
        EXPECT_EQ(capture(stderr, [&] { kr_audio_beep.tone(&ctx, c.divisor, c.ms); }), "");
    }
}

TEST(NativeClock, CountsPcTimerTicksFromTheCounter) {
    struct Case {
        int64_t frequency, value;
        uint64_t ticks;
    } cases[] = {
        {1000000000, 1000000000, 18}, // one second: 18.206 ticks
        {1000000000, 55000000, 1},    // 55 ms: one tick (54.9 ms each)
        {1000000000, 54000000, 0},
        {3579545, 3579545LL * 3600, 65541},                      // an hour on a 3.58 MHz counter
        {1000000000, 3600LL * 24 * 365 * 1000000000, 574144416}, // a year of nanoseconds
        {0, 1000, 0},
        {-5, 1000, 0},
        {1000000000, -1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(kr_native_ticks(c.frequency, c.value), c.ticks) << c.frequency << " " << c.value;
    EXPECT_EQ(kr_clock_win32.name, std::string("win32"));
    EXPECT_EQ(kr_clock_win32.init, nullptr);
    EXPECT_EQ(kr_clock_win32.shutdown, nullptr);
}

TEST(NativeClock, TicksAtEighteenASecondOfRealSleep) {
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    auto start = std::chrono::steady_clock::now();
    uint64_t t0 = kr_clock_win32.tick(&ctx);
    kr_clock_win32.sleep_ms(&ctx, 0);
    kr_clock_win32.sleep_ms(&ctx, 1000);
    uint64_t t1 = kr_clock_win32.tick(&ctx);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.0); // the sleep is real
    // The two ticks are read inside the measured span and at least the second's sleep apart;
    // how long this process waited for the processor on a busy machine only lengthens both.
    ASSERT_GE(t1, t0);
    EXPECT_GE(static_cast<double>(t1 - t0), 18.206 - 1.0);
    EXPECT_LE(static_cast<double>(t1 - t0), seconds * 18.206 + 1.0);
}

} // namespace
