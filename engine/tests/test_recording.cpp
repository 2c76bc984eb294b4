// Recorded sessions without a display: what kr refuses, the settings file's recording that stays
// out of headless runs, a recording played headless and recorded again, and the sessions played
// in the window that the suite keeps (engine/tests/recordings), checked by kr-verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::RunResult;
using kr_test::TempDir;
using kr_test::write_file;
namespace fs = std::filesystem;

// The folder of the kept sessions: two tests replay its town.keys, and the last one takes each
// .jsonl bundle found there.
const std::string KEPT = std::string(KR_SOURCE_DIR) + "/engine/tests/recordings";

// Runs kr-verify as a separate program, so a test sees its exit status and both output streams.
// The tests below expect 0 when a bundle passes and 1 when it differs.
RunResult verify(const std::vector<std::string> &args) {
    return kr_test::run_program(KR_VERIFY, args);
}

// Each case pairs a command line with a piece of the message it must put on standard error.
// Because the message is searched for within the output, other text around it does not matter, but
// the exit status must be exactly 2.
TEST(Recording, RefusedRunsSayWhyAndEndWithTwo) {
    TempDir dir;
    std::string written = dir.file("written.keys"), recorded = dir.file("recorded.keys");
    // This script and the next hold the same key and differ in the head line. Without a head a
    // script still runs with --script, but --demo refuses it as no recorded session.
    write_file(written, "Q\n");
    write_file(recorded, "# kr-recording 1 --seed 0 --selftest\nQ\n");
    // A head line carries options, so these two try its limits: an option outside the accepted
    // set, and --seed without its value. Both are refused with the same wording, which names the
    // offending option.
    write_file(dir.file("bad.keys"), "# kr-recording 1 --seed 0 --dump-ds /etc/passwd\nQ\n");
    write_file(dir.file("half.keys"), "# kr-recording 1 --seed\nQ\n");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--headless", "--selftest", "--script", written, "--record-keys", dir.file("k")},
         "kr: --record-keys records a played session"},
        {{"--headless", "--script", recorded, "--record-bundle", dir.file("b"), "--step-log",
          dir.file("s")},
         "kr: --record-bundle writes its own step log"},
        {{"--headless", "--script", recorded, "--record-keys", dir.file("k"), "--load-ds",
          dir.file("k")},
         "kr: --record-keys cannot record a run resumed with --load-ds"},
        {{"--headless", "--script", dir.file("bad.keys")},
         "the recording's first line holds '--dump-ds', which a recording does not carry"},
        {{"--headless", "--script", dir.file("half.keys")},
         "the recording's first line holds '--seed', which a recording does not carry"},
        {{"--headless", "--demo", recorded}, "kr: --demo plays in the window"},
        {{"--headless", "--script", recorded, "--record-keys", recorded},
         "names the same file as --script"},
        {{"--headless", "--script", recorded, "--record-keys", dir.file("k"), "--record-bundle",
          dir.file("k")},
         "names the same file as --record-bundle"},
        {{"--demo", written}, "not a recorded session"},
        {{"--demo", recorded, "--demo-speed", "0"}, "kr: --demo-speed takes 1 to 64 (got '0')"},
    };
    for (const Case &c : cases) {
        RunResult r = run_kr(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // Several refused runs name k or b as an output. That neither exists at the end shows that the
    // refusal comes before an output file is created.
    EXPECT_FALSE(fs::exists(dir.file("k")));
    EXPECT_EQ(read_file(recorded), "# kr-recording 1 --seed 0 --selftest\nQ\n"); // not overwritten
    EXPECT_FALSE(fs::exists(dir.file("b")));
}

// The settings file's record-keys records what is played; a headless run of a written script
// neither fails for it nor writes it.
TEST(Recording, TheSettingsFilesRecordingStaysOutOfHeadlessRuns) {
    TempDir dir;
    fs::create_directories(dir.file("config/kr"));
    // The settings file is looked for as kr/kr.conf under XDG_CONFIG_HOME, so the run below is
    // pointed at this folder and leaves out --no-config, with which the other tests keep settings
    // out.
    write_file(dir.file("config/kr/kr.conf"), "record-keys = " + dir.file("last.keys") + "\n");
    write_file(dir.file("q.keys"), "Q\n");
    RunResult r = run_kr({"--headless", "--selftest", "--script", dir.file("q.keys")}, "",
                         {"XDG_CONFIG_HOME=" + dir.file("config")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("last.keys")));
}

// A recording played headless and recorded again gives the same keys, and its bundle checks.
TEST(Recording, ARecordingReplayedIsRecordedAgainAsItWas) {
    TempDir dir;
    const std::string keys = KEPT + "/town.keys";
    // Makes a world copy and an empty save folder under the given name and returns them as four
    // arguments, two options each followed by its path. Each name can be used once per test, since
    // create and copy are meant to start from nothing. A run plays on its folders, so the check
    // later asks for a second pair.
    auto fresh = [&](const std::string &name) {
        fs::copy(KR_WORLD_DIR, dir.file(name + "-world"), fs::copy_options::recursive);
        fs::create_directories(dir.file(name + "-saves"));
        return std::vector<std::string>{"--data-dir", dir.file(name + "-world"), "--save-dir",
                                        dir.file(name + "-saves")};
    };
    std::vector<std::string> args = {
        "--headless",    "--no-config",          "--script",        keys,
        "--record-keys", dir.file("again.keys"), "--record-bundle", dir.file("again.jsonl")};
    std::vector<std::string> folders = fresh("again");
    args.insert(args.end(), folders.begin(), folders.end());
    RunResult r = run_kr(args);
    EXPECT_EQ(r.status, 1) << r.err;            // the session ended with the window's close
    auto body = [](const std::string &script) { // the first line and the keys, without comments
        std::string kept;
        // kept is empty only at the first line, so the head stays although it starts with '#', and
        // later '#' lines such as the "# from" ones are dropped. A blank line is kept: line[0] of
        // an empty string is the null character, not '#'.
        for (const std::string &line : kr_test::split_lines(script))
            if (kept.empty() || line[0] != '#') kept += line + "\n";
        return kept;
    };
    // WAIT lines are part of the body, so the idle polls between keys must come out the same as
    // well, not just the keys.
    EXPECT_EQ(body(read_file(dir.file("again.keys"))), body(read_file(keys)));
    folders = fresh("check");
    RunResult c =
        verify({"check", dir.file("again.jsonl"), folders[0], folders[1], folders[2], folders[3]});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    // Once the run has ended, no temporary may be left in the folder, the step log named after the
    // bundle included.
    EXPECT_EQ(kr_test::temporaries_in(dir.path()), 0);
    EXPECT_FALSE(fs::exists(dir.file("again.jsonl.steps.krtmp")));
}

// The sessions played in the window and kept: each bundle checks on the demonstration world with
// an empty save folder, as it was recorded.
// A recording names the files its session started from; a replay on other files says which.
TEST(Recording, AReplayOnOtherFilesSaysWhichDiffer) {
    TempDir dir;
    fs::copy(KR_WORLD_DIR, dir.file("world"), fs::copy_options::recursive);
    fs::create_directories(dir.file("saves"));
    const std::string keys = read_file(KEPT + "/town.keys");
    // The replay learns what the session started from through these "# from" lines. Without them
    // there would be nothing to compare and the messages below could not appear.
    ASSERT_NE(keys.find("\n# from "), std::string::npos);
    std::string bytes = read_file(dir.file("world/mapx30"));
    // Flipping one bit changes the byte whatever its value was, and the file keeps its 4096 bytes,
    // so only a comparison of contents can tell it apart.
    bytes[7] = static_cast<char>(bytes[7] ^ 1);
    write_file(dir.file("world/mapx30"), bytes);
    // A missing file counts as a difference too: with the changed mapx30 that makes the 2 of the
    // last message.
    fs::remove(dir.file("world/mapx31"));
    RunResult r = run_kr({"--headless", "--no-config", "--script", KEPT + "/town.keys",
                          "--data-dir", dir.file("world"), "--save-dir", dir.file("saves")});
    EXPECT_NE(r.err.find("the session started from data/mapx30 of 4096 bytes"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the session started from data/mapx31 (4096 bytes, sha256 "),
              std::string::npos);
    EXPECT_NE(r.err.find("2 input files differ from the session's"), std::string::npos) << r.err;
}

// A session that resumed a saved game names its PLAYER by digest: the check wants the save folder
// as the session found it, and says so when it is given the one the session left.
TEST(Recording, AResumedSessionWantsTheSavesItStartedFrom) {
    TempDir dir;
    fs::copy(KR_WORLD_DIR, dir.file("world"), fs::copy_options::recursive);
    fs::create_directories(dir.file("saves"));
    std::string make;
    // Takes the town script up to its first E and leaves the E out. With the Q added below, the
    // run creates a character and saves it, which gives the later session something to resume.
    for (const std::string &line : kr_test::split_lines(
             read_file(std::string(KR_SOURCE_DIR) + "/engine/tests/regression/cases/town.keys")))
        if (line != "E")
            make += line + "\n";
        else
            break;
    write_file(dir.file("make.keys"), make + "Q\n");
    ASSERT_EQ(run_kr({"--headless", "--enhanced", "--cleanroom", "--no-config", "--data-dir",
                      dir.file("world"), "--save-dir", dir.file("saves"), "--script",
                      dir.file("make.keys")})
                  .status,
              0);
    // Both copies are taken after the first run has saved and before the resumed one plays, so
    // they hold exactly what the recorded session starts from. Copied any later, they would hold
    // what it left behind.
    fs::copy(dir.file("saves"), dir.file("saves-then"), fs::copy_options::recursive);
    fs::copy(dir.file("world"), dir.file("world-then"), fs::copy_options::recursive);
    // The head line supplies --enhanced and --cleanroom, so the run below does not pass them
    // itself, unlike the run that made the character.
    write_file(dir.file("resume.keys"),
               "# kr-recording 1 --seed 0 --enhanced --cleanroom --play-map\nSP\n0xF1\nSP\nQ\n");
    RunResult r = run_kr({"--headless", "--no-config", "--data-dir", dir.file("world"),
                          "--save-dir", dir.file("saves"), "--script", dir.file("resume.keys"),
                          "--record-bundle", dir.file("resume.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string bundle = read_file(dir.file("resume.jsonl"));
    EXPECT_NE(bundle.find("{\"file\":\"save/PLAYER\",\"size\":384,"), std::string::npos);
    // The world is the one from before the session, so the save folder alone is at fault here.
    // PLAYER is still 384 bytes after the resumed session, and it is the digest that gives the
    // difference away.
    RunResult c = verify({"check", dir.file("resume.jsonl"), "--data-dir", dir.file("world-then"),
                          "--save-dir", dir.file("saves")});
    EXPECT_EQ(c.status, 1) << c.out << c.err;
    EXPECT_NE(c.out.find("  save/PLAYER differs: 384 bytes"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("give --save-dir the save folder as it was when the session started"),
              std::string::npos)
        << c.out;
    // The same bundle and the same world pass once the save folder is the earlier copy, which
    // shows that the failure above came from the saves.
    c = verify({"check", dir.file("resume.jsonl"), "--data-dir", dir.file("world-then"),
                "--save-dir", dir.file("saves-then")});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
}

// Each bundle gets a temporary folder of its own, so what one session writes cannot reach the
// next.
TEST(Recording, KeptSessionsCheck) {
    int checked = 0;
    for (const auto &e : fs::directory_iterator(KEPT)) {
        // The key scripts lie in the same folder as the bundles and are passed over here.
        if (e.path().extension() != ".jsonl") continue;
        TempDir dir;
        fs::copy(KR_WORLD_DIR, dir.file("world"), fs::copy_options::recursive);
        fs::create_directories(dir.file("saves"));
        RunResult c = verify({"check", e.path().string(), "--data-dir", dir.file("world"),
                              "--save-dir", dir.file("saves")});
        EXPECT_EQ(c.status, 0) << e.path() << ": " << c.out << c.err;
        EXPECT_EQ(c.out.compare(0, 16, "kr-verify: PASS "), 0) << c.out;
        ++checked;
    }
    // Without this the test would pass on a folder that holds no bundle, having checked nothing.
    EXPECT_GE(checked, 1);
}

} // namespace
