// What the player sees and keeps, read from the built kr as the player reads it: the screen box
// of --dump-state (and of --dump-each), the frame files, standard error, the trace and the
// PLAYER file left behind. Each test stands for one of the screen and save mends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "files/save.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::read_file;
using kr_test::run_kr;
using kr_test::RunResult;
using kr_test::SectorMap;
using kr_test::write_file;
using Keys = std::vector<std::string>;

constexpr const char *SOUTH = "0xF1", *EAST = "0xF3";
constexpr uint8_t SWAMP = 0x04, FORCE_FIELD = 0x5C, HORSE = 0x44, TOWN = 0x18, DUNGEON = 0x24;

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The two card holds of the introduction poll once each in a headless run.
const Keys PAST_INTRO = {"WAIT", "WAIT"};
// A male dwarf fighter called B, from the title menu's C.
const Keys NEW_CHARACTER = {"C",   "4", "0", "TAB", "TAB", "TAB", "TAB",
                            "TAB", "M", "3", "1",   "B",   "TAB", "CR"};

// Every screen box in a run's standard output, each as its 25 rows of 40 characters.
std::vector<std::vector<std::string>> boxes(const std::string &out) {
    std::vector<std::vector<std::string>> all;
    std::vector<std::string> lines = kr_test::split_lines(out);
    for (size_t i = 0; i + 26 < lines.size(); ++i) {
        if (lines[i] != "+" + std::string(40, '-') + "+") continue;
        std::vector<std::string> rows;
        for (size_t r = 1; r <= 25; ++r)
            rows.push_back(lines[i + r].substr(1, 40));
        all.push_back(rows);
        i += 26;
    }
    return all;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct PlayerView : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    kr_ctx ctx;
    void SetUp() override {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        kr_ctx_reset(&ctx);
        kr_test::put_character(ctx, 3, 0, 33, 23);
    }
    void surface(const SectorMap &map = SectorMap()) { kr_test::write_map(data, 3, 0, map); }
    void save_character() { kr_test::write_player(ctx, saves); }
    RunResult run(const Keys &keys, const std::vector<std::string> &extra) {
        std::string text;
        for (const auto &k : keys)
            text += k + "\n";
        write_file(dir.file("keys"), text);
        std::vector<std::string> args = {"--headless", "--cleanroom",   "--data-dir",
                                         data,         "--save-dir",    saves,
                                         "--script",   dir.file("keys")};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_kr(args);
    }
    RunResult play(const Keys &keys, std::vector<std::string> extra = {}) {
        extra.insert(extra.begin(), {"--play-map", "--dump-state"});
        return run(keys, extra);
    }
    // The final screen of a run with --dump-state.
    static std::vector<std::string> screen(const RunResult &r) {
        auto all = boxes(r.out);
        return all.empty() ? std::vector<std::string>(25, std::string(40, ' ')) : all.back();
    }
    // Columns 0..29 of rows 20..23, the text window beside the panel, one row a line.
    static std::string window(const RunResult &r) {
        std::string s;
        auto rows = screen(r);
        for (int i = 20; i <= 23; ++i)
            s += trimmed(rows[static_cast<size_t>(i)].substr(0, 30)) + "\n";
        return s;
    }
    static std::string panel(const RunResult &r, int line) {
        return trimmed(screen(r)[static_cast<size_t>(20 + line)].substr(30));
    }
};

// The panel shows the numbers the state holds after every change, in both fidelity modes.
TEST_F(PlayerView, ThePanelShowsTheNumbersOfTheState) {
    struct Case {
        const char *what;
        uint8_t terrain; // at (34, 23)
        uint8_t hp_high;
        Keys keys;
        int line;          // of the panel
        const char *shown; // in enhanced fidelity
        const char *in_state;
        const char *dos_shown; // the DOS panel keeps the numbers of its last redraw
    };
    const Case cases[] = {
        {"five steps",
         0x08,
         0x04,
         {EAST, "0xF2", EAST, "0xF2", EAST},
         1,
         "FOOD=0399",
         "\"food\":399",
         "FOOD=0400"},
        {"a pass", 0x08, 0x04, {"SP"}, 1, "FOOD=0399", "\"food\":399", "FOOD=0400"},
        {"a swamp", SWAMP, 0x04, {EAST}, 0, "H.P.=0395", "\"hp\":395", "H.P.=0400"},
        {"a force field", FORCE_FIELD, 0x15, {EAST}, 0, "H.P.=0500", "\"hp\":500", "H.P.=1500"},
    };
    for (const Case &c : cases)
        for (bool enhanced : {false, true}) {
            surface(SectorMap().set(34, 23, c.terrain));
            ctx.ds[KR_DS_HP] = c.hp_high;
            save_character();
            RunResult r = play(c.keys, enhanced ? std::vector<std::string>{"--enhanced"}
                                                : std::vector<std::string>{});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(panel(r, c.line), enhanced ? c.shown : c.dos_shown)
                << c.what << " " << enhanced << "\n"
                << window(r);
            EXPECT_NE(r.out.find(c.in_state), std::string::npos) << c.what;
        }
}

// A death on a swamp at 3 hit points. Original fidelity plays on with the zeroed character, whom
// Q saves as the DOS program did; enhanced fidelity ends the game there (a key leads back to the
// title, here the end of the run) and the save on disk stays the last one made alive.
TEST_F(PlayerView, DeathEndsAnEnhancedGameAndKeepsTheLastSave) {
    surface(SectorMap().set(34, 23, SWAMP));
    ctx.ds[KR_DS_HP] = 0;
    ctx.ds[KR_DS_HP + 1] = 3;
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced" : "original");
        save_character();
        std::string alive = kr_test::read_file(saves + "/PLAYER");
        Keys keys = {EAST, "Q", "Q", "0xF2"};
        RunResult r = play(keys, {"--fidelity", enhanced ? "enhanced" : "original"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(window(r).find("ROWAN IS DEAD!"), std::string::npos) << window(r);
        std::string stored = kr_test::read_file(saves + "/PLAYER");
        if (enhanced) {
            EXPECT_NE(window(r).find("[engine] THE GAME IS OVER."), std::string::npos) << window(r);
            EXPECT_EQ(stored, alive) << "nothing saved after the death";
            EXPECT_NE(r.out.find("\"pos\":{\"x\":34,\"y\":23}"), std::string::npos)
                << "no step after the game ended";
        } else {
            EXPECT_EQ(window(r).find("THE GAME IS OVER"), std::string::npos);
            EXPECT_EQ(stored[KR_DS_HP + 1 - KR_DS_PLAYER_RECORD], 0) << "the DOS Q saves the dead";
            EXPECT_NE(stored, alive);
        }
    }
}

// The overworld starts on clean text rows, after the form of a new character and after the
// title's play entry, which plays headless as it does in the window.
TEST_F(PlayerView, TheWorldOpensOnCleanRowsFromTheTitle) {
    surface();
    RunResult r = run(PAST_INTRO + NEW_CHARACTER + Keys{EAST}, {"--enhanced", "--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = screen(r);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(trimmed(rows[static_cast<size_t>(i)]), "") << "row " << i;
    EXPECT_EQ(window(r), "\n\nCMD: EAST\nCMD:\n") << "no form text under the map";
    EXPECT_EQ(panel(r, 0), "H.P.=0400");

    save_character();
    r = run(PAST_INTRO + Keys{"P", EAST}, {"--enhanced", "--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    rows = screen(r);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(trimmed(rows[static_cast<size_t>(i)]), "") << "row " << i;
    EXPECT_EQ(window(r), "\n\nCMD: EAST\nCMD:\n");
    EXPECT_EQ(panel(r, 1), "FOOD=0399");
    r = run(PAST_INTRO + Keys{"P", EAST}, {"--dump-state"});
    EXPECT_NE(window(r), "\n\nCMD: EAST\nCMD:\n") << "the DOS rows keep the title's text";
    EXPECT_NE(r.out.find("\"pos\":{\"x\":34,\"y\":23}"), std::string::npos) << r.out;
}

// A new character enters era 3, and the DS mirror says so: the state, the DS dump and a
// checkpoint made of it, which a record of another sector refuses.
TEST_F(PlayerView, AFreshStartNamesItsSectorInTheDsMirror) {
    surface();
    RunResult r = run(PAST_INTRO + NEW_CHARACTER + Keys{EAST},
                      {"--enhanced", "--dump-state", "--dump-ds", dir.file("ds")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"sector\":\"30\""), std::string::npos) << r.out;
    std::string ds = read_file(dir.file("ds"));
    ASSERT_GT(ds.size(), 2u * KR_DS_SITE + 1);
    EXPECT_EQ(ds.substr(2 * KR_DS_ERA, 4), "0300");

    // The PLAYER record still names the sector of creation (20), which also exists.
    kr_test::write_map(data, 2, 0, SectorMap());
    r = play({}, {"--load-ds", dir.file("ds")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kr: checkpoint names sector 30 but the world loaded 20"),
              std::string::npos)
        << r.err;
}

// A new character whose world cannot be opened: the reason on the screen, the directory on
// standard error, status 1.
TEST_F(PlayerView, ANewCharacterWithoutAWorldSaysWhy) {
    RunResult r = run(PAST_INTRO + NEW_CHARACTER, {"--enhanced", "--dump-state"});
    EXPECT_EQ(r.status, 1);
    auto rows = screen(r);
    EXPECT_EQ(trimmed(rows[12]), " [engine] world not available:");
    EXPECT_EQ(trimmed(rows[13]), " sector 30: no such sector file");
    EXPECT_NE(
        r.err.find("overworld: sector 30: no such sector file (content directory " + data + ")"),
        std::string::npos)
        << r.err;
}

// An enhanced save keeps the conveyance ridden and the cell a site was entered from.
TEST_F(PlayerView, AnEnhancedSaveBringsBackTheRideAndTheWayOut) {
    surface(SectorMap().set(34, 23, HORSE).set(36, 23, TOWN));
    kr_test::write_map(data, 3, 2, SectorMap(0x0C));
    save_character();
    RunResult r = play({EAST, "B", "Q"}, {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(window(r).find("ONE MOMENT PLEASE!"), std::string::npos) << window(r);
    // Resumed on horseback: getting off leaves the horse, where on foot X says WHAT?. Saved on
    // foot, the file is what an original save writes: no extra block in the tail.
    r = play({"X", "Q"}, {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(window(r).find("CMD: X-IT\nCMD: QUIT OR SAVE GAME."), std::string::npos) << window(r);
    std::vector<uint8_t> file = kr_test::read_bytes(saves + "/PLAYER");
    ASSERT_EQ(file.size(), 384u);
    EXPECT_TRUE(std::all_of(file.begin() + 257, file.end(), [](uint8_t b) { return b == 0; }));

    // Saved inside the town: resumed there, stepping off its edge leads back to the town's gate.
    r = play({EAST, EAST, "E", "Q"}, {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = play({SOUTH, SOUTH, "E"}, {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(window(r).find("ENTER-TOWN"), std::string::npos) << window(r);
    EXPECT_NE(r.out.find("\"pos\":{\"x\":31,\"y\":62}"), std::string::npos) << "inside again";
}

// Entering a dungeon a second time starts on its top level, in the dark.
TEST_F(PlayerView, ReenteringADungeonStartsOnTheTopLevel) {
    surface(SectorMap().set(34, 23, DUNGEON));
    SectorMap levels(0x00);
    levels.bytes[0 * 256 + 5 * 16 + 5] = 0x30; // ladders up and down at the entry cell of level 0
    levels.bytes[1 * 256 + 5 * 16 + 5] = 0x30; // and of level 1
    kr_test::write_map(data, 3, 5, levels);
    ctx.ds[KR_DS_TORCHES] = 0x01;
    save_character();
    // In with a torch, down to level 1, up and out by the ladders, in again and down.
    RunResult r = play({EAST, "E", "I", "D", "K", "K", "E", "D"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = window(r);
    EXPECT_EQ(text.substr(text.size() - 17), "TO LEVEL 01\nCMD:\n") << text;
    EXPECT_NE(r.out.find("\"light\":\"00 00\""), std::string::npos) << "the torch's light is gone";
    EXPECT_NE(r.out.find("\"floor\":\"01\""), std::string::npos);
}

// With EGA art the frame and the per-turn image show the same colours: the map's 16 colours and
// the text in white.
TEST_F(PlayerView, EgaFramesAreWrittenInTheirOwnPalette) {
    surface();
    save_character();
    std::string themes = dir.file("themes");
    std::filesystem::create_directories(themes);
    kr_test::write_bytes(themes + "/EGATILES", std::vector<uint8_t>(8192, 0x22)); // all green
    RunResult r = play({"SP"}, {"--ega", "--ega-theme-dir", themes, "--dump-frame",
                                dir.file("frame.ppm"), "--debug-path", dir.file("logs")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ppm = read_file(dir.file("frame.ppm"));
    ASSERT_EQ(ppm.size(), 192015u);
    auto rgb = [&](int x, int y) {
        size_t at = 15 + static_cast<size_t>(y * 320 + x) * 3;
        return ppm.substr(at, 3);
    };
    EXPECT_EQ(rgb(0, 0), std::string("\x00\xAA\x00", 3)) << "the map in EGA green";
    int white = 0, cyan = 0;
    for (int y = 160; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            white += rgb(x, y) == "\xFF\xFF\xFF";
            cyan += rgb(x, y) == std::string("\x00\xAA\xAA", 3);
        }
    EXPECT_GT(white, 100) << "the text rows in white";
    EXPECT_EQ(cyan, 0);
    std::string turn;
    for (const auto &run_dir : std::filesystem::directory_iterator(dir.file("logs")))
        turn = read_file(run_dir.path().string() + "/turn-00001.ppm");
    EXPECT_TRUE(turn == ppm) << "the per-turn image is the same picture";
}

// Ctrl-T steps through the themes as the list spells them, and each name replaces the last.
TEST_F(PlayerView, CtrlTStepsThroughTheThemesAsListed) {
    surface();
    save_character();
    std::string themes = dir.file("themes");
    for (const char *sub : {"", "/EGATHEME.ALT", "/EGATHEME.DUSK", "/EGATHEME.DEFAULT"}) {
        std::filesystem::create_directories(themes + sub);
        kr_test::write_bytes(themes + sub + "/EGATILES", std::vector<uint8_t>(8192, 0x11));
    }
    auto step = [&](const char *typed, int presses) {
        Keys keys(static_cast<size_t>(presses), "0x14");
        return play(keys, {"--ega", "--ega-theme-dir", themes, "--ega-theme", typed});
    };
    // The list in byte order: DEFAULT (the subdirectory), alt, default (the top level), dusk.
    RunResult r = step("ALT", 1);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(screen(r)[20].substr(0, 30), "EGA THEME: default            ");
    r = step("dusk", 2);
    EXPECT_NE(r.err.find("kr: ega theme -> DEFAULT\n"), std::string::npos) << r.err;
    EXPECT_EQ(screen(r)[20], "EGA THEME: alt                H.P.=0400 ");
    EXPECT_EQ(screen(r)[23].substr(0, 5), "CMD: ") << "the prompt stays where it was";

    // Without the DEFAULT subdirectory: default, dusk, alt; "alt" is written over "dusk".
    std::filesystem::remove_all(themes + "/EGATHEME.DEFAULT");
    r = step("default", 2);
    EXPECT_EQ(screen(r)[20], "EGA THEME: alt                H.P.=0400 ");
}

// The engine's own lines fit their rows, with any path on standard error, and no word of the
// building stages is left on a screen.
TEST_F(PlayerView, EngineLinesFitTheirRows) {
    std::string file = dir.file("file");
    write_file(file, "x");
    std::swap(saves, file);
    RunResult r = run(PAST_INTRO + Keys{"C"}, {"--dump-each"});
    std::swap(saves, file);
    ASSERT_EQ(r.status, 0) << r.err;
    bool shown = false;
    for (const auto &rows : boxes(r.out))
        shown |= rows[21] == " [engine] create: save path unusable    ";
    EXPECT_TRUE(shown) << r.out;
    EXPECT_NE(r.err.find("kr: create: save path unusable: " + file + "/PLAYER\n"),
              std::string::npos)
        << r.err;

    surface();
    save_character();
    r = run(PAST_INTRO + Keys{"P", "J"}, {"--dump-each"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("CP3"), std::string::npos);
    EXPECT_EQ(r.out.find("CP4"), std::string::npos);
    EXPECT_NE(r.out.find("JUMP"), std::string::npos) << "the P played";
}

// Bytes with bit 7 set in a text keep each seam call on one line of the trace.
TEST_F(PlayerView, TheTraceKeepsEverySeamCallOnOneLine) {
    surface();
    const char name[] = "RO\x8A"
                        "WA\x8D"
                        "N\x80X";
    std::memcpy(ctx.ds + KR_DS_PLAYER_NAME, name, sizeof name - 1);
    save_character();
    RunResult r = play({"Z", "SP"}, {"--trace=" + dir.file("trace")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string trace = read_file(dir.file("trace"));
    for (const std::string &line : kr_test::split_lines(trace))
        ASSERT_EQ(line.rfind("trace: seam=", 0), 0u) << line;
    EXPECT_NE(trace.find("text=RO|WA|N.X\n"), std::string::npos);
}

// The sector message counts creatures, not the slots a failed arrival left placed but free.
TEST_F(PlayerView, TheSectorMessageCountsCreatures) {
    surface();
    kr_test::write_monx(data, 3, 0, {{1, 5, 6, 20, 0x40}, {2, 7, 8, 20, 0x44}, {3, 9, 9, 0, 0}});
    save_character();
    RunResult r = play({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("overworld: sector 30 via mapx, cleanroom tiles, 2 creatures\n"),
              std::string::npos)
        << r.err;
}

} // namespace
