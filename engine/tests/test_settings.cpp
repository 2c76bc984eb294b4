// The settings file as a player keeps it: read from the config folder, under the command line,
// shown by --print-config with where each setting came from, bad lines named and ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::TempDir;
using kr_test::write_file;

// The file sits in a kr folder below the config folder, and the environment names just the outer
// one. dir is declared first because the other two members are built from it.
struct Config {
    TempDir dir;
    std::string folder = dir.file("config"), conf = dir.file("config/kr/kr.conf");
    explicit Config(const std::string &text) {
        std::filesystem::create_directories(dir.file("config/kr"));
        write_file(conf, text);
    }
    // HOME is a fixed path that need not exist, so the expansion of ~ can be compared as plain
    // text.
    std::vector<std::string> env() const {
        return {"XDG_CONFIG_HOME=" + folder, "HOME=/home/player"};
    }
};

TEST(Settings, TheFileUnderTheCommandLineWithWhereEachCameFrom) {
    Config c("# my settings\n"
             "data-dir = ~/games/morvania\n"
             "save-dir=/srv/kr saves\n"
             "  fidelity   enhanced  \n"
             "aspect = wide\n"
             "--scale 3\n"
             "fullscreen\n"
             "ega-theme = DUSK\n"
             "headless\n"
             "scale = 0\n"
             "save-dir =\n"
             "aspect=square\n"
             "record-keys = ~/kr/last.keys\n"
             "windowed = yes\n"
             "volume = 40\n"
             "mute\n"
             "key = w up\n"
             "key = kp5 left\n"
             "volume = 101\n"
             "key = 0x13 P\n");
    // Each option here competes with a line of the file and must win. --windowed is the opposite
    // of the file's fullscreen and is shown as fullscreen = no.
    auto r = run_kr(
        {"--print-config", "--scale", "5", "--windowed", "--data-dir", "here", "--volume", "70"},
        "", c.env());
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string &f = c.conf;
    EXPECT_EQ(r.out, "settings file: " + f +
                         " (read)\n"
                         "data-dir = here  (command line)\n"
                         "save-dir = /srv/kr saves  (" +
                         f +
                         ":3)\n"
                         "fidelity = enhanced  (" +
                         f +
                         ":4)\n"
                         "aspect = square  (" +
                         f +
                         ":12)\n"
                         "fullscreen = no  (command line)\n"
                         "scale = 5  (command line)\n"
                         "ega-theme = DUSK  (" +
                         f +
                         ":8)\n"
                         "ega-theme-dir = (searched: the data directory, ../references/krupgrade, "
                         "references/krupgrade)  (default)\n"
                         "record-keys = /home/player/kr/last.keys  (" +
                         f +
                         ":13)\n"
                         "demo-speed = 1  (default)\n"
                         "volume = 70  (command line)\n"
                         "mute = yes  (" +
                         f +
                         ":16)\n"
                         "key = PAUSE P  (" +
                         f +
                         ":20)\n"
                         "key = W UP  (" +
                         f + ":17)\n");
    // The whole of stderr is compared, so the seven bad lines must be reported in file order and
    // nothing else may be said. The status checked above is still 0, since a bad line does not
    // stop the run.
    EXPECT_EQ(
        r.err,
        "kr: " + f +
            ":5: aspect takes '4:3' or 'square' (got 'wide')\n"
            "kr: " +
            f +
            ":9: unknown setting 'headless' (a settings file holds data-dir, "
            "save-dir, fidelity, aspect, fullscreen, scale, ega-theme, ega-theme-dir, record-keys, "
            "demo-speed, volume and mute)\n"
            "kr: " +
            f +
            ":10: scale takes a whole number from 1 to 8 (got '0')\n"
            "kr: " +
            f +
            ":11: save-dir needs a value\n"
            "kr: " +
            f +
            ":14: windowed takes no value (got 'yes')\n"
            "kr: " +
            f +
            ":18: key: 'kp5' names no key (a character, UP, DOWN, LEFT, "
            "RIGHT, PAUSE, SP, CR, ESC, TAB, BS or 0xNN)\n"
            "kr: " +
            f +
            ":19: volume takes a whole number from 0 (silent) to 100 (got "
            "'101')\n");
    // Without the command line the file's own values stand; ~ is the home directory.
    r = run_kr({"--print-config"}, "", c.env());
    EXPECT_NE(r.out.find("data-dir = /home/player/games/morvania  (" + f + ":2)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("fullscreen = yes  (" + f + ":7)\n"), std::string::npos);
    EXPECT_NE(r.out.find("scale = 3  (" + f + ":6)\n"), std::string::npos);
}

TEST(Settings, WhichFileIsRead) {
    Config c("aspect = square\n");
    // XDG_CONFIG_HOME, else ~/.config; a relative XDG_CONFIG_HOME does not count.
    auto r = run_kr({"--print-config"}, "", {"XDG_CONFIG_HOME", "HOME=" + c.dir.path()});
    EXPECT_NE(r.out.find("settings file: " + c.dir.path() + "/.config/kr/kr.conf (not there)\n"),
              std::string::npos)
        << r.out;
    r = run_kr({"--print-config"}, "", {"XDG_CONFIG_HOME=relative", "HOME=" + c.dir.path()});
    EXPECT_NE(r.out.find(c.dir.path() + "/.config/kr/kr.conf (not there)"), std::string::npos);
    // The environment still leads to a file that says square, so the default 4:3 shows that the
    // file was really passed over.
    r = run_kr({"--print-config", "--no-config"}, "", c.env());
    EXPECT_NE(r.out.find("settings file: none (--no-config"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("aspect = 4:3  (default)\n"), std::string::npos);
    write_file(c.dir.file("other.conf"), "aspect = 4:3\nscale = 4\n");
    // A file named by --config takes the place of the one in the config folder.
    r = run_kr({"--config", c.dir.file("other.conf"), "--print-config"}, "", c.env());
    EXPECT_NE(r.out.find("scale = 4  (" + c.dir.file("other.conf") + ":2)\n"), std::string::npos);
    // A missing file is worth a message when it was asked for by name. The usual one may be
    // missing, and is then just shown as not there.
    r = run_kr({"--config", c.dir.file("none.conf"), "--print-config"}, "", c.env());
    EXPECT_EQ(r.err, "kr: --config " + c.dir.file("none.conf") +
                         ": no such file; no settings "
                         "were read\n");
    // A directory where the file should be is said and skipped; a binary file's lines are bad.
    std::filesystem::create_directories(c.dir.file("dir.conf"));
    r = run_kr({"--config", c.dir.file("dir.conf"), "--print-config"}, "", c.env());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "kr: " + c.dir.file("dir.conf") +
                         ": not a regular file; the settings are "
                         "ignored\n");
    // The length of 15 is needed because the text contains a zero byte, which would end it early:
    // 10 characters for the first line and 5 for the second. The 2000 letters then go past the
    // limit of 1023.
    write_file(c.dir.file("bin.conf"), std::string("scale = 3\n\x01\x02\0\xff\n", 15) +
                                           std::string(2000, 'x') + "\nscale = 4\n");
    r = run_kr({"--config", c.dir.file("bin.conf"), "--print-config"}, "", c.env());
    EXPECT_NE(r.err.find("bin.conf:2: not a line of text\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bin.conf:3: line longer than 1023 characters\n"), std::string::npos);
    EXPECT_NE(r.out.find("scale = 4  (" + c.dir.file("bin.conf") + ":4)\n"), std::string::npos);
}

TEST(Settings, CommandLineRefusalsAndTheFileTakingEffect) {
    // On the command line a bad value ends the run with status 2, where the settings file would
    // just have the line ignored. "2x" shows that a number must be the whole value, and "Enhanced"
    // that capitals matter.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--aspect", "16:9"}, "kr: --aspect takes '4:3' or 'square' (got '16:9')\n"},
        {{"--scale", "2x"}, "kr: --scale takes a whole number from 1 to 8 (got '2x')\n"},
        {{"--fidelity", "Enhanced"},
         "kr: --fidelity takes 'original' or 'enhanced' (got 'Enhanced')\n"},
    };
    for (const Case &c : cases) {
        auto r = run_kr(c.args);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.err);
    }
    // The file's data and save directories are where the run reads the world and the player.
    TempDir world;
    std::filesystem::copy(KR_WORLD_DIR, world.file("w"), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(world.file("s"));
    // The two directories are named in the settings file alone; the command line below does not
    // mention them.
    Config c("data-dir = " + world.file("w") + "\nsave-dir = " + world.file("s") + "\n");
    auto r = run_kr({"--cleanroom", "--dump-map", world.file("map.ppm")}, world.path(), c.env());
    EXPECT_EQ(r.status, 0) << r.err;
    // 192015 bytes fit a binary PPM of 64000 pixels at three bytes each, 192000, and a header of
    // 15.
    EXPECT_EQ(read_file(world.file("map.ppm")).size(), 192015u);
    // The same run without the settings file fails, which shows that the first one found its world
    // through the file.
    r = run_kr({"--cleanroom", "--no-config", "--dump-map", world.file("map2.ppm")}, world.path(),
               c.env());
    EXPECT_EQ(r.status, 1); // "." holds no world
}

} // namespace
