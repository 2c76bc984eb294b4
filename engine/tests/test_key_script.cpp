/*
 * Runs key scripts through the parser from memory, then through the script input backend from a
 * real file, and checks the entries, positions and messages that come out. The backend tests share
 * one kr_ctx per test: init loads the script named in its options, poll and wait take entries from
 * it in order, and shutdown ends it before another init. The script clock is checked on its own.
 * The last test closes the circle, recording polls and waits into a file that the same backend
 * then plays back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/ctx.h"
#include "machine/recording.h"
#include "platform/key_script.h"
#include "support.h"

namespace {

using kr_test::TempDir;

struct Parsed {
    int rc;
    std::vector<int> codes;
    std::string err;
};

// Parses text from memory and collects the result code, the entries and the printed messages.
Parsed parse(const std::string &text) {
    FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    // fmemopen may refuse a buffer of length 0, so an empty script is read from /dev/null, which
    // is at its end at once.
    if (text.empty()) in = std::fopen("/dev/null", "r");
    FILE *err = std::tmpfile();
    kr_key_script s{};
    Parsed p;
    p.rc = kr_key_script_parse(&s, in, "keys.txt", err);
    // Just the first element of each entry is kept, so nothing here checks the second.
    for (size_t i = 0; i < s.count; ++i)
        p.codes.push_back(s.entries[i][0]);
    kr_key_script_free(&s);
    // The stream was written last, and C requires a repositioning before it may be read.
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;)
        p.err += static_cast<char>(c);
    std::fclose(err);
    std::fclose(in);
    return p;
}

TEST(KeyScript, TokensBecomeKeyCodes) {
    // A line gives at most its first token, and hex keeps the low 8 bits: 0x141 becomes 0x41,
    // while 0xZZ and 0x become 0. A written 0xFF is the same code as WAIT.
    struct {
        const char *text;
        std::vector<int> codes;
    } cases[] = {
        {"", {}},
        {"# only a comment\n\n   \n", {}},
        {"a b c\n", {'a'}},
        {"   ESC   # escape\n", {0x1B}},
        {"esc\nEsc\nSP\ncr\nLf\ntab\nBS\nnul\nDEL\n",
         {0x1B, 0x1B, 0x20, 0x0D, 0x0A, 0x09, 0x08, 0, 0x7F}},
        {"0x41\n0x141\n0xZZ\n0XF3\n0x\n", {0x41, 0x41, 0x00, 0xF3, 0x00}},
        {"WAIT\n0xFF\n", {KR_SCRIPT_WAIT, KR_SCRIPT_WAIT}},
        {"x\nEOF\ny\n", {'x'}},
        {"Q\r\n#\n\t0\n", {'Q', '0'}},
        // A recorded session's runs of idle polls and the window's close.
        {"WAIT*3\nx\nWAIT*1\n",
         {KR_SCRIPT_WAIT, KR_SCRIPT_WAIT, KR_SCRIPT_WAIT, 'x', KR_SCRIPT_WAIT}},
        {"CLOSE\n", {KR_SCRIPT_WAIT}},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, 0) << c.text;
        EXPECT_EQ(p.codes, c.codes) << c.text;
        EXPECT_EQ(p.err, "") << c.text;
    }
}

TEST(KeyScript, UnknownTokenNamesItsEntryPosition) {
    // The number in a message counts entries, not lines. In the second case x, WAIT and y are
    // entries 1 to 3, so AB is 4 although it stands on the sixth line. A run counts at its full
    // length, which puts the x after WAIT*16777216 at 16777217.
    struct {
        const char *text;
        const char *err;
    } cases[] = {
        {"AB\n", "kr: keys.txt:1: unknown key token 'AB'\n"},
        {"x\nWAIT\n\n# c\ny\nAB\n", "kr: keys.txt:4: unknown key token 'AB'\n"},
        {"eof\n", "kr: keys.txt:1: unknown key token 'eof'\n"},
        {"wait\n", "kr: keys.txt:1: unknown key token 'wait'\n"},
        {"WAIT*\n", "kr: keys.txt:1: unknown key token 'WAIT*'\n"},
        {"x\nWAIT*2x\n", "kr: keys.txt:2: unknown key token 'WAIT*2x'\n"},
        {"WAIT*99999999999999999999\n",
         "kr: keys.txt:1: unknown key token 'WAIT*99999999999999999999'\n"},
        {"close\n", "kr: keys.txt:1: unknown key token 'close'\n"},
        // Runs that together pass the bound of entries are refused, not allocated.
        {"WAIT*16777216\nx\n",
         "kr: keys.txt:16777217: the script holds more than 16777216 entries\n"},
    };
    for (const auto &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.rc, -1) << c.text;
        // A refused script leaves no entries, not even the valid ones before the bad token.
        EXPECT_TRUE(p.codes.empty());
        EXPECT_EQ(p.err, c.err);
    }
}

TEST(KeyScript, LongLinesArePiecesAndBigScriptsGrow) {
    std::string lines;
    for (int i = 0; i < 65; ++i)
        lines += "k\n";
    EXPECT_EQ(parse(lines).codes.size(), 65u);
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += (i % 2 ? "0xF0\n" : "WAIT\n");
    EXPECT_EQ(parse(big).codes.size(), 100000u);
    // 300 characters without a blank: a 255-character piece, then a 45-character one.
    Parsed p = parse(std::string(300, 'z') + "\n");
    EXPECT_EQ(p.rc, -1);
    // These 22 characters stop inside "unknown", so the test does not fix how much of the long
    // token is printed.
    EXPECT_EQ(p.err.substr(0, 22), "kr: keys.txt:1: unknow");
    // The 255 blanks fill a whole piece that yields no entry, and q then starts the next one.
    EXPECT_EQ(parse(std::string(255, ' ') + "q\n").codes, std::vector<int>{'q'});
}

// The script input backend on a real file.
struct ScriptInput : ::testing::Test {
    TempDir dir;
    kr_ctx ctx;
    void SetUp() override { kr_ctx_reset(&ctx); }
    // Also runs after a failed init, so shutdown has to accept a context with no script loaded.
    void TearDown() override { kr_input_script.shutdown(&ctx); }
    // Declared after dir, which its initializer uses. The options keep a pointer into this string,
    // so it must not change while the backend may read it.
    std::string path = dir.file("keys.txt");
    int init(const std::string &text) {
        kr_test::write_file(path, text);
        ctx.opt.script_path = path.c_str();
        return kr_input_script.init(&ctx);
    }
};

TEST_F(ScriptInput, PollSeesWaitsAndWaitSkipsThem) {
    ASSERT_EQ(init("X\nWAIT\nY\n"), 0);
    // The nines show that poll writes both bytes, the second as 0.
    uint8_t key[2] = {9, 9};
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 1);
    EXPECT_EQ(key[0], 'X');
    EXPECT_EQ(key[1], 0);
    EXPECT_EQ(ctx.script_pos, 1);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 0);
    EXPECT_EQ(ctx.script_pos, 2);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 1);
    EXPECT_EQ(key[0], 'Y');
    EXPECT_EQ(ctx.script_pos, 3);
    // Past the last entry each poll gives -1, unlike the 0 of a WAIT.
    EXPECT_EQ(kr_input_script.poll(&ctx, key), -1);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), -1);

    kr_input_script.shutdown(&ctx);
    ctx.script_pos = 0;
    ASSERT_EQ(init("X\nWAIT\nY\n"), 0);
    EXPECT_EQ(kr_input_script.wait(&ctx, key), 1);
    EXPECT_EQ(key[0], 'X');
    EXPECT_EQ(kr_input_script.wait(&ctx, key), 1);
    EXPECT_EQ(key[0], 'Y');
    // Set to a value other than 0 to show that a wait on the used-up script clears quit itself.
    ctx.quit = 5;
    EXPECT_EQ(kr_input_script.wait(&ctx, key), 0);
    EXPECT_EQ(ctx.quit, 0);
    EXPECT_EQ(ctx.script_pos, 0); // wait does not move the position
}

// CLOSE ends the input as closing the window does, and the keys after it still come.
TEST_F(ScriptInput, CloseEndsTheInputLikeTheWindowAndKeysFollow) {
    ASSERT_EQ(init("CLOSE\nN\nCLOSE\n"), 0);
    uint8_t key[2] = {0, 0};
    EXPECT_EQ(kr_input_script.poll(&ctx, key), -1);
    EXPECT_EQ(ctx.quit, 1);
    EXPECT_EQ(ctx.window_closed, 1);
    EXPECT_EQ(ctx.script_pos, 1);
    // Cleared by hand, so that the last check sees the second CLOSE set window_closed and not what
    // the first one left.
    ctx.quit = ctx.window_closed = 0;
    EXPECT_EQ(kr_input_script.wait(&ctx, key), 1);
    EXPECT_EQ(key[0], 'N');
    EXPECT_EQ(kr_input_script.wait(&ctx, key), -1);
    EXPECT_EQ(ctx.window_closed, 1);
}

TEST_F(ScriptInput, MissingFileFailsWithItsName) {
    ctx.opt.script_path = "/nonexistent/keys.txt";
    ::testing::internal::CaptureStderr();
    EXPECT_NE(kr_input_script.init(&ctx), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kr: cannot open script '/nonexistent/keys.txt'\n");
    ctx.opt.script_path = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_NE(kr_input_script.init(&ctx), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kr: cannot open script '(null)'\n");
}

TEST(ScriptClock, TicksCountCallsWhateverWasSlept) {
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ASSERT_EQ(kr_clock_script.init(&ctx), 0);
    EXPECT_EQ(kr_clock_script.tick(&ctx), 1u);
    // The sleep adds nothing to the count: the next tick is 2, as it would be without it.
    kr_clock_script.sleep_ms(&ctx, 5000);
    EXPECT_EQ(kr_clock_script.tick(&ctx), 2u);
    EXPECT_EQ(kr_clock_script.tick(&ctx), 3u);
    kr_clock_script.shutdown(&ctx);
    EXPECT_EQ(ctx.clock_state, nullptr);
    // After shutdown a tick gives 0 instead of counting on.
    EXPECT_EQ(kr_clock_script.tick(&ctx), 0u);
}

} // namespace

// The recorder writes what the key-script input will give back, and counts script_pos as it does.
TEST(KeyRecording, PollsAndWaitsBecomeTheLinesAScriptPlaysBack) {
    TempDir dir;
    std::string path = dir.file("rec.keys");
    FILE *out = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(out);
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ASSERT_EQ(kr_recording_begin(&ctx, out, "--seed 7", "note"), 0);
    // The recording keeps the first byte of each pair. 0xF0 is written in hex, and so is '#',
    // which would otherwise start a comment when played back.
    const uint8_t a[2] = {'A', 0x1E}, up[2] = {0xF0, 0x48}, hash[2] = {'#', 0}, sp[2] = {' ', 0x39};
    const uint8_t esc[2] = {0x1B, 1}, none[2] = {0, 0};
    // Waits leave script_pos alone, and the next poll catches up with them. After A it is 3; the
    // wait for 0xF0 keeps it there, and the idle poll moves it to 5, one for the wait's entry and
    // one for its own. The waits for SP and ESC likewise take the close from 6 to 9.
    struct step {
        bool wait;
        int result;
        const uint8_t *key;
        int pos; // script_pos after it
    } steps[] = {{false, 0, none, 1},  {false, 0, none, 2}, {false, 1, a, 3}, {true, 1, up, 3},
                 {false, 0, none, 5},  {false, 1, hash, 6}, {true, 1, sp, 6}, {true, 1, esc, 6},
                 {false, -1, none, 9}, {false, 0, none, 10}};
    for (const step &s : steps) {
        // The flag is set before the poll that returns -1, which is then recorded as CLOSE. It
        // stays set, yet the idle poll after it is recorded as a plain WAIT.
        if (&s == &steps[8]) ctx.window_closed = 1; // the window's close
        if (s.wait)
            kr_recording_wait(&ctx, s.result, s.key);
        else
            kr_recording_poll(&ctx, s.result, s.key);
        EXPECT_EQ(ctx.script_pos, s.pos) << &s - steps;
    }
    EXPECT_EQ(kr_recording_end(&ctx), 0);
    // Closed before the file is read, since lines may still sit in the stream's buffer.
    std::fclose(out);
    EXPECT_EQ(
        kr_test::read_file(path),
        "# kr-recording 1 --seed 7\n# note\nWAIT*2\nA\n0xF0\nWAIT\n0x23\nSP\nESC\nCLOSE\nWAIT\n");
    // Played back, the same entries in the same places.
    ctx.opt.script_path = path.c_str();
    ASSERT_EQ(kr_input_script.init(&ctx), 0);
    uint8_t key[2];
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 0);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 0);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 1);
    EXPECT_EQ(key[0], 'A');
    EXPECT_EQ(kr_input_script.wait(&ctx, key), 1);
    EXPECT_EQ(key[0], 0xF0);
    EXPECT_EQ(kr_input_script.poll(&ctx, key), 0);
    // Four polls and one wait have taken five entries, the same position the recording had at this
    // point.
    EXPECT_EQ(ctx.script_pos, 5);
    kr_input_script.shutdown(&ctx);
}
