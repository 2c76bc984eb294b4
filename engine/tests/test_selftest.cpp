// The headless self-test run end to end: screen, DS dump, state dump, traces, replay report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "machine/sha256.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::split_lines;
using kr_test::TempDir;
using kr_test::write_file;

// Each test gets a fresh temporary directory for its key script, dumps, traces and reports.
struct SelfTest : ::testing::Test {
    TempDir dir;
    std::string keys(const std::string &text) {
        std::string p = dir.file("keys.txt");
        write_file(p, text);
        return p;
    }
    // The keys go through a real script file, which is rewritten by each call, so a test may run
    // the program twice with different keys. Further options follow the fixed ones.
    kr_test::RunResult run(const std::string &script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--headless", "--selftest", "--script", keys(script)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_kr(args, dir.file("."));
    }
};

// The boxed screens printed by --dump-state or --dump-each, as screen texts.
std::vector<std::string> screens_of(const std::string &out) {
    std::vector<std::string> screens;
    std::vector<std::string> lines = split_lines(out);
    // A box takes 27 lines: a border, 25 rows and another border. The bound makes sure that the
    // closing border exists before the rows are read.
    for (size_t i = 0; i + 26 < lines.size(); ++i) {
        if (lines[i] != "+" + std::string(40, '-') + "+") continue;
        std::string text;
        for (int r = 0; r < 25; ++r) {
            std::string inner = lines[i + 1 + r].substr(1, 40);
            // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole row
            // is erased. Together with the newlines set between rows but not after the last, this
            // is the exact form the report's digests are checked against.
            inner.erase(inner.find_last_not_of(' ') + 1);
            text += inner;
            if (r < 24) text += "\n";
        }
        screens.push_back(text);
        // Moves to the closing border, and the loop's own step goes past it. Without this the
        // closing border, which looks like an opening one, would be taken for the start of another
        // screen.
        i += 26;
    }
    return screens;
}

TEST_F(SelfTest, QuitAtOnceLeavesTheReferenceDsDump) {
    auto r = run("Q\n", {"--seed", "0", "--dump-ds", dir.file("ds.hex")});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match just at the start, so this checks how the message begins and
    // leaves the directory it names open.
    EXPECT_EQ(r.err.rfind("kr: art source: none found: no game executable in '", 0), 0u) << r.err;
    // The dump has two hex digits for each of 640 bytes and no line breaks. Offset 0x23E, which is
    // 574, is therefore found at digit 1148. The bytes not set below must be zero.
    std::string expect(1280, '0');
    auto put = [&](int off, const char *hex) { expect.replace(off * 2, 2, hex); };
    put(0x2E, "11");
    put(0x2F, "0c");
    put(0x31, "28");
    put(0x23E, "0f");
    put(0x23F, "01");
    put(0x240, "01");
    EXPECT_EQ(read_file(dir.file("ds.hex")), expect);
}

TEST_F(SelfTest, EachKeyDrawsTwoBytesAndQuitEnds) {
    // Three keys come before the Q and draw two bytes each, hence rolls 6 and the f3 and k3 on the
    // screen; Q draws none. The last pair, 10 and 16, is also found in the generator state of the
    // JSON line.
    auto r = run("A\nb\nCR\nQ\n", {"--dump-state"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 28u);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(lines[i].size(), 42u) << i;
    EXPECT_EQ(lines[3], "|  KR ENGINE - CP0 SKELETON              |");
    EXPECT_EQ(lines[15].substr(0, 42), "| rand_byte(5217) -> 10 16 f3 k3 .       |");
    EXPECT_EQ(lines[17], "| timed_wait(52CA) ok speaker_freq(5CD2) |");
    EXPECT_EQ(
        lines[27].rfind("{\"engine\":\"0.1-cp2\",\"mode\":\"headless\",\"platform\":{\"renderer\":"
                        "\"null\",\"input\":\"script\",\"audio\":\"null\",\"clock\":\"script\"}",
                        0),
        0u);
    EXPECT_NE(lines[27].find("\"rng\":{\"state\":[16,16,10,6,4,3],\"rolls\":6}"), std::string::npos)
        << lines[27];

    r = run("A\nB\nQ\n", {"--dump-each"});
    std::vector<std::string> screens = screens_of(r.out);
    ASSERT_EQ(screens.size(), 4u); // three changes and the final present
    // Screen 0 was drawn before any key, so the first key's result is on screen 1.
    EXPECT_NE(screens[1].find("rand_byte(5217) -> 2 3 f1 k1 A"), std::string::npos);
    EXPECT_NE(screens[2].find("rand_byte(5217) -> 4 6 f2 k2 B"), std::string::npos);
}

TEST_F(SelfTest, EmptyScriptPresentsOnceAndEnds) {
    // The script has just a comment and so no keys. Two screens remain, the first drawing and the
    // final present, and the first poll already reports the end.
    auto r = run("# nothing\n", {"--dump-each", "--trace"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(screens_of(r.out).size(), 2u);
    EXPECT_NE(r.err.find("trace: seam=key_poll asm=4F4D ready=end\n"), std::string::npos);
}

TEST_F(SelfTest, TraceFileHoldsTheSeamLines) {
    auto r = run("x\nQ\n", {"--trace=" + dir.file("trace.txt")});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> t = split_lines(read_file(dir.file("trace.txt")));
    ASSERT_GT(t.size(), 10u);
    // These five lines are checked by position, since drawing the title comes first: its 24
    // characters start at row 2, column 2, and 0x4B is its 'K'.
    EXPECT_EQ(t[0], "trace: seam=str_out_at asm=51EB col=2 row=2 len=24");
    EXPECT_EQ(t[1], "trace: seam=goto asm=51FD col=2 row=2");
    EXPECT_EQ(t[2], "trace: seam=str_out asm=4FDF len=24");
    EXPECT_EQ(t[3], "trace: seam=str_out asm=4FDF text=KR ENGINE - CP0 SKELETON");
    EXPECT_EQ(t[4], "trace: seam=char_print asm=5003 ch=0x4B at=2,2");
    std::string all = read_file(dir.file("trace.txt"));
    // The rest is searched for anywhere in the trace. The script's small 'x' must appear as 0x58,
    // a capital.
    for (const char *line : {"trace: seam=key_poll asm=4F4D ready=1 ch=0x58\n",
                             "trace: seam=rand_byte asm=5217 value=2 zero=0 rolls=1\n",
                             "trace: seam=rand_byte asm=5217 value=3 zero=0 rolls=2\n",
                             "trace: seam=timed_wait asm=52CA ms=1\n",
                             "trace: seam=speaker_freq asm=5CD2 divisor=2096 ms=5\n",
                             "trace: seam=key_poll asm=4F4D ready=1 ch=0x51\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
}

TEST_F(SelfTest, ReplayReportParsesAndDigestsEachScreen) {
    std::string report = dir.file("report.json");
    auto r = run("A\nB\nQ\n", {"--replay-report", report, "--dump-each", "--seed", "5",
                               "--rng-state", "8282ffc7cda4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = read_file(report);
    // The JSON is parsed for real where python3 can be found. Elsewhere the text checks below have
    // to do.
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        std::string cmd = "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                          "assert d[\"seed\"]==5 and len(d[\"steps\"])==3' " +
                          report;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << text;
    }
    EXPECT_NE(text.find("  \"keys\": [\"A\", \"B\", \"Q\"],\n"), std::string::npos);
    std::vector<std::string> screens = screens_of(r.out);
    // The groups take the key index, the screen digest and the roll count. The state digest must
    // have 64 hex digits but its value is not compared.
    std::regex step(
        R"re(\{"at_key": (\d+), "screen": "([0-9a-f]{64})", "state": "[0-9a-f]{64}", "rolls": (\d+)\})re");
    std::vector<std::string> at_keys, digests, rolls;
    for (std::sregex_iterator it(text.begin(), text.end(), step), end; it != end; ++it) {
        at_keys.push_back((*it)[1]);
        digests.push_back((*it)[2]);
        rolls.push_back((*it)[3]);
    }
    ASSERT_EQ(digests.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // 64 hex digits and the terminator.
        char want[65];
        sha256_hex(screens[i].data(), screens[i].size(), want);
        EXPECT_EQ(digests[i], want) << i;
    }
    EXPECT_EQ(at_keys, (std::vector<std::string>{"0", "1", "2"}));
    // The first step is taken before any key, and each of the two keys after it adds two draws: 0,
    // 2, 4.
    EXPECT_EQ(rolls, (std::vector<std::string>{"0", "2", "4"}));
    // The register came from --rng-state; the seed is still reported.
    EXPECT_NE(text.find("\"rng\":\"d5 d5 53 8b f5 82\""), std::string::npos) << text;
}

// The literal is split after \x7f because 'E' is a hex digit and would otherwise become part of
// the escape.
const char GARBAGE[] = "\x7f"
                       "ELF\x01\x02\x00\x00garbage\xff\xfe\n\x00\x00\x01";

TEST_F(SelfTest, BadScriptsNeverCrash) {
    struct Case {
        std::string script;
        int status;
        std::string err;
    } cases[] = {
        {"A\nAB\n", 1, ":2: unknown key token 'AB'\nkr: backend initialisation failed\n"},
        {std::string(GARBAGE, sizeof GARBAGE - 1), 1, "unknown key token"},
    };
    for (const Case &c : cases) {
        auto r = run(c.script);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += "z\n";
    big += "Q\n";
    auto r = run(big, {"--dump-state"});
    EXPECT_EQ(r.status, 0);
    // The counter k100000 crosses the right edge. "k100" fills the row, the next 0 falls on column
    // 40 and is dropped by the wrap, and "00" opens the following row.
    EXPECT_NE(r.out.find("f100000 k100|\n|00 Z "), std::string::npos) << r.out; // wraps at 40
}

} // namespace
