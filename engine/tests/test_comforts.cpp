// The built kr as a player meets its comforts, headless: the introduction skipped by a letter that
// then reaches the menu, a key remapped by the settings file, the pause key, and the start-up
// lines that say what is played (the title's own-files line, the art source).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::write_file;

struct Comforts : ::testing::Test {
    kr_test::TempDir dir;
    std::string world = dir.file("world"), saves = dir.file("saves"), conf = dir.file("kr.conf");
    void SetUp() override {
        std::filesystem::copy(KR_WORLD_DIR, world, std::filesystem::copy_options::recursive);
        write_file(conf, "");
    }
    kr_test::RunResult run(const std::string &keys, std::vector<std::string> extra = {}) {
        write_file(dir.file("keys"), keys);
        std::vector<std::string> args = {
            "--headless",  "--cleanroom", "--config", conf,       "--data-dir",
            world,         "--save-dir",  saves,      "--script", dir.file("keys"),
            "--dump-state"};
        args.insert(args.end(), extra.begin(), extra.end());
        return kr_test::run_kr(args);
    }
    // A character made on the form, in the world at 33, 23 of the present age.
    std::string created() const {
        return "WAIT\nWAIT\nC\n4\n0\nTAB\nTAB\nTAB\nTAB\nTAB\nM\n3\n1\nB\nTAB\nCR\n";
    }
};

// The text window's four rows (20..23), without the panel.
std::vector<std::string> window(const std::string &out) {
    std::vector<std::string> rows, w;
    for (const auto &l : kr_test::split_lines(out))
        if (l.size() == 42 && l[0] == '|') rows.push_back(l.substr(1, 29));
    for (size_t r = 20; r < 24 && r < rows.size(); ++r) {
        std::string s = rows[r];
        w.push_back(s.erase(s.find_last_not_of(' ') + 1));
    }
    return w;
}

bool has(const std::vector<std::string> &rows, const std::string &text) {
    for (const auto &r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(Comforts, ALetterSkipsTheIntroductionAndReachesTheMenu) {
    // C on the first card: in enhanced fidelity the form opens; Escape leaves it for the menu.
    auto r = run("C\nESC\n", {"--enhanced", "--dump-each"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("PLAYER GENERATION"), std::string::npos) << r.out;
    // The DOS program's way: the key only skips that card, and the menu waits on.
    r = run("C\nESC\n", {"--dump-each"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("PLAYER GENERATION"), std::string::npos);
    EXPECT_NE(r.out.find("CHOICE:"), std::string::npos);
}

TEST_F(Comforts, ARemappedKeyMoves) {
    write_file(conf, "key = w up\nkey = x pause\n");
    auto r = run(created() + "W\n", {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(window(r.out), "CMD: NORTH")) << r.out;
    EXPECT_NE(r.out.find("\"pos\":{\"x\":33,\"y\":22}"), std::string::npos) << r.out;
    r = run(created() + "X\n", {"--enhanced"});
    EXPECT_TRUE(has(window(r.out), "PAUSED")) << r.out;
}

// The pause key in enhanced fidelity: PAUSED, and no key but itself acts until it is pressed again
// (the window's test shows it stopping the idle pass too).
TEST_F(Comforts, ThePauseStopsEveryKeyButItself) {
    auto r = run(created() + "0x13\nSP\n0xF3\n", {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> w = window(r.out);
    EXPECT_TRUE(has(w, "PAUSED")) << r.out;
    EXPECT_FALSE(has(w, "PASS")) << r.out;
    EXPECT_NE(r.out.find("\"pos\":{\"x\":33,\"y\":23}"), std::string::npos);
    // Pressed again: the prompt, and play goes on.
    r = run(created() + "0x13\nSP\n0x13\n0xF3\n", {"--enhanced"});
    EXPECT_TRUE(has(window(r.out), "CMD: EAST")) << r.out;
    EXPECT_NE(r.out.find("\"pos\":{\"x\":34,\"y\":23}"), std::string::npos);
}

TEST_F(Comforts, TheTitleSaysOwnFilesOnlyForThePlayersFiles) {
    auto row22 = [](const std::string &out) {
        std::vector<std::string> rows;
        for (const auto &l : kr_test::split_lines(out))
            if (l.size() == 42 && l[0] == '|') rows.push_back(l.substr(1, 40));
        return rows.size() > 22 ? rows[22] : std::string("?");
    };
    auto r = run("WAIT\n", {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(row22(r.out).find("OWN GAME FILES"), std::string::npos) << r.out;
    r = run("WAIT\n"); // the original fidelity's title stays as it was
    EXPECT_NE(row22(r.out).find("PLAYED FROM YOUR OWN GAME FILES"), std::string::npos) << r.out;
    std::filesystem::remove(world + "/MANIFEST.txt"); // no longer kr's own world
    r = run("WAIT\n", {"--enhanced"});
    EXPECT_NE(row22(r.out).find("PLAYED FROM YOUR OWN GAME FILES"), std::string::npos) << r.out;
}

TEST_F(Comforts, TheArtSourceLineSaysWhatWasFound) {
    write_file(dir.file("keys"), "");
    std::vector<std::string> args = {"--headless", "--no-config", "--data-dir", world,
                                     "--save-dir", saves,         "--script",   dir.file("keys")};
    auto r = kr_test::run_kr(args);
    EXPECT_EQ(kr_test::split_lines(r.err).at(0),
              "kr: art source: none found: no game executable in '" + world +
                  "' and no tile cache; --cleanroom draws with the engine's own tiles");
    std::filesystem::create_directories(saves);
    write_file(saves + "/tiles.krtl", "x");
    r = kr_test::run_kr(args);
    EXPECT_EQ(kr_test::split_lines(r.err).at(0),
              "kr: art source: original tiles from the tile cache '" + saves +
                  "/tiles.krtl' (no game executable in '" + world + "')");
    args.push_back("--cleanroom");
    r = kr_test::run_kr(args);
    EXPECT_EQ(kr_test::split_lines(r.err).at(0),
              "kr: art source: cleanroom (engine's own substitute tiles)");
}

} // namespace
