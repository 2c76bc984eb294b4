// What a hostile or damaged file can do to the real kr, end to end: a link another user planted
// where a save goes, a sector file of gigabytes (sparse), inputs that never end or never open,
// a key list of long lines, and a disk that is full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "run_files.h"
#include "world_support.h"

namespace {

using kr_test::is_link;
using kr_test::read_file;
using kr_test::run_kr;
using kr_test::write_file;
using Keys = std::vector<std::string>;

constexpr uid_t NOBODY = 65534;
// Generous: a run that would hang is killed after this; no test waits for it otherwise.
constexpr int KILL_AFTER_MS = 90000;
constexpr const char *EAST = "0xF3";
const Keys RIDE_AND_SAVE = {EAST, "B", EAST, "X", "Q"};
// From the title: create a character (B, a male hobbit thief) and save it.
const Keys CREATE = {"WAIT", "WAIT", "C", "4", "0", "TAB", "TAB", "TAB", "TAB",
                     "TAB",  "M",    "3", "1", "B", "TAB", "CR",  "SP"};

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

long long blocks_bytes(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512 : -1;
}

struct Hostile : kr_test::RunFiles, ::testing::Test {
    std::string player = saves + "/PLAYER", map = data + "/mapx30";
    void SetUp() override { character(); }
    std::vector<std::string> create_args() {
        std::string keys;
        for (const std::string &k : CREATE)
            keys += k + "\n";
        write_file(dir.file("create.keys"), keys);
        return {"--headless", "--cleanroom", "--data-dir", data,
                "--save-dir", saves,         "--script",   dir.file("create.keys")};
    }
    // Starts kr and waits for it, killing it only when it hangs: its status (-1 when killed).
    int run_bounded(const std::vector<std::string> &args, std::string *err) {
        int pid = kr_test::start_kr(args, {}, dir.file("out"), dir.file("err"));
        int status = pid > 0 ? kr_test::wait_for(pid, KILL_AFTER_MS) : -1;
        *err = read_file(dir.file("err"));
        return status;
    }
};

// PLAYER a link to a file this user must not lose, planted by another user: as root in a save
// folder that nobody owns, with nobody's link; and as nobody in a folder root owns but anyone
// may write, with root's link. The character is made, its save refused with a line naming the
// link, the target and the link stay as they were, and the run ends with 1.
TEST_F(Hostile, ALinkAnotherUserPlantedIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
    const std::string precious(1000, 'p');
    for (bool as_nobody : {false, true}) {
        SCOPED_TRACE(as_nobody ? "as nobody" : "as root");
        std::filesystem::remove_all(player);
        std::string victim = dir.file(as_nobody ? "nobodys" : "roots");
        write_file(victim, precious);
        std::filesystem::create_symlink(victim, player);
        chmod(dir.path().c_str(), 0755);
        if (as_nobody) {
            ASSERT_EQ(chown(victim.c_str(), NOBODY, NOBODY), 0); // nobody may write it
            ASSERT_EQ(chown(saves.c_str(), 0, 0), 0);
            chmod(saves.c_str(), 0777);
        } else {
            ASSERT_EQ(chown(saves.c_str(), NOBODY, NOBODY), 0);
            chmod(saves.c_str(), 0755);
            ASSERT_EQ(lchown(player.c_str(), NOBODY, NOBODY), 0);
        }
        auto r = as_nobody ? kr_test::run_kr_as_nobody(create_args()) : run_kr(create_args());
        if (r.status == -2) GTEST_SKIP() << "cannot run kr as nobody here";
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, "kr: '" + player + "' is a link of another user (uid " +
                                   std::to_string(as_nobody ? 0 : NOBODY) + ")"))
            << r.err;
        EXPECT_TRUE(has(r.err, "kr: create: character not saved")) << r.err;
        EXPECT_EQ(read_file(victim), precious);
        EXPECT_TRUE(is_link(player));
        EXPECT_EQ(kr_test::temporaries_in(saves) + kr_test::temporaries_in(dir.path()), 0);
    }
}

// A sector file past the bound (64 KiB; the game's own are 4096 bytes) is no sector file: not
// read, so never copied into a new one; a sparse one of 4 GiB stays a few blocks on disk. One at
// the bound is played and saved with its tail.
TEST_F(Hostile, ASectorFileLargerThanAnyTheGameWritesIsRefused) {
    struct Case {
        long long size;
        bool plays;
    } cases[] = {{64 * 1024, true}, {64 * 1024 + 1, false}, {4LL << 30, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        kr_test::write_map(data, 3, 0, kr_test::SectorMap().set(34, 23, 0x44));
        std::filesystem::resize_file(map, static_cast<uintmax_t>(c.size)); // sparse past 4096
        long long on_disk = blocks_bytes(map);
        std::string err;
        int status = run_bounded(play_args(RIDE_AND_SAVE), &err);
        EXPECT_EQ(std::filesystem::file_size(map), static_cast<uintmax_t>(c.size));
        EXPECT_EQ(kr_test::temporaries_in(data), 0);
        if (c.plays) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(static_cast<uint8_t>(read_file(map).at(23 * 64 + 35)), 0x44) << "saved";
            continue;
        }
        EXPECT_EQ(status, 1) << err;
        EXPECT_TRUE(has(err, "kr: '" + map + "' is " + std::to_string(c.size) +
                                 " bytes, larger than any sector file (65536); not read"))
            << err;
        EXPECT_EQ(blocks_bytes(map), on_disk) << "nothing was written into it";
    }
}

// Inputs that never end or never open: /dev/zero as a key script, a named pipe no program
// writes to as a key script or a checkpoint, a checkpoint that is a device or too large. Each
// ends the run with 1 and a line saying why; a script a program feeds through a pipe plays.
TEST_F(Hostile, InputsThatNeverEndOrNeverOpenEndTheRun) {
    std::string fifo = dir.file("fifo");
    ASSERT_TRUE(kr_test::make_fifo(fifo));
    write_file(dir.file("big.ds"), std::string((1 << 20) + 1, ' '));
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {"script /dev/zero",
         {"--headless", "--selftest", "--script", "/dev/zero"},
         "kr: script '/dev/zero' is larger than any key script (16 MiB); not played"},
        {"script pipe",
         {"--headless", "--selftest", "--script", fifo},
         "kr: script '" + fifo + "' is a pipe through which nothing came for 10 s; not played"},
        {"checkpoint pipe", play_args({"Q"}, {"--load-ds", fifo}),
         "kr: cannot read checkpoint '" + fifo + "': it is not a regular file"},
        {"checkpoint device", play_args({"Q"}, {"--load-ds", "/dev/zero"}),
         "kr: cannot read checkpoint '/dev/zero': it is not a regular file"},
        {"checkpoint too large", play_args({"Q"}, {"--load-ds", dir.file("big.ds")}),
         "kr: cannot read checkpoint '" + dir.file("big.ds") +
             "': it is larger than any checkpoint"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(run_bounded(c.args, &err), 1) << err;
        EXPECT_TRUE(has(err, c.says)) << err;
    }

    // A program that writes the keys into the pipe and closes it.
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);
        const char keys[] = "0xF3\nB\n0xF3\nX\nQ\n";
        _exit(fd >= 0 && write(fd, keys, sizeof keys - 1) == static_cast<ssize_t>(sizeof keys - 1)
                  ? 0
                  : 1);
    }
    std::vector<std::string> args = play_args({});
    args.back() = fifo;
    std::string err;
    EXPECT_EQ(run_bounded(args, &err), 0) << err;
    kill(writer, SIGKILL); // gone already, unless kr never opened the pipe
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(kr_test::read_map(data, 3, 0).at(35, 23), 0x44) << "the keys from the pipe played";
}

// The replay report's key list is the keys the run took: a line longer than 127 bytes is one
// key, and nothing after EOF is listed.
TEST_F(Hostile, TheReplayKeyListIsTheKeysTheRunTook) {
    std::string report = dir.file("report.json");
    auto r = play({EAST + std::string(140, ' ') + "0xF2", "Q", "EOF", "0xF1"},
                  {"--replay-report", report});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string keys;
    for (const std::string &line : kr_test::split_lines(read_file(report)))
        if (line.rfind("  \"keys\": ", 0) == 0) keys = line;
    EXPECT_EQ(keys, "  \"keys\": [\"0xF3\", \"Q\"],");
}

// A full disk: the blank PLAYER and the character that cannot be written, and a sector file,
// each say what failed and why, and the run ends with 1. The folder is a small file system of
// its own, filled up, in a mount namespace of kr's run alone.
TEST_F(Hostile, AFullDiskSaysWhatWasNotSavedAndWhy) {
    if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "needs root and unshare";
    const std::string fill =
        "d=$1; shift; cp -a \"$d\" \"$d.stage\" && mount -t tmpfs -o size=64k tmpfs \"$d\" || exit "
        "99; "
        "cp -a \"$d.stage/.\" \"$d/\"; cat /dev/zero > \"$d/fill\" 2>/dev/null; exec \"$@\"";
    struct Case {
        const char *name;
        std::string full;
        std::vector<std::string> args;
        std::vector<std::string> says;
    } cases[] = {
        {"creation",
         saves,
         create_args(),
         {"kr: could not write the blank PLAYER to '" + player + "' (No space left on device)",
          "kr: could not write the character to '" + player + "' (No space left on device)",
          "kr: create: character not saved: " + player}},
        {"sector file",
         data,
         play_args(RIDE_AND_SAVE),
         {"kr: could not write the map of sector 30 into " + data + " (No space left on device)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(player);
        if (std::string(c.name) != "creation") character();
        std::vector<std::string> words = {"-m", "sh", "-c", fill, "sh", c.full, KR_BINARY};
        words.insert(words.end(), c.args.begin(), c.args.end());
        auto r = kr_test::run_program("/usr/bin/unshare", words);
        if (r.status == 99) GTEST_SKIP() << "cannot mount a small file system here";
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string &line : c.says)
            EXPECT_TRUE(has(r.err, line)) << r.err;
        EXPECT_FALSE(has(r.err, "save path unusable")) << r.err;
        EXPECT_FALSE(has(r.err, "(I/O error)")) << r.err;
        std::filesystem::remove_all(c.full + ".stage");
    }
}

} // namespace
