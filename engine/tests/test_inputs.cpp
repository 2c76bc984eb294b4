// What a run reads, end to end on the real kr: named pipes where files are expected, a key
// script that cannot be read, seeds of any length, and --play-map without a character.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "run_files.h"
#include "world_support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::write_file;

struct Inputs : kr_test::RunFiles, ::testing::Test {
    // Starts kr and waits for it: its status, or -1 when it hung and had to be killed.
    int run_bounded(const std::vector<std::string> &args, std::string *err) {
        int pid = kr_test::start_kr(args, {}, dir.file("out"), dir.file("err"));
        int status = pid > 0 ? kr_test::wait_for(pid) : -1;
        *err = read_file(dir.file("err"));
        return status;
    }
};

// A named pipe named like PLAYER, a sector file, the tile cache or the executable is not read
// (opening it would block the run for good): the run says which path it passed over.
TEST_F(Inputs, ANamedPipeWhereAFileIsExpectedIsSaidAndPassedOver) {
    struct Case {
        const char *name;
        std::string fifo;
        std::vector<std::string> args;
        int status;
    };
    std::string tiles_dir = dir.file("tiles");
    std::filesystem::create_directories(tiles_dir);
    const Case cases[] = {
        {"PLAYER", saves + "/PLAYER", play_args({"SP"}), 1},
        {"sector file", data + "/mapx30", play_args({"SP"}), 1},
        {"tile cache",
         tiles_dir + "/tiles.krtl",
         {"--data-dir", data, "--save-dir", tiles_dir, "--dump-map", dir.file("map.ppm")},
         1},
        {"executable",
         data + "/MORVANIA.EXE",
         {"--data-dir", data, "--save-dir", tiles_dir, "--dump-map", dir.file("map.ppm")},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data + "/mapx30");
        kr_test::write_map(data, 3, 0, kr_test::SectorMap());
        character();
        std::filesystem::remove(c.fifo);
        ASSERT_TRUE(kr_test::make_fifo(c.fifo));
        std::string err;
        EXPECT_EQ(run_bounded(c.args, &err), c.status) << err;
        EXPECT_NE(err.find("kr: '" + c.fifo + "' is a named pipe, not a file; not read"),
                  std::string::npos)
            << err;
        std::filesystem::remove(c.fifo);
    }
}

// An Earth sector whose file is misspelt, missing or unreadable is not played from planet 3's
// mapg30 (nor stored over it): the start fails and says why; the planet's file stays as it was.
TEST_F(Inputs, AnEarthSectorNeverOpensAPlanetsFile) {
    const std::vector<uint8_t> planet(4096, 0x10); // a planet's map: mountains everywhere
    struct Case {
        const char *name;
        std::function<void()> spoil;
        bool unprivileged;
        const char *reason;
    } cases[] = {
        {"misspelt", [&] { std::filesystem::rename(data + "/mapx30", data + "/MapX30"); }, false,
         "no such sector file"},
        {"missing", [&] { std::filesystem::remove(data + "/mapx30"); }, false,
         "no such sector file"},
        {"unreadable",
         [&] { std::filesystem::permissions(data + "/mapx30", std::filesystem::perms::none); },
         true, "I/O error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(data + "/MapX30");
        std::filesystem::remove(data + "/mapx30");
        kr_test::write_map(data, 3, 0, kr_test::SectorMap());
        kr_test::write_bytes(data + "/mapg30", planet);
        character();
        c.spoil();
        kr_test::RunResult r;
        if (c.unprivileged) {
            kr_test::give_to_nobody(dir.path());
            for (const std::string &p : {data, saves, saves + "/PLAYER"})
                kr_test::give_to_nobody(p);
            r = kr_test::run_kr_as_nobody(play_args({"0xF3", "Q"}));
            if (r.status == -2) GTEST_SKIP() << "cannot run as another user here";
        } else {
            r = run_kr(play_args({"0xF3", "Q"}));
        }
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("overworld: sector 30: ") + c.reason), std::string::npos)
            << r.err;
        EXPECT_EQ(kr_test::read_bytes(data + "/mapg30"), planet);
    }
}

// A script that is a directory ends the start like one that does not open.
TEST_F(Inputs, AScriptThatCannotBeReadEndsTheStart) {
    std::filesystem::create_directories(dir.file("keys.d"));
    auto r = run_kr({"--headless", "--selftest", "--script", dir.file("keys.d")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kr: cannot read script '" + dir.file("keys.d") + "': Is a directory\n"),
              std::string::npos)
        << r.err;
}

// --seed keeps the low 8 bits of the number as written, however long, in every base.
TEST_F(Inputs, TheSeedIsTheLowByteOfTheNumberAsWritten) {
    struct Case {
        const char *given, *same_as;
    } cases[] = {
        {"4294967296", "0"},
        {"18446744073709551617", "1"},             // 2^64 + 1
        {"123456789012345678901234567890", "210"}, // its value mod 256
        {"0x1000000000000000000000000AB", "171"},
        {"07777777777777777777777777777777", "255"}, // octal, all bits set
        {"-1", "255"},
        {"  300x", "44"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        auto want = run_kr({"--seed", c.same_as, "--rng-sequence", "6"});
        auto got = run_kr({"--seed", c.given, "--rng-sequence", "6"});
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, want.out);
    }
}

// --play-map needs a saved character: every PLAYER that holds none ends the run with 1 and
// says where one is missing and how to make one. --dump-map still starts afresh.
TEST_F(Inputs, PlayMapWithoutACharacterSaysSoAndFails) {
    std::string player = saves + "/PLAYER";
    std::string blank(384, '\0');
    blank[256] = 0x1A;
    struct Case {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"empty", [&] { write_file(player, ""); }},
        {"short", [&] { write_file(player, std::string(100, 'A')); }},
        {"huge", [&] { write_file(player, std::string(1000, 'A')); }},
        {"blank", [&] { write_file(player, blank); }},
        {"directory", [&] { std::filesystem::create_directories(player); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(player);
        c.make();
        auto r = play({"SP"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("kr: --play-map: no saved character in '" + player + "'"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("choose C on the title screen"), std::string::npos);
        EXPECT_EQ(r.err.find("overworld:"), std::string::npos) << "no world was opened";
    }
    std::filesystem::remove_all(player);
    auto r = run_kr({"--cleanroom", "--data-dir", data, "--save-dir", saves, "--dump-map",
                     dir.file("map.ppm")});
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
