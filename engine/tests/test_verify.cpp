// kr-verify end to end: bundles recorded and checked by the same build pass, and a changed input
// file, a different seed, a build with one rule changed and a tampered bundle are each named
// where they first show; kr-verify ds names DS bytes; bad bundles end with status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_program;
using kr_test::RunResult;
using kr_test::TempDir;
using kr_test::write_file;

const std::string CASES = std::string(KR_SOURCE_DIR) + "/engine/tests/regression/cases";
const std::string WORLD = KR_WORLD_DIR;

RunResult verify(const std::vector<std::string> &args) {
    return run_program(KR_VERIFY, args);
}

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// A case: kr options (with the script) and whether the save directory holds the plane fixture.
struct run_case {
    const char *name;
    // Appended after the fixed options when a case is recorded; check leaves them out, because the
    // bundle carries them.
    std::vector<std::string> options;
    bool player;
};

// The tests run several programs over the same few directory names, so the helpers put the inputs
// back before each run instead of relying on what the last run left.
struct Verify : ::testing::Test {
    TempDir dir;
    std::string saves() {
        std::string s = dir.file("saves");
        std::filesystem::create_directories(s);
        return s;
    }
    // A fresh copy of the demonstration world for a run of kr itself (a run rewrites sectors).
    std::string world_copy() {
        std::string w = dir.file("world-copy");
        // Removed first, because copying onto files that already exist would fail.
        std::filesystem::remove_all(w);
        std::filesystem::copy(WORLD, w, std::filesystem::copy_options::recursive);
        return w;
    }
    std::string plane_saves() {
        std::string s = saves();
        // Overwrites the PLAYER file that an earlier run may have changed, so a recording and its
        // check both start from the same character.
        std::filesystem::copy_file(CASES + "/plane.PLAYER", s + "/PLAYER",
                                   std::filesystem::copy_options::overwrite_existing);
        return s;
    }
    // Records BUNDLE from a case; fails the test when kr-verify does not say it recorded.
    std::string record(const run_case &c, const std::string &bundle_name = "bundle.jsonl") {
        std::string bundle = dir.file(bundle_name);
        // What follows "--" is meant for kr itself. A case without a player gets a save directory
        // that does not exist when the run starts.
        std::vector<std::string> args = {
            "record",     bundle, "--",         "--cleanroom",
            "--data-dir", WORLD,  "--save-dir", c.player ? plane_saves() : dir.file("none")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = verify(args);
        // A failure is noted but does not end the test here, since ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "kr-verify: recorded ")) << r.out;
        return bundle;
    }
    // Gives only the places of the data and the saves; the key script and the other options come
    // from the bundle. More options, such as another kr program to run, go in through more.
    RunResult check(const std::string &bundle, const run_case &c, const std::string &data = WORLD,
                    const std::vector<std::string> &more = {}) {
        std::vector<std::string> args = {"check",      bundle,
                                         "--data-dir", data,
                                         "--save-dir", c.player ? plane_saves() : dir.file("none")};
        args.insert(args.end(), more.begin(), more.end());
        return verify(args);
    }
};

std::vector<std::string> lines_of(const std::string &text) {
    return kr_test::split_lines(text);
}

// The steps of a bundle: its lines that begin {"step":.
std::vector<std::string> bundle_steps(const std::string &bundle) {
    std::vector<std::string> steps;
    for (const std::string &l : lines_of(read_file(bundle)))
        if (l.rfind("{\"step\":", 0) == 0) steps.push_back(l);
    return steps;
}

std::string member(const std::string &line, const std::string &name) {
    // The optional space and quotes let one pattern read both the compact lines of a bundle and
    // the spaced lines of a replay report, with quoted digests and bare numbers alike. From
    // {"step":12, the member step gives "12"; a line without the member gives an empty string.
    std::smatch m;
    std::regex re("\"" + name + "\": ?\"?([0-9a-f]+)\"?");
    return std::regex_search(line, m, re) ? m[1].str() : "";
}

// Uses CASES, so it has to stay below it: objects at this level are initialised in the order they
// are written.
const run_case PLANE = {"plane", {"--play-map", "--script", CASES + "/plane.keys"}, true};
const run_case SELFTEST = {"selftest", {"--selftest", "--script", CASES + "/selftest.keys"}, false};

TEST_F(Verify, ABundleRecordedAndCheckedByTheSameBuildPassesAndCarriesTheReportsDigests) {
    const run_case cases[] = {
        SELFTEST,
        {"title", {"--script", CASES + "/title.keys"}, false},
        {"create", {"--script", CASES + "/create.keys"}, false},
        {"walk", {"--enhanced", "--script", CASES + "/walk.keys"}, false},
        {"ride", {"--enhanced", "--script", CASES + "/ride.keys"}, false},
        {"town", {"--enhanced", "--keep-site-state", "--script", CASES + "/town.keys"}, false},
        PLANE,
    };
    // Each case goes round three times: recorded, checked from its bundle, and run by kr itself
    // with a replay report whose steps are compared with those of the bundle.
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bundle = record(c);
        std::vector<std::string> steps = bundle_steps(bundle);
        ASSERT_FALSE(steps.empty());
        RunResult r = check(bundle, c);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // Compared whole, so the number of steps announced has to equal the number of step lines
        // in the bundle.
        EXPECT_EQ(r.out, "kr-verify: PASS " + std::to_string(steps.size()) + " steps\n");

        // The same run with the version 2 replay report: step for step the same three digests.
        std::vector<std::string> args = {
            "--headless",      "--cleanroom",
            "--data-dir",      world_copy(),
            "--save-dir",      c.player ? plane_saves() : dir.file("none2"),
            "--replay-report", dir.file("report.json"),
            "--replay-digest", "2"};
        // The case's own options bring the key script, which makes this run take the same keys as
        // the recording.
        args.insert(args.end(), c.options.begin(), c.options.end());
        kr_test::run_kr(args);
        std::string report = read_file(dir.file("report.json"));
        EXPECT_TRUE(contains(report, "\"digest_version\": 2,"));
        std::vector<std::string> report_steps;
        for (const std::string &l : lines_of(report))
            if (contains(l, "\"at_key\": ")) report_steps.push_back(l);
        // Ends the test when the counts differ, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(report_steps.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            for (const char *m : {"screen", "state", "mirror", "at_key", "rolls"})
                EXPECT_EQ(member(steps[i], m), member(report_steps[i], m))
                    << "step " << i + 1 << " " << m;
        // A run may have created these, and the next case without a player must again start with
        // no save directory.
        std::filesystem::remove_all(dir.file("none"));
        std::filesystem::remove_all(dir.file("none2"));
    }
}

// kr-verify reads no settings file: a bundle holds every option that shaped its run, so a
// player's kr.conf on either machine changes nothing, and --fidelity is carried like --enhanced.
TEST_F(Verify, ABundlePassesUnderAnySettingsFile) {
    // The two files disagree on fidelity, so recording under one and checking under the other
    // would show any influence they had on the run.
    for (const char *conf : {"enhanced", "original"}) {
        std::string home = dir.file(std::string("config-") + conf);
        std::filesystem::create_directories(home + "/kr");
        write_file(home + "/kr/kr.conf",
                   std::string("fidelity = ") + conf + "\nega-theme = NONE\n");
    }
    // XDG_CONFIG_HOME selects the settings file for this one program; kr/kr.conf is looked up
    // below it.
    auto with_config = [&](const char *which, std::vector<std::string> args) {
        return run_program(KR_VERIFY, args, "",
                           {"XDG_CONFIG_HOME=" + dir.file(std::string("config-") + which)});
    };
    const run_case cases[] = {
        {"fidelity", {"--fidelity", "enhanced", "--script", CASES + "/walk.keys"}, false},
        // A new character enters the world at once only in the enhanced fidelity.
        {"create", {"--script", CASES + "/create.keys"}, false},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bundle = dir.file(std::string(c.name) + ".jsonl");
        // Written out here instead of calling record, which has no way to set the environment.
        std::vector<std::string> args = {"record",     bundle, "--",         "--cleanroom",
                                         "--data-dir", WORLD,  "--save-dir", dir.file("none")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = with_config("enhanced", args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // What the file would have changed is said; an option given on the line is not.
        EXPECT_EQ(contains(r.out, "kr-verify: note: the settings file sets fidelity = enhanced; "),
                  std::string(c.name) == "create")
            << r.out;
        // Noted in both cases, since neither of them gives a theme on its command line.
        EXPECT_TRUE(contains(r.out, "kr-verify: note: the settings file sets ega-theme = NONE; "))
            << r.out;
        // The bundle was recorded under the enhanced settings and is checked under the original
        // ones; a pass means neither file took part.
        r = with_config("original",
                        {"check", bundle, "--data-dir", WORLD, "--save-dir", dir.file("none")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out.rfind("kr-verify: PASS ", 0), 0u) << r.out;
        std::filesystem::remove_all(dir.file("none"));
    }
}

TEST_F(Verify, NoLimitOnStepsOrKeys) {
    std::string script;
    // One key to a line, A B C D over and over.
    for (int i = 0; i < 5000; ++i)
        script += "ABCD"[i % 4] + std::string("\n");
    write_file(dir.file("long.keys"), script);
    run_case c = {"long", {"--selftest", "--script", dir.file("long.keys")}, false};
    RunResult r = check(record(c), c);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // One step more than the 5000 keys.
    EXPECT_EQ(r.out, "kr-verify: PASS 5001 steps\n");
}

TEST_F(Verify, AChangedOrMissingInputFileIsNamedBeforeAnyStep) {
    std::string bundle = record(PLANE);
    // The loop keeps the last map line it meets; which map it is does not matter, as long as the
    // run read it.
    std::string file_line;
    for (const std::string &l : lines_of(read_file(bundle)))
        if (l.rfind("{\"file\":\"data/map", 0) == 0) file_line = l;
    ASSERT_FALSE(file_line.empty()) << "the run read a map";
    // Skips the 14 characters before the file name, so a line that begins {"file":"data/mapx00"
    // gives mapx00, up to the next quote.
    size_t at = std::string("{\"file\":\"data/").size();
    std::string name = file_line.substr(at, file_line.find('"', at) - at);
    // The change is made in a copy, because the world directory is shared with the other tests.
    std::filesystem::copy(WORLD, dir.file("world"), std::filesystem::copy_options::recursive);
    std::string map = read_file(dir.file("world/" + name));
    ASSERT_EQ(map.size(), 4096u);
    // One flipped bit leaves the size at 4096 bytes, so only the digest can show the change.
    map[100] = static_cast<char>(map[100] ^ 0x01);
    write_file(dir.file("world/" + name), map);
    RunResult r = check(bundle, PLANE, dir.file("world"));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> out = lines_of(r.out);
    // A heading and one file, with no step compared after them.
    ASSERT_EQ(out.size(), 2u) << r.out;
    EXPECT_EQ(out[0], "kr-verify: DIVERGED before the first step: the input files differ");
    EXPECT_EQ(out[1].rfind("  data/" + name + " differs: 4096 bytes, sha256 ", 0), 0u) << out[1];

    std::filesystem::remove(dir.file("world/" + name));
    r = check(bundle, PLANE, dir.file("world"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "  data/" + name + " is missing (recorded: 4096 bytes")) << r.out;
}

TEST_F(Verify, ADifferentSeedNamesTheFirstDrawThatDiffersBySite) {
    run_case walk = {"walk", {"--enhanced", "--script", CASES + "/walk.keys"}, false};
    std::string bundle = record(walk);
    // The site of the run's first draw, as its roll trace names it.
    kr_test::run_kr({"--headless", "--cleanroom", "--enhanced", "--data-dir", world_copy(),
                     "--save-dir", dir.file("rolls-saves"), "--script", CASES + "/walk.keys",
                     "--trace-rolls", dir.file("rolls.txt")});
    // at(0) throws when the trace is empty, where an unchecked index would read past the end.
    std::string first = lines_of(read_file(dir.file("rolls.txt"))).at(0);
    ASSERT_EQ(first.rfind("1 ", 0), 0u);
    // Drops the draw number and the space, leaving the site as the trace writes it.
    std::string site = first.substr(2);

    std::string text = read_file(bundle);
    // The options line as this recording writes it. The seed is added to the options only, so the
    // steps in the bundle remain those of the run without it.
    std::string from = "{\"options\":[\"--cleanroom\",\"--enhanced\"]}",
                to = "{\"options\":[\"--cleanroom\",\"--enhanced\",\"--seed\",\"200\"]}";
    // Checked first, because replace would throw if the text were not found.
    ASSERT_TRUE(contains(text, from));
    text.replace(text.find(from), from.size(), to);
    write_file(bundle, text);
    RunResult r = check(bundle, walk);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "kr-verify: DIVERGED at step 1 of ")) << r.out;
    EXPECT_TRUE(contains(r.out, "    DS:023F rng_state[0] 01 -> c9\n")) << r.out;
    std::smatch m;
    // Both sides must name the same site. The bundle's value is fixed at 0x02, while the value
    // drawn by the run and the step numbers are left open.
    std::regex draw("  first differing draw: #1: bundle " + site + " 0x02 \\(step [0-9]+\\), run " +
                    site + " 0x[0-9A-F]{2} \\(step [0-9]+\\)\n");
    EXPECT_TRUE(std::regex_search(r.out, m, draw)) << r.out;
}

TEST_F(Verify, ABuildWithOneRuleChangedNamesTheStepTheKeyAndTheField) {
    std::string bundle = record(PLANE);
    // The first move: the first step taken after key 1 (0xF2 on line 1 of plane.keys).
    std::string step;
    // step.empty() keeps the first match only, and the comma after the 1 keeps keys 10 and up from
    // matching.
    for (const std::string &l : bundle_steps(bundle))
        if (step.empty() && contains(l, "\"key\":1,")) step = member(l, "step");
    ASSERT_FALSE(step.empty());
    // --kr puts another kr program in place of the usual one; bundle, world and character stay the
    // same, so a difference comes from the changed rule.
    RunResult r = check(bundle, PLANE, WORLD, {"--kr", KR_ALTERED});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<std::string> out = lines_of(r.out);
    // The lines are indexed below, so a shorter answer has to end the test here.
    ASSERT_GE(out.size(), 4u) << r.out;
    EXPECT_EQ(out[0].rfind("kr-verify: DIVERGED at step " + step + " of ", 0), 0u) << r.out;
    EXPECT_EQ(out[1], "  key: after key #1 0xF2 (line 1 of the key script)");
    // The screen and state digests still agree at this step; the mirror alone shows the
    // difference, and the bytes listed after it say where.
    EXPECT_EQ(out[2], "  differs: mirror");
    EXPECT_TRUE(contains(r.out, "  DS bytes that differ (bundle -> run):\n    DS:0055 food[2] "))
        << r.out;
}

TEST_F(Verify, ATamperedBundleShowsBothScreenRowsAndARunThatEndsEarly) {
    std::string bundle = record(SELFTEST);
    std::string text = read_file(bundle);
    // This row must be on the recorded screen for the replacement below to have something to find.
    std::string row = "rand_byte(5217) -> 2 3 f1 k1 A";
    ASSERT_TRUE(contains(text, row));
    std::string tampered = text;
    // The new row is as long as the old one and changes only its last letter, A to Z. The report
    // must then show Z for the bundle and A for the run.
    tampered.replace(tampered.find(row), row.size(), "rand_byte(5217) -> 2 3 f1 k1 Z");
    write_file(dir.file("rows.jsonl"), tampered);
    RunResult r = check(dir.file("rows.jsonl"), SELFTEST);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "kr-verify: DIVERGED at step 2 of 7\n"
                                "  key: after key #1 A (line 1 of the key script)\n"
                                "  differs: screen\n"
                                "  screen rows that differ:\n"
                                "    row 14 bundle: \" rand_byte(5217) -> 2 3 f1 k1 Z\"\n"
                                "              run: \" rand_byte(5217) -> 2 3 f1 k1 A\"\n"))
        << r.out;

    // The last key left out of the script: the run ends a step early.
    std::string cut = text;
    std::string last = "{\"script\":\"ESC\\u000A\"}\n";
    ASSERT_TRUE(contains(cut, last));
    // Only the key goes; all seven recorded steps stay. The run makes six, and step 7 is the first
    // with nothing to compare.
    cut.erase(cut.find(last), last.size());
    write_file(dir.file("short.jsonl"), cut);
    r = check(dir.file("short.jsonl"), SELFTEST);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        contains(r.out, "kr-verify: DIVERGED at step 7 of 7: this run ended after 6 steps\n"))
        << r.out;
}

// n options joined by commas without the square brackets, so options(2) gives
// "--enhanced","--enhanced".
std::string options(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + "\"--enhanced\"";
    return text;
}

// Each line is well formed, with the 64 hex digits of a SHA-256 digest, so that the number of
// lines is what gets refused.
std::string file_lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "{\"file\":\"data/f" + std::to_string(i) + "\",\"size\":1,\"sha256\":\"" +
                std::string(64, 'a') + "\"}\n";
    return text;
}

TEST_F(Verify, BadBundlesAndRefusedOptionsEndWithStatusTwo) {
    std::string good = read_file(record(SELFTEST));
    // The first line with its newline. Cases built on it have a valid beginning and fail on what
    // follows.
    std::string head = good.substr(0, good.find('\n') + 1);
    struct bad_case {
        const char *what;
        std::string text;
        const char *says;
    } cases[] = {
        {"not JSON", "hello\n", "line 1: not a JSON object"},
        {"another kind", "{\"bundle\":\"other\",\"version\":1}\n", "not a kr-verify bundle"},
        {"an output option", head + "{\"options\":[\"--dump-ds\",\"/tmp/x\"]}\n",
         "'--dump-ds' is not carried in a bundle"},
        {"no steps", head + "{\"options\":[]}\n", "the bundle ends before its steps"},
        {"no exit line", good.substr(0, good.rfind("{\"exit\":")), "ends without its exit line"},
        {"too many options", head + "{\"options\":[" + options(257) + "]}\n",
         "line 2: the options line carries more than 256 options"},
        {"too many file lines", head + "{\"options\":[]}\n" + file_lines(4097),
         "line 4099: the bundle carries more than 4096 file lines"},
        {"too long an option", head + "{\"options\":[\"" + std::string(4097, 'x') + "\"]}\n",
         "line 2: an option carries more than 4096 bytes"},
        {"too large a checkpoint",
         head + "{\"options\":[]}\n{\"load_ds\":\"" + std::string((1 << 20) + 1, ' ') + "\"}\n",
         "line 3: the load_ds checkpoint carries more than 1048576 bytes"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("bad.jsonl"), c.text);
        RunResult r = check(dir.file("bad.jsonl"), SELFTEST);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
    }
    // An option that cannot be carried is refused when recording as well as when checking.
    RunResult r = verify({"record", dir.file("x.jsonl"), "--", "--selftest", "--script",
                          CASES + "/selftest.keys", "--dump-ds", dir.file("ds.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "kr-verify: '--dump-ds' is not carried in a bundle")) << r.err;
    r = verify({"record", dir.file("x.jsonl"), "--", "--selftest"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "give --script FILE")) << r.err;
    // Both refusals come without a bundle file being left behind.
    EXPECT_FALSE(kr_test::file_exists(dir.file("x.jsonl")));
}

// The files a recording reads are bounded and never block it: a named pipe no program writes
// to, as the key script or the checkpoint, and /dev/zero as the script each end the record with
// status 2 and the reason; no bundle is left.
TEST_F(Verify, RecordReadsItsScriptAndCheckpointWithoutBlocking) {
    std::string fifo = dir.file("fifo");
    // Opening a pipe to read waits until some program opens it to write, and here none does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string keys = CASES + "/selftest.keys";
    // The two inputs treat a pipe differently: a script may come through one and is given 10 s,
    // while a checkpoint pipe is refused for what it is. /dev/zero has no end, so the size limit
    // is what stops that read.
    struct input_case {
        const char *what;
        std::vector<std::string> kr;
        std::string says;
    } cases[] = {
        {"script pipe",
         {"--script", fifo},
         "cannot read the key script '" + fifo + "': a pipe through which nothing came for 10 s"},
        {"script device",
         {"--script", "/dev/zero"},
         "cannot read the key script '/dev/zero': larger than 16 MiB"},
        {"checkpoint pipe",
         {"--script", keys, "--load-ds", fifo},
         "cannot read the checkpoint '" + fifo + "': not a file or a device"},
        {"checkpoint device",
         {"--script", keys, "--load-ds", "/dev/zero"},
         "cannot read the checkpoint '/dev/zero': larger than 1 MiB"},
    };
    for (const input_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"record", dir.file("x.jsonl"), "--", "--selftest"};
        args.insert(args.end(), c.kr.begin(), c.kr.end());
        // Started without waiting, its output going to files, so that wait_for can give up on a
        // program that hangs instead of hanging with it.
        int pid = kr_test::start_program(KR_VERIFY, args, dir.file("out"), dir.file("err"));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kr_test::wait_for(pid), 2) << "-1: still blocked at the hang guard";
        std::string err = read_file(dir.file("err"));
        EXPECT_TRUE(contains(err, "kr-verify: " + c.says)) << err;
        // Checked after each case, as they all name the same bundle.
        EXPECT_FALSE(kr_test::file_exists(dir.file("x.jsonl")));
    }
}

TEST_F(Verify, DsNamesEveryDifferingByteGroupedByField) {
    // Two hex digits to a byte: 1280 zeros stand for 640 zero bytes.
    std::string a(1280, '0'), b = a;
    // Writes one byte as its two digits, at twice its offset: byte 0x51, which is 81, takes
    // characters 162 and 163.
    auto set = [](std::string *dump, int offset, const char *hex) {
        dump->replace(offset * 2, 2, hex);
    };
    set(&a, 0x51, "04");
    set(&b, 0x51, "03"); // hp, high byte
    set(&b, 0x5A, "0c"); // player_xy, both bytes
    set(&b, 0x5B, "17");
    set(&b, 0x13, "22");  // transport, one byte
    set(&b, 0x270, "01"); // a byte the map does not name
    write_file(dir.file("a.hex"), a);
    write_file(dir.file("b.hex"), b);
    RunResult r = verify({"ds", dir.file("a.hex"), dir.file("b.hex")});
    EXPECT_EQ(r.status, 1);
    // The answer runs in order of offset, not in the order the bytes were set above, and the two
    // bytes of player_xy share one heading. A byte with no name in the map is still reported.
    EXPECT_EQ(r.out,
              "kr-verify: 5 of 640 bytes differ (" + dir.file("a.hex") + " -> " +
                  dir.file("b.hex") +
                  ")\n"
                  "transport\n  DS:0013 transport 00 -> 22\n"
                  "hp\n  DS:0051 hp[0] 04 -> 03\n"
                  "player_xy\n  DS:005A player_xy[0] 00 -> 0c\n  DS:005B player_xy[1] 00 -> 17\n"
                  "(unnamed)\n  DS:0270 (unnamed) 00 -> 01\n");
    // A file compared with itself ends with status 0; a difference gave 1 above, and a dump that
    // cannot be read gives 2 below.
    r = verify({"ds", dir.file("a.hex"), dir.file("a.hex")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kr-verify: the same 640 bytes (DS:0000 to DS:027F)\n");
    write_file(dir.file("c.hex"), "zz");
    r = verify({"ds", dir.file("a.hex"), dir.file("c.hex")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "is empty or not whitespace-separated hex")) << r.err;
}

} // namespace
