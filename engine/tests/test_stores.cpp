// What a save does to the files it is pointed at, end to end on the real kr: links followed and
// kept, modes kept, read-only files refused for every user, an in-place save where the directory
// takes no temporary, temporaries never followed and cleared, sector buffers never dropped, the
// exit status after failed saves, and a new character made from the blank record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fake_exe.h"
#include "machine/ds_map.h"
#include "run_files.h"
#include "world_support.h"

namespace {

using kr_test::is_link;
using kr_test::lmode;
using kr_test::read_file;
using kr_test::run_kr;
using kr_test::write_file;
using Keys = std::vector<std::string>;

constexpr const char *NORTH = "0xF0", *SOUTH = "0xF1", *WEST = "0xF2", *EAST = "0xF3";
// East onto the horse, board it, ride one cell on, get off (the horse stays on the map, which is
// now to be saved), and save.
const Keys RIDE_AND_SAVE = {EAST, "B", EAST, "X", "Q"};

int at(int ds_offset) {
    return ds_offset - KR_DS_PLAYER_RECORD;
}

struct Stores : kr_test::RunFiles, ::testing::Test {
    std::string player = saves + "/PLAYER", map = data + "/mapx30";
    void SetUp() override { character(); }
    // The directories open to the user nobody, and the two files nobody's.
    void give_to_nobody(unsigned dir_mode) {
        chmod(dir.path().c_str(), 0755);
        for (const std::string &p : {saves, data, player, map})
            kr_test::give_to_nobody(p);
        chmod(saves.c_str(), dir_mode);
        chmod(data.c_str(), dir_mode);
    }
};

// PLAYER, the sector file and the tile cache, each a link into another directory: the save
// replaces the files where the links point, the links stay links, and the modes stay.
TEST_F(Stores, LinksAreFollowedAndModesKept) {
    std::string real = dir.file("real");
    std::filesystem::create_directories(real);
    std::filesystem::rename(player, real + "/PLAYER.sav");
    std::filesystem::rename(map, real + "/map.dat");
    write_file(real + "/tiles.dat", "not a cache yet");
    chmod((real + "/PLAYER.sav").c_str(), 0640);
    chmod((real + "/map.dat").c_str(), 0604);
    chmod((real + "/tiles.dat").c_str(), 0600);
    std::filesystem::create_symlink("../real/PLAYER.sav", player);
    std::filesystem::create_symlink(real + "/map.dat", map);
    std::filesystem::create_symlink("../real/tiles.dat", saves + "/tiles.krtl");
    write_file(data + "/MORVANIA.EXE", kr_test::fake_exe());

    auto r = run_kr({"--headless", "--play-map", "--data-dir", data, "--save-dir", saves,
                     "--script", script(RIDE_AND_SAVE)});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string &link : {player, map, saves + "/tiles.krtl"})
        EXPECT_TRUE(is_link(link)) << link;
    EXPECT_EQ(read_file(real + "/PLAYER.sav").at(at(KR_DS_PLAYER_XY)), 35)
        << "saved where it stands";
    EXPECT_EQ(static_cast<uint8_t>(read_file(real + "/map.dat").at(23 * 64 + 35)), 0x44)
        << "the horse where it was left";
    EXPECT_EQ(read_file(real + "/tiles.dat").substr(0, 4), "KRTL");
    EXPECT_EQ(lmode(real + "/PLAYER.sav") & 07777, 0640u);
    EXPECT_EQ(lmode(real + "/map.dat") & 07777, 0604u);
    EXPECT_EQ(lmode(real + "/tiles.dat") & 07777, 0600u);
    for (const std::string &d : {real, saves, data})
        EXPECT_EQ(kr_test::temporaries_in(d), 0) << d;
}

// As the user nobody, in directories that take no new file: PLAYER and the sector file, both
// writable, are still saved (in place, said on standard error).
TEST_F(Stores, ADirectoryThatTakesNoTemporaryStillSaves) {
    give_to_nobody(0555);
    auto r = kr_test::run_kr_as_nobody(play_args(RIDE_AND_SAVE));
    if (r.status == -2) GTEST_SKIP() << "cannot run kr as nobody here";
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kr: " + player + " was rewritten in place"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kr: " + map + " was rewritten in place"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(player).at(at(KR_DS_PLAYER_XY)), 35);
    EXPECT_EQ(read_file(player).size(), 384u);
    EXPECT_EQ(kr_test::read_map(data, 3, 0).at(35, 23), 0x44);
    EXPECT_EQ(kr_test::temporaries_in(saves) + kr_test::temporaries_in(data), 0);
}

// A PLAYER and a sector file made read-only are refused for root as for anyone, and so is a
// PLAYER this user may not write: the files stay byte for byte, the screen says the save failed,
// and the headless run ends with 1 and a last line naming what was not saved.
TEST_F(Stores, ReadOnlyFilesAreRefusedAndTheRunSaysWhatWasNotSaved) {
    chmod(player.c_str(), 0444);
    chmod(map.c_str(), 0444);
    std::string old_player = read_file(player), old_map = read_file(map);
    auto r = play(RIDE_AND_SAVE, {"--dump-state"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("[engine] save failed"), std::string::npos) << r.out;
    EXPECT_EQ(kr_test::last_line(r.err), "kr: not saved: " + map + ", " + player) << r.err;
    EXPECT_EQ(read_file(player), old_player);
    EXPECT_EQ(read_file(map), old_map);

    // Writable by its mode, but root's and not nobody's, in a directory nobody may write.
    chmod(player.c_str(), 0644);
    chmod(map.c_str(), 0644);
    give_to_nobody(0777);
    if (chown(player.c_str(), 0, 0) != 0) GTEST_SKIP() << "cannot give PLAYER back to root";
    r = kr_test::run_kr_as_nobody(play_args({"Q"}));
    if (r.status == -2) GTEST_SKIP() << "cannot run kr as nobody here";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(kr_test::last_line(r.err), "kr: not saved: " + player) << r.err;
    EXPECT_EQ(read_file(player), old_player);
    EXPECT_EQ(kr_test::temporaries_in(saves), 0);
}

// A link standing where the temporary goes ("PLAYER.krtmp.<pid>", with the pid of the very run:
// planted after the fork, before kr starts) is never written through: the file it points to and
// the link itself stay as they were, and PLAYER is saved all the same.
TEST_F(Stores, ATemporaryIsNeverMadeThroughALink) {
    std::string victim = dir.file("victim");
    write_file(victim, "keep me");
    std::vector<std::string> args = play_args({"Q"});
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        char byte;
        if (read(go[0], &byte, 1) != 1) _exit(126);
        std::vector<char *> argv = {const_cast<char *>(KR_BINARY)};
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(KR_BINARY, argv.data());
        _exit(127);
    }
    close(go[0]);
    std::string temp = player + ".krtmp." + std::to_string(pid);
    std::filesystem::create_symlink(victim, temp);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_TRUE(is_link(temp));
    EXPECT_FALSE(is_link(player));
    EXPECT_EQ(read_file(player).size(), 384u);
    EXPECT_EQ(read_file(player).at(at(KR_DS_PLAYER_XY)), 33) << "saved";
}

// Sector files that cannot be written wait in memory, four at most; the site change that would
// drop a fifth is refused and said, the files stay as they were, and the run ends with 1.
TEST_F(Stores, AFifthUnsavedSectorBufferRefusesTheSiteChange) {
    kr_test::write_map(data, 3, 0,
                       kr_test::SectorMap()
                           .set(34, 23, 0x44)
                           .set(33, 24, 0x14)
                           .set(34, 24, 0x18)
                           .set(35, 24, 0x20));
    for (int site = 0; site <= 3; ++site) {
        if (site) kr_test::write_map(data, 3, site, kr_test::SectorMap(0x0C));
        kr_test::write_monx(data, 3, site, {});
        chmod((data + "/monx3" + std::to_string(site)).c_str(), 0444);
    }
    chmod(map.c_str(), 0444);
    std::vector<std::string> before;
    for (const auto &e : std::filesystem::directory_iterator(data))
        before.push_back(read_file(e.path()));
    // Ride and get off (the surface map is now unsaved), then in and out of the castle, the
    // town and the plain site; each visit leaves the site's creature file waiting.
    Keys keys = {EAST, "B", EAST,  "X",   SOUTH, "E", SOUTH, SOUTH,
                 WEST, "E", SOUTH, SOUTH, WEST,  "E", SOUTH, SOUTH};
    auto r = play(keys, {"--enhanced", "--keep-site-state", "--dump-state"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\"sector\":\"31\""), std::string::npos) << "still in the plain site\n"
                                                                  << r.out;
    EXPECT_NE(r.out.find("[engine] sector 31 not sa"), std::string::npos) << r.out; // wraps
    EXPECT_NE(r.err.find("the site is not left until it can be saved"), std::string::npos) << r.err;
    EXPECT_EQ(kr_test::last_line(r.err).rfind("kr: not saved: ", 0), 0u) << r.err;
    std::vector<std::string> after;
    for (const auto &e : std::filesystem::directory_iterator(data))
        after.push_back(read_file(e.path()));
    EXPECT_EQ(after, before);
}

// A tile cache that cannot be written is said (the run goes on with the tiles in memory), and
// leaves no temporary; temporaries of runs that are gone are removed, those of live ones stay.
TEST_F(Stores, TileCacheFailuresAreSaidAndDeadRunsTemporariesGo) {
    write_file(data + "/MORVANIA.EXE", kr_test::fake_exe());
    std::filesystem::create_directories(saves + "/tiles.krtl/in"); // no file can stand there
    auto r = run_kr({"--data-dir", data, "--save-dir", saves, "--dump-map", dir.file("m.ppm")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kr: could not write the tile cache '" + saves + "/tiles.krtl'"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(saves + "/tiles.krtl/in"));
    EXPECT_EQ(kr_test::temporaries_in(saves), 0);
    std::filesystem::remove_all(saves + "/tiles.krtl");

    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    std::string dead = std::to_string(gone);
    for (const std::string &name :
         {"tiles.krtl.tmp." + dead, "tiles.krtl.krtmp." + dead, "tiles.krtl.krtmp." + dead + ".2",
          std::string("tiles.krtl.tmp.1")})
        write_file(saves + "/" + name, "partial");
    std::filesystem::create_symlink(dir.file("elsewhere"), saves + "/tiles.krtl.krtmp.99999999");
    r = run_kr({"--data-dir", data, "--save-dir", saves, "--dump-map", dir.file("m.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(saves))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"PLAYER", "tiles.krtl", "tiles.krtl.krtmp.99999999",
                                              "tiles.krtl.tmp.1"}))
        << "only the live run's temporary and what is no file of ours stay";
}

// Playing one character from the title and then creating another: the new one starts from the
// blank record, with nothing of the first (experience, items, site, planet, hit points).
TEST_F(Stores, ANewCharacterStartsFromTheBlankRecord) {
    std::string old = read_file(player);
    old[at(KR_DS_EXP)] = 0x12;
    old[at(KR_DS_ITEMS) + 6] = 0x05; // gems
    old[at(KR_DS_SITE)] = 2;
    old[at(KR_DS_PLANET)] = 3;
    old[at(KR_DS_HP) + 1] = 0x37;
    write_file(player, old);
    Keys keys = {"WAIT", "WAIT", "P", "SP", "C", "4", "0",   "TAB", "TAB", "TAB",
                 "TAB",  "TAB",  "M", "3",  "1", "B", "TAB", "CR",  "SP"};
    auto r = run_kr({"--headless", "--cleanroom", "--data-dir", data, "--save-dir", saves,
                     "--script", script(keys)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string now = read_file(player);
    ASSERT_EQ(now.size(), 384u);
    ASSERT_EQ(now.substr(0, 2), std::string("B\0", 2)) << "the new character was saved";
    for (int i = 0; i < KR_PLAYER_RECORD_SIZE; ++i) {
        int ds = KR_DS_PLAYER_RECORD + i;
        bool set_by_form = (ds >= KR_DS_PLAYER_NAME && ds < KR_DS_PLAYER_NAME + 16) ||
                           (ds >= KR_DS_PLAYER_SEX && ds <= KR_DS_ERA) ||
                           (ds >= KR_DS_PLAYER_STATS && ds < KR_DS_PLAYER_STATS + 6) ||
                           ds == KR_DS_HP || ds == KR_DS_FOOD || ds == KR_DS_GOLD ||
                           ds == KR_DS_GOLD + 1 || ds == KR_DS_PLAYER_XY ||
                           ds == KR_DS_PLAYER_XY + 1;
        if (!set_by_form) {
            EXPECT_EQ(now[i], 0) << "record byte " << i;
        }
    }
}

} // namespace
