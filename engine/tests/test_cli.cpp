// The command line of the real kr: refusals, information options, generator vectors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::TempDir;
using kr_test::write_file;

bool contains(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

// Each message is searched for anywhere in standard error, and standard output must stay empty. In
// this table status 2 goes with a refused command line or an output file that cannot be opened,
// status 1 with a backend that fails to start.
TEST(Cli, RefusalsEndWithTheirMessageAndStatus) {
    TempDir dir;
    std::string keys = dir.file("keys.txt");
    // A script that really exists, so that the trace and log cases fail on their own file and not
    // on the keys.
    write_file(keys, "Q\n");
    // The --rng-state rows walk around the 12 digits wanted: 11 (colons do not count) and 13 are
    // reported with their number, 14 is "too long", and a g is no hex digit. The --ega row holds
    // only the start of its message.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // a line the standard error must hold
    } cases[] = {
        {{"--renderer=foo"}, 2, "kr: --renderer takes 'sdl' or 'terminal' (got 'foo')\n"},
        {{"--bogus"}, 2, "kr: unknown argument '--bogus'\n"},
        {{"--headless", "--seed"}, 2, "kr: unknown argument '--seed'\n"},
        {{"--rng-state", "82:82:ff:c7:cd:a"},
         2,
         "kr: --rng-state needs 12 hex digits (6 bytes), got 11 nibbles\n"},
        {{"--rng-state", "8282ffc7cda4b"},
         2,
         "kr: --rng-state needs 12 hex digits (6 bytes), got 13 nibbles\n"},
        {{"--rng-state", "8282ffc7cda4bb"}, 2, "kr: --rng-state too long\n"},
        {{"--rng-state", "8282ffc7cdag"},
         2,
         "kr: --rng-state needs 12 hex digits, got '8282ffc7cdag'\n"},
        {{"--script", keys},
         2,
         "kr: --script needs --headless; no interactive backend reads a key script, so it would be "
         "ignored.\n"},
        {{"--keep-site-state"},
         2,
         "kr: --keep-site-state needs --enhanced; the original persists no sector state on a "
         "transition (docs/save-format.md § 10)\n"},
        {{"--ega"}, 2, "kr: --ega refused: "},
        {{"--headless", "--script", keys, "--trace=/nonexistent/t.txt"},
         2,
         "kr: cannot open trace file '/nonexistent/t.txt'\n"},
        {{"--headless", "--script", keys, "--trace-rolls", "/nonexistent/r.txt"},
         2,
         "kr: cannot open --trace-rolls file '/nonexistent/r.txt'\n"},
        {{"--headless", "--script", keys, "--step-log", "/nonexistent/s.jsonl"},
         2,
         "kr: cannot open --step-log file '/nonexistent/s.jsonl'\n"},
        {{"--replay-digest", "3"}, 2, "kr: --replay-digest takes 1 or 2 (got '3')\n"},
        {{"--debug", "xyz"},
         2,
         "kr: --debug takes 'cli' (got 'xyz')\nkr: unknown argument 'xyz'\n"},
        {{"--headless"},
         1,
         "kr: terminal input is not available in this build; use --renderer=sdl (the default in an "
         "SDL build)\nkr: backend initialisation failed\n"},
        {{"--headless", "--script", dir.file("missing.txt"), "--selftest"},
         1,
         "kr: cannot open script '" + dir.file("missing.txt") +
             "'\nkr: backend initialisation failed\n"},
        {{"junk", "--version"}, 2, "kr: unknown argument 'junk'\n"},
    };
    for (const Case &c : cases) {
        auto r = run_kr(c.args);
        std::string line;
        for (auto &a : c.args)
            line += a + " ";
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << line << "\n" << r.err;
        EXPECT_EQ(r.out, "") << line;
    }
}

// The script's name starts with a dash, yet it must be read as the value of --script and not as an
// option. The run starts in the directory, so the bare name finds the file.
TEST(Cli, ValueOptionsTakeAnyNextWord) {
    TempDir dir;
    write_file(dir.file("-keys"), "Q\n");
    auto r = run_kr({"--headless", "--script", "-keys", "--selftest"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
}

// Every row of the table is in the usage text (test_option_table); here, what --help does.
TEST(Cli, HelpStopsTheLineAndPrintsTheUsage) {
    // On its own --bogus ends with status 2, as the table of refusals shows; after --help it is
    // never reached. The usage goes to standard error, which leaves standard output empty.
    auto r = run_kr({"--help", "--bogus"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "usage: " KR_BINARY " [--headless] [--script FILE] [--dump-state] "
                                "[--selftest] [--trace[=FILE]]\n\n"));
    EXPECT_TRUE(contains(r.err, "\n  --trace[=FILE]        log every seam call"));
    EXPECT_TRUE(contains(r.err, "\nkeys while playing:\n  Ctrl-Q "));
    EXPECT_FALSE(contains(r.err, "--dump-frame"));
    EXPECT_EQ(run_kr({"-h"}).status, 0);
}

// The order decides: here junk follows --version and is not looked at, while in the table of
// refusals it comes first and is refused.
TEST(Cli, InformationOptionsStopReadingTheLine) {
    auto r = run_kr({"--version", "junk"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("kr engine v0.0.10 build=", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}

// A build on the system's shared SDL2 opens it only when it is wanted: a headless run never
// loads it (the loader's own log of the files it opens shows), --version does, for the running
// version it reports.
TEST(Cli, AHeadlessRunLoadsNoWindowLibrary) {
#if defined(__linux__) && defined(__GLIBC__)
    if (!contains(run_kr({"--version"}).out, "sdl=sdl2 linkage=shared"))
        GTEST_SKIP() << "not a build on the system's shared SDL2";
    TempDir dir;
    write_file(dir.file("keys"), "Q\n");
    // LD_DEBUG=files makes glibc's loader write the files it handles to standard error, where
    // run.err picks them up.
    auto run = run_kr({"--headless", "--script", dir.file("keys"), "--selftest"}, dir.path(),
                      {"LD_DEBUG=files"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Without this check a missing log would pass the next one, which looks for the absence of a
    // name.
    EXPECT_TRUE(contains(run.err, "file=")) << "the loader wrote no log";
    EXPECT_FALSE(contains(run.err, "libSDL2")) << run.err;
    // The counterpart: the same search does find the library in a run that loads it.
    auto version = run_kr({"--version"}, "", {"LD_DEBUG=files"});
    EXPECT_TRUE(contains(version.err, "libSDL2-2.0.so.0"));
    EXPECT_TRUE(contains(version.out, " runtime_sdl=")) << version.out;
#else
    GTEST_SKIP() << "the loader's log is glibc's";
#endif
}

TEST(Cli, GeneratorTestVectors) {
    // The rows hold different spellings of one input to one result: 42 and 0x2A start the same
    // sequence, --seed may stand before or after --rng-sequence, and colons, spaces and capitals
    // in --rng-state change nothing. An empty out is not compared in the loop.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--rng-sequence", "12", "--seed", "42"}, "128,213,43,129,46,133,134,52,228,153,166,97\n"},
        {{"--rng-sequence", "5"}, "2,3,4,6,10\n"},
        {{"--seed", "0x2A", "--rng-sequence", "3"}, "128,213,43\n"},
        {{"--seed", "300", "--rng-sequence", "2"}, "", /* compared with seed 44 below */},
        {{"--rng-state", "82:82:ff:c7:cd:a4", "--rng-sequence", "8"},
         "245,139,83,213,78,207,175,217\n"},
        {{"--rng-state", "8282 FFC7 CDA4", "--rng-sequence", "8"},
         "245,139,83,213,78,207,175,217\n"},
        {{"--rng-sequence", "0x1"}, "2\n"},
    };
    for (const Case &c : cases) {
        auto r = run_kr(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << c.args[0];
        }
    }
    // 300 - 256 = 44: the two seeds share their low byte and must give the same draws.
    EXPECT_EQ(run_kr({"--seed", "300", "--rng-sequence", "4"}).out,
              run_kr({"--seed", "44", "--rng-sequence", "4"}).out);
    // A leading 0 makes the seed octal, so 010 is 8 and not 10.
    EXPECT_EQ(run_kr({"--seed", "010", "--rng-sequence", "4"}).out,
              run_kr({"--seed", "8", "--rng-sequence", "4"}).out);
}

// The trace has one line per draw, numbered from 1, and without the value drawn. The sequence on
// standard output is the same as without a trace.
TEST(Cli, RollTraceListsEveryDraw) {
    TempDir dir;
    auto r = run_kr({"--rng-sequence", "5", "--trace-rolls", dir.file("rolls.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "2,3,4,6,10\n");
    EXPECT_EQ(read_file(dir.file("rolls.txt")), "1 main\n2 main\n3 main\n4 main\n5 main\n");
}

// A count of 0 or below prints no numbers and does not end the program: kr goes on to the headless
// run, which must finish with status 0.
TEST(Cli, NonPositiveTestVectorAndDebugWordsLetTheRunGoOn) {
    TempDir dir;
    write_file(dir.file("k"), "Q\n");
    for (const char *n : {"0", "-3"}) {
        auto r =
            run_kr({"--rng-sequence", n, "--headless", "--script", dir.file("k"), "--selftest"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // --debug must not swallow --headless as its mode: without --headless the script would be
    // refused with status 2. The bad limit is likewise only reported, and the run still ends with
    // 0.
    auto r = run_kr(
        {"--debug", "--headless", "--debug-limit", "12x", "--script", dir.file("k"), "--selftest"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kr: --debug needs a mode; today that is only 'cli'\n"));
    EXPECT_TRUE(contains(r.err, "kr: --debug-limit wants a number (got '12x')\n"));
}

} // namespace
