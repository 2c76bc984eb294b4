// The player's copy of the demonstration world: made, refreshed from a newer source file by
// file, with what the game wrote kept; and the installed kr that plays it with no game folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/world_copy.h"
#include "machine/sha256.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using kr_test::read_file;
using kr_test::run_program;
using kr_test::TempDir;
using kr_test::write_file;

bool contains(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

TEST(WorldCopy, RefreshKeepsWhatTheGameWrote) {
    TempDir tmp;
    std::string src = tmp.file("src"), copy = tmp.file("home/kr/world");
    fs::create_directory(src);
    write_file(src + "/mapx30", "map v1");
    write_file(src + "/monx30", "mon v1");
    write_file(src + "/tlkx30", "tlk v1");
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0644), 0); // never opened, never copied
    kr_copy_report r;
    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0) << r.error;
    EXPECT_EQ(r.copied, 3);
    EXPECT_EQ(read_file(copy + "/mapx30"), "map v1");
    EXPECT_FALSE(fs::exists(copy + "/pipe"));

    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0);
    EXPECT_EQ(r.copied + r.updated + r.kept, 0);
    EXPECT_EQ(r.same, 3);

    write_file(copy + "/monx30", "mon as the game left it"); // the game wrote it back
    write_file(copy + "/mapx30", "map as the game left it");
    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0);
    EXPECT_EQ(r.same, 3) << "an unchanged source leaves the copy alone";

    write_file(src + "/monx30", "mon v2"); // a rebuild changed two files and added one
    write_file(src + "/tlkx30", "tlk v2");
    write_file(src + "/mapx31", "new");
    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0);
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.kept, 1);
    EXPECT_STREQ(r.kept_names, "monx30");
    EXPECT_EQ(read_file(copy + "/monx30"), "mon as the game left it");
    EXPECT_EQ(read_file(copy + "/tlkx30"), "tlk v2");
    EXPECT_EQ(read_file(copy + "/mapx30"), "map as the game left it");
    EXPECT_EQ(read_file(copy + "/mapx31"), "new");

    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0);
    EXPECT_EQ(r.kept, 0) << "a kept file is said once, not on every start";

    // A copy from before the record existed: a file that differs from the source stays.
    fs::remove(copy + "/" + KR_COPY_RECORD);
    write_file(copy + "/tlkx30", "tlk the player edited");
    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0);
    EXPECT_EQ(read_file(copy + "/tlkx30"), "tlk the player edited");
    EXPECT_EQ(r.kept, 3);
}

TEST(WorldCopy, RecordParserTakesOnlyWellFormedLines) {
    std::string hex(64, 'a');
    std::string text = "# comment\n" + hex + " mapx30\n" + hex + " ../etc\n" + hex + " .hidden\n" +
                       std::string(63, 'b') + " short\n" + hex + "  two-spaces\n" + hex +
                       " mapx30\n" + hex.substr(0, 63) + "g monx30\n" + hex + " tlkx30";
    static kr_copy_record rec;
    kr_copy_record_parse(reinterpret_cast<const uint8_t *>(text.data()), text.size(), &rec);
    ASSERT_EQ(rec.count, 2);
    EXPECT_STREQ(rec.entries[0].name, "mapx30");
    EXPECT_STREQ(rec.entries[1].name, "tlkx30");
    EXPECT_EQ(rec.entries[0].sha256[0], 0xAA);
}

// An installed layout (PREFIX/bin/kr, PREFIX/share/kr/world) in a scratch folder, run by a user
// whose home is empty.
struct Installed {
    TempDir tmp;
    std::string kr = tmp.file("usr/bin/kr");
    std::string world = tmp.file("usr/share/kr/world");
    std::string home = tmp.file("home");
    std::string here = tmp.file("here");
    std::string data = home + "/.local/share/kr";
    Installed() {
        fs::create_directories(tmp.file("usr/bin"));
        fs::copy_file(KR_BINARY, kr);
        fs::create_directories(tmp.file("usr/share/kr"));
        fs::copy(KR_WORLD_DIR, world);
        fs::create_directories(home);
        fs::create_directories(here);
    }
    kr_test::RunResult run(const std::vector<std::string> &args, const std::string &cwd = "") {
        return run_program(kr, args, cwd.empty() ? here : cwd, {"HOME=" + home, "XDG_DATA_HOME"});
    }
};

TEST(WorldCopy, InstalledKrPlaysItsWorldFromTheUsersDataFolder) {
    Installed in;
    std::string walk = std::string(KR_SOURCE_DIR) + "/scripts/demo-walk.txt";
    auto r = in.run({"--headless", "--enhanced", "--script", walk, "--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kr: copied the demonstration world from " +
                                    in.tmp.file("usr/share/kr/world") + " (123 files)\n"))
        << r.err;
    EXPECT_TRUE(
        contains(r.err, "kr: no game files here and no --data-dir: playing the demonstration "
                        "world in " +
                            in.data + "/world with the engine's own tiles (saves in " + in.data +
                            "/saves)\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "kr: art source: cleanroom"));
    EXPECT_EQ(read_file(in.data + "/saves/PLAYER").substr(0, 1), "B");
    EXPECT_TRUE(contains(r.out, "\"sector\":\"30\""));

    // A newer installed world: what the game wrote stays, the rest follows the source.
    write_file(in.data + "/world/monx31", std::string(256, 'g'));
    write_file(in.world + "/monx31", std::string(256, 'n'));
    write_file(in.world + "/mapx32", std::string(4096, 'n'));
    std::string quit = in.tmp.file("q.txt");
    write_file(quit, "Q\n");
    r = in.run({"--headless", "--script", quit, "--play-map"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kr: refreshed the world copy from " + in.world +
                                    ": 1 updated, 0 new; kept 1 the game has written (monx31)\n"))
        << r.err;
    EXPECT_EQ(read_file(in.data + "/world/monx31"), std::string(256, 'g'));
    EXPECT_EQ(read_file(in.data + "/world/mapx32"), std::string(4096, 'n'));

    // Nothing changed: no word about the copy. --save-dir is kept; --check-data looks at the copy.
    r = in.run({"--check-data", "--save-dir", in.tmp.file("mine")});
    EXPECT_FALSE(contains(r.err, "refreshed")) << r.err;
    EXPECT_TRUE(contains(r.err, "checking the demonstration world in " + in.data + "/world"))
        << r.err;
    EXPECT_TRUE(contains(r.out, "ok    game folder    present: " + in.data + "/world\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "save folder    missing: " + in.tmp.file("mine"))) << r.out;

    // Game files in the current folder, or --data-dir, or a self-test: the installed world is
    // not used.
    write_file(in.here + "/MAPX30", std::string(4096, '\0'));
    r = in.run({"--cleanroom", "--dump-map", in.tmp.file("m.ppm")});
    EXPECT_FALSE(contains(r.err, "demonstration world")) << r.err;
    r = in.run({"--headless", "--script", quit, "--selftest"}, in.home);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(contains(r.err, "demonstration world")) << r.err;
}

// The copy in a folder another user (nobody) owns, with links of that user planted in it: the
// record itself, a talk file with a forged record line that makes it look untouched, and a
// dangling sector file. The refresh run by root writes through none of them: it stops naming
// the link, and the files the links lead to stay as they were or are never made.
TEST(WorldCopy, LinksAnotherUserPlantedInTheCopyAreNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    struct Case {
        const char *name, *link;
        bool forge;    // a record line giving the target's digest, so the file looks untouched
        bool dangling; // the link leads to a file not there yet
    } cases[] = {
        {"record", ".kr-copied", false, false},
        {"talk file with a forged record line", "tlkx31", true, false},
        {"dangling sector file", "mapx40", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Installed in;
        std::string quit = in.tmp.file("q.txt");
        write_file(quit, "Q\n");
        in.run({"--headless", "--script", quit, "--play-map"}); // makes the copy
        std::string copy = in.data + "/world", link = copy + "/" + c.link;
        std::string target = in.tmp.file("roots");
        const std::string precious = "root's own file\n";
        if (!c.dangling) write_file(target, precious);
        fs::remove(link);
        fs::create_symlink(target, link);
        if (c.forge) {
            std::string record = read_file(copy + "/.kr-copied");
            kr_sha256 h;
            uint8_t sum[32];
            char hex[65];
            kr_sha256_init(&h);
            kr_sha256_update(&h, reinterpret_cast<const uint8_t *>(precious.data()),
                             precious.size());
            kr_sha256_final(&h, sum);
            kr_hex_digest(sum, hex);
            std::string line = std::string(hex) + " tlkx31\n";
            size_t at = record.find(" tlkx31\n");
            ASSERT_NE(at, std::string::npos);
            record.replace(at - 64, 64 + 8, line);
            write_file(copy + "/.kr-copied", record);
        }
        for (const auto &e : fs::directory_iterator(copy))
            lchown(e.path().c_str(), 65534, 65534);
        chown(copy.c_str(), 65534, 65534);
        write_file(in.world + "/tlkx31", std::string(256, 'n')); // a newer source
        write_file(in.world + "/monx45", std::string(256, 'n'));

        auto r = in.run({"--headless", "--script", quit, "--play-map"});
        EXPECT_NE(r.status, 0) << r.err;
        EXPECT_TRUE(contains(r.err, "kr: '" + link + "' is a link of another user (uid 65534)"))
            << r.err;
        EXPECT_TRUE(fs::is_symlink(link));
        if (c.dangling)
            EXPECT_FALSE(fs::exists(target));
        else
            EXPECT_EQ(read_file(target), precious);
    }
}

// A file of the copy that cannot be read (here a folder stands in its place) is not taken for
// one the game has written: the refresh stops saying which file and why.
TEST(WorldCopy, ACopyFileThatCannotBeReadIsSaid) {
    TempDir tmp;
    std::string src = tmp.file("src"), copy = tmp.file("copy");
    fs::create_directory(src);
    write_file(src + "/mapx30", "map v1");
    kr_copy_report r;
    ASSERT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), 0) << r.error;
    fs::remove(copy + "/mapx30");
    fs::create_directory(copy + "/mapx30");
    write_file(src + "/mapx30", "map v2");
    EXPECT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), -1);
    EXPECT_EQ(r.kept, 0);
    EXPECT_STREQ(r.error, ("cannot read " + copy + "/mapx30 (Is a directory)").c_str());
    write_file(src + "/big", std::string((1 << 20) + 1, 'b'));
    fs::remove(copy + "/mapx30");
    EXPECT_EQ(kr_world_copy_sync(src.c_str(), copy.c_str(), &r), -1);
    EXPECT_STREQ(r.error,
                 ("cannot read " + src + "/big (larger than any world file, 1 MiB)").c_str());
}

// A new character over a copy the game has written to: in enhanced fidelity the player is
// asked, K keeps the world as it was left, F sets it aside and starts a fresh copy.
TEST(WorldCopy, ANewCharacterMayStartTheWorldAfresh) {
    Installed in;
    std::string form;
    for (const std::string &line :
         kr_test::split_lines(read_file(std::string(KR_SOURCE_DIR) + "/scripts/demo-walk.txt"))) {
        if (line.empty() || line[0] == '#') continue;
        form += line + "\n";
        if (line == "CR") break;
    }
    std::string keys = in.tmp.file("keys");
    auto create = [&](const std::string &answer, std::vector<std::string> extra) {
        write_file(keys, form + answer + "Q\n");
        std::vector<std::string> args = {"--headless", "--script", keys, "--dump-each",
                                         "--dump-state"};
        args.insert(args.end(), extra.begin(), extra.end());
        return in.run(args);
    };
    auto r = create("", {"--enhanced"}); // a fresh copy: nothing to ask
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.out, "WORLD IS KEPT IN")) << r.out;
    write_file(in.data + "/world/monx30", std::string(256, 'g')); // as a game leaves it

    r = create("", {}); // original fidelity: the DOS program's way, no question
    EXPECT_FALSE(contains(r.out, "WORLD IS KEPT IN"));

    r = create("K\n", {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "| [engine] THIS GAME'S WORLD IS KEPT IN")) << r.out;
    EXPECT_TRUE(contains(r.out, "| " + in.data.substr(0, 38))) << r.out;
    EXPECT_TRUE(contains(r.out, "| K - KEEP THE WORLD AS IT WAS LEFT")) << r.out;
    EXPECT_EQ(read_file(in.data + "/world/monx30"), std::string(256, 'g'));
    EXPECT_FALSE(fs::exists(in.data + "/world.old-1"));

    r = create("F\nSP\n", {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "kr: a fresh copy of " + in.world + " is in " + in.data +
                                    "/world; the old one is set aside in " + in.data +
                                    "/world.old-1\n"))
        << r.err;
    EXPECT_TRUE(contains(r.out, "| [engine] A FRESH WORLD; THE OLD ONE IS")) << r.out;
    EXPECT_EQ(read_file(in.data + "/world.old-1/monx30"), std::string(256, 'g'));
    EXPECT_EQ(read_file(in.data + "/world/mapx31"), read_file(in.world + "/mapx31"));
    EXPECT_TRUE(contains(r.out, "\"sector\":\"30\"")) << "and the new character plays";
}

} // namespace
