// The overworld record and its loop on small worlds of the tests' own: opening and its
// failures, the turn cycle, idle passing, drawing, death, arrivals, and the command-line modes
// that run it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "files/save.h"
#include "game/commands.h"
#include "game/creatures.h"
#include "game/view.h"
#include "gen_content.h"
#include "machine/ds_map.h"
#include "machine/dump.h"
#include "machine/frame.h"
#include "machine/rng.h"
#include "machine/tiles.h"
#include "world_support.h"

namespace {

using kr_test::count_of;
using kr_test::Creature;
using kr_test::read_file;
using kr_test::run_kr;
using kr_test::SectorMap;
using kr_test::World;
using kr_test::write_file;
using Keys = std::vector<std::string>;

constexpr const char *EAST = "0xF3", *WEST = "0xF2", *SOUTH = "0xF1";

struct Overworld : ::testing::Test {
    World w;
    kr_ctx &ctx = w.ctx;
    kr_overworld &ow = *w.ow;
    // The surface of era 3 in grass, the player at (33, 23).
    void surface(const SectorMap &map = SectorMap()) {
        kr_test::write_map(w.data(), 3, 0, map);
        kr_test::put_character(ctx, 3, 0, 33, 23);
    }
};

TEST_F(Overworld, OpensTheRecordsSectorAndSaysWhatItLoaded) {
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x10));
    kr_test::write_monx(w.data(), 3, 2, {{2, 5, 6, 20, 0x40}, {3, 7, 8, 20, 0x44}});
    kr_test::put_character(ctx, 3, 2, 31, 62);
    ASSERT_EQ(w.open(), 0) << ow.message;
    EXPECT_STREQ(ow.message, "sector 32 via mapx, cleanroom tiles, 2 creatures");
    EXPECT_EQ(ow.edge, 4) << "a record inside a town has hard edges";
    EXPECT_EQ(w.ds(KR_DS_EDGE_TILE), 4);
    EXPECT_EQ(w.ds(KR_DS_TRANSPORT), 0x78) << "every open puts the player on foot";
    EXPECT_EQ(ow.map[6 * 64 + 5], 0x40);
    EXPECT_EQ(ow.map_base[6 * 64 + 5], 0x70) << "the base map holds no creatures";
    EXPECT_EQ(w.g.row(23).substr(0, 5), "CMD: ");
    EXPECT_EQ(w.g.row(20).substr(30), "H.P.=0400");

    // A fresh start ignores the record's position: era 3, (33, 23), the wrapping surface.
    kr_test::write_map(w.data(), 3, 0, SectorMap());
    ASSERT_EQ(kr_overworld_init(&ctx, w.ow.get()), 0);
    EXPECT_EQ(ow.x, 33);
    EXPECT_EQ(ow.y, 23);
    EXPECT_EQ(ow.edge, 255);
    EXPECT_STREQ(ow.message, "sector 30 via mapx, cleanroom tiles, 0 creatures (no monx file)");
}

TEST_F(Overworld, OpeningFailuresNameTheSectorAndTheDirectory) {
    kr_test::put_character(ctx, 2, 0, 1, 1);
    EXPECT_EQ(w.open(), -1);
    EXPECT_EQ(std::string(ow.message),
              "sector 20: no such sector file (content directory " + w.data() + ")");

    std::string gone = w.g.dir.file("gone");
    ctx.opt.data_dir = gone.c_str();
    EXPECT_EQ(w.open(), -1);
    EXPECT_EQ(std::string(ow.message), "content directory: content directory is missing or not "
                                       "writable (" +
                                           gone + ")");

    ctx.opt.cleanroom = 0; // no executable and no cache: the tiles say where they looked
    EXPECT_EQ(w.open(), -1);
    EXPECT_EQ(std::string(ow.message).rfind("tiles: no game executable in '" + gone + "'", 0), 0u)
        << ow.message;
}

TEST_F(Overworld, HeadlessLoopEndsWithTheScriptAndNeverPassesByItself) {
    surface();
    ASSERT_EQ(w.open(), 0);
    w.play({"WAIT", "WAIT", "WAIT"});
    EXPECT_EQ(ow.turns, 0);
    EXPECT_EQ(w.food(), 40000u);
    EXPECT_EQ(ctx.frame, nullptr);
    EXPECT_EQ(ctx.present_owner, nullptr);
}

// An interactive run passes a turn after the idle limit: 256 polls by default, the given count,
// never with a negative one. A key restarts the count.
TEST_F(Overworld, IdlePollsPassATurn) {
    surface();
    ASSERT_EQ(w.open(), 0);
    ctx.opt.headless = 0;
    struct Case {
        int polls_setting, waits, passes;
    } cases[] = {{0, 255, 0}, {0, 256, 1}, {3, 3, 1}, {3, 8, 2}, {-1, 300, 0}};
    for (const Case &c : cases) {
        ctx.opt.auto_pass_polls = c.polls_setting;
        int before = ow.turns;
        w.play(Keys(static_cast<size_t>(c.waits), "WAIT"));
        EXPECT_EQ(ow.turns - before, c.passes) << c.polls_setting << " " << c.waits;
    }
    ctx.opt.auto_pass_polls = 3;
    int before = ow.turns;
    w.play({"WAIT", "WAIT", "J", "WAIT", "WAIT"});
    EXPECT_EQ(ow.turns, before) << "the key restarted the count";
    w.play({"U", "WAIT", "WAIT", "WAIT", EAST});
    EXPECT_EQ(ow.pending, 0) << "the pass cleared the pending unlock";
    EXPECT_EQ(ow.x, 34) << "so the arrow moved";
    EXPECT_NE(w.text().find("PASS\nCMD: "), std::string::npos) << w.text();
}

TEST_F(Overworld, PassSpendsATenthAndStarvingIsDeathButPlayGoesOn) {
    surface();
    ASSERT_EQ(w.open(), 0);
    w.play({"SP", "P"});
    EXPECT_EQ(w.food(), 40000u - 20u);
    EXPECT_EQ(ow.turns, 2);
    w.ds(KR_DS_FOOD) = 0;
    w.ds(KR_DS_FOOD + 1) = 0;
    w.ds(KR_DS_FOOD + 2) = 0x05;
    w.ds(KR_DS_EXP + 1) = 0x42;
    w.play({"SP", EAST});
    EXPECT_EQ(w.hp(), 0);
    EXPECT_EQ(w.food(), 0u);
    EXPECT_EQ(w.ds(KR_DS_EXP + 1), 0);
    EXPECT_EQ(ow.x, 34) << "the dead character still walks";
    EXPECT_NE(w.g.screen().find("ROWAN IS DEAD!"), std::string::npos);
    EXPECT_EQ(ow.turns, 4);
}

TEST_F(Overworld, ParalysedLegsOnlyTickTheCountdowns) {
    surface();
    ASSERT_EQ(w.open(), 0);
    const uint8_t locks[4] = {2, 3, 0, 1};
    std::memcpy(&w.ds(KR_DS_TIME_STOP), locks, 4);
    uint32_t rolls = ctx.rolls;
    w.play({EAST});
    EXPECT_EQ(ow.x, 33);
    EXPECT_EQ(w.food(), 40000u);
    EXPECT_EQ(ow.turns, 0) << "no creature turn";
    EXPECT_EQ(ctx.rolls, rolls);
    const uint8_t after[4] = {1, 2, 0, 0};
    EXPECT_EQ(std::memcmp(&w.ds(KR_DS_TIME_STOP), after, 4), 0);
    EXPECT_EQ(w.text(), "\n\nCMD: EAST--PARALIZED!\nCMD:\n");
}

// The view around the player, cells beyond a site's map as tile 2, and the player's cell always
// drawn with tile 60 whatever it rides.
TEST_F(Overworld, DrawShowsTheViewTheTextRowsAndThePlayerAsTile60) {
    SectorMap map(0x0C);                     // tile 3
    map.set(34, 23, 0x04).set(33, 23, 0x44); // a swamp east; the player stands on a horse
    surface(map);
    ASSERT_EQ(w.open(), 0);
    w.ds(KR_DS_TRANSPORT) = 0x22;
    kr_overworld_draw(&ctx, w.ow.get());
    kr_overworld_frame(&ctx, w.ow.get()); // headless, the frame is composed when it is asked for
    kr_tileset tiles;
    ASSERT_EQ(kr_tiles_builtin(&tiles), 0);
    kr_frame expect{};
    auto tile_at = [&](int tile, int col, int row) {
        kr_frame_blit_tile(&expect, &tiles, tile, col * 16, row * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int p = (row * 16 + y) * 320 + col * 16 + x;
                if (ow.pixels.pixels[p] != expect.pixels[p]) return false;
            }
        return true;
    };
    EXPECT_TRUE(tile_at(60, 9, 5));
    EXPECT_TRUE(tile_at(1, 10, 5));
    EXPECT_TRUE(tile_at(3, 0, 0));
    EXPECT_EQ(w.ds(KR_DS_VIEW_XY), 33);
    EXPECT_EQ(w.ds(KR_DS_VIEW_XY + 1), 23);
    kr_frame text{};
    kr_font_draw_vram_rows(&text, &ctx.vram, 20, 24);
    EXPECT_EQ(std::memcmp(ow.pixels.pixels + 160 * 320, text.pixels + 160 * 320, 40 * 320), 0);

    ow.edge = 4; // inside a site the cells beyond row 63 show tile 2
    ow.y = 62;
    kr_overworld_draw(&ctx, w.ow.get());
    kr_overworld_frame(&ctx, w.ow.get());
    EXPECT_EQ(ow.view.cells[9 * 20 + 9], 4);
}

// Every creature turn on the surface lets one creature arrive: one draw when the first byte is
// above 62, two otherwise, and spawn_count back where it was when the cell was wrong. Time
// stands still and the player is in woods where no creature arrives, so the arrivals never
// come near enough to draw for themselves.
TEST_F(Overworld, ArrivalsDrawWhatTheTableSays) {
    SectorMap map(0x08);
    for (int r = 21; r <= 25; ++r)
        for (int c = 31; c <= 35; ++c)
            map.set(c, r, 0x0C);
    surface(map);
    kr_test::write_monx(w.data(), 3, 0, {});
    ASSERT_EQ(w.open(), 0);
    w.ds(KR_DS_TIME_STOP) = 100;
    for (int turn = 0; turn < 40; ++turn) {
        kr_ctx peek = ctx; // the next two bytes, drawn on a copy
        unsigned first = kr_rand_byte_at(&peek, "peek"), second = kr_rand_byte_at(&peek, "peek");
        uint32_t rolls = ctx.rolls;
        uint8_t count = w.ds(KR_DS_SPAWN_COUNT);
        uint8_t code = first <= 62 ? ow.map[(second & 63) * 64 + first] : 0xFF;
        int free_slots = 0;
        for (int s = 1; s < 32; ++s)
            free_slots += w.ds(KR_DS_MON_TYPE + s) == 0;
        w.play({"SP"});
        uint32_t drawn = ctx.rolls - rolls;
        if (!free_slots) {
            EXPECT_EQ(drawn, 0u);
            continue;
        }
        EXPECT_EQ(drawn, first > 62 ? 1u : 2u) << turn;
        bool arrived = first <= 62 && second < 128 &&
                       kr_spawn_arm_for(static_cast<uint8_t>(count + 1)).map_code == code;
        EXPECT_EQ(w.ds(KR_DS_SPAWN_COUNT), arrived ? count + 1 : count) << turn;
        if (arrived) {
            EXPECT_EQ(ow.monx_dirty, 1) << "an arrival is stored";
        }
    }
}

TEST_F(Overworld, GhostAndUnstampedCountsReachTheStateJson) {
    surface();
    kr_test::write_monx(w.data(), 3, 0, {{1, 40, 23, 20, 0x40}});
    ASSERT_EQ(w.open(), 0);
    w.ds(KR_DS_TIME_STOP) = 5; // the creature stays, so no restamp wipes the stray cell
    EXPECT_EQ(ctx.unstamped_at_load, 0);
    // Cells no creature explains, each counted once: one inside the first eight, one that starts
    // the next eight, and the map's last.
    ow.map[5] = ow.map[8] = ow.map[4095] = 0x30;
    w.play({"SP"});
    EXPECT_EQ(ctx.ghosts, 3);
    char json[8192];
    kr_state_json(&ctx, json, sizeof json);
    EXPECT_NE(std::string(json).find("\"ghosts\":3,"), std::string::npos) << json;
}

TEST_F(Overworld, StatusScreenAndBackRestoresGridCursorAndMargins) {
    surface();
    ASSERT_EQ(w.open(), 0);
    w.play({"J"});
    std::string before = w.g.screen();
    uint8_t col = w.ds(KR_DS_TEXT_COL), row = w.ds(KR_DS_TEXT_ROW);
    w.ds(KR_DS_LEFT_MARGIN) = 2;
    w.play({"Z", "X"});
    EXPECT_NE(w.g.trace().find("text=ROWAN"), std::string::npos) << "the sheet was drawn";
    EXPECT_EQ(w.g.screen(), before);
    EXPECT_EQ(w.ds(KR_DS_RIGHT_MARGIN), 29);
    EXPECT_EQ(w.ds(KR_DS_LEFT_MARGIN), 2);
    EXPECT_EQ(w.ds(KR_DS_TEXT_ROW), row);
    EXPECT_EQ(w.ds(KR_DS_TEXT_COL), col);
}

// With --ega the view is drawn from the EGA tiles, Ctrl-T steps to the next theme without a
// turn, and Ctrl-Q ends the loop with --dev.
TEST_F(Overworld, EgaThemesAndDeveloperKeys) {
    std::string themes = w.g.dir.file("themes");
    std::filesystem::create_directories(themes + "/EGATHEME.ALT");
    kr_test::write_bytes(themes + "/EGATILES", std::vector<uint8_t>(8192, 0x11));
    kr_test::write_bytes(themes + "/EGATHEME.ALT/EGATILES", std::vector<uint8_t>(8192, 0x22));
    ctx.opt.ega = 1;
    ctx.opt.ega_theme_dir = themes.c_str();
    surface();
    ASSERT_EQ(w.open(), 0);
    EXPECT_EQ(ow.ega_on, 1);
    EXPECT_STREQ(ow.ega_theme_name, "default");
    kr_overworld_draw(&ctx, w.ow.get());
    EXPECT_EQ(kr_overworld_frame(&ctx, w.ow.get())->pixels[0], 1)
        << "EGA colour 1 from the default theme";
    ctx.opt.dev = 1;
    w.play({"0x14", "0x11", "J"});
    EXPECT_STREQ(ow.ega_theme_name, "alt");
    EXPECT_EQ(kr_overworld_frame(&ctx, w.ow.get())->pixels[0], 2);
    EXPECT_EQ(w.g.row(20).substr(0, 14), "EGA THEME: alt");
    EXPECT_EQ(w.g.trace().find("text=JUMP"), std::string::npos) << "Ctrl-Q ended the loop";
    EXPECT_EQ(ow.turns, 0);

    std::string none = w.g.dir.file("none");
    ctx.opt.ega_theme_dir = none.c_str(); // no tiles: CGA, and the run goes on
    EXPECT_EQ(w.open(), 0);
    EXPECT_EQ(ow.ega_on, 0);
}

// The demonstration world: from the start, onto the horse east of it, west along the road,
// off the horse and into Brackenford (the town at column 30, row 19).
TEST(OverworldDemo, RideToTheTownAndEnterIt) {
    World w;
    std::filesystem::copy(KR_WORLD_DIR, w.data(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    kr_test::put_character(w.ctx, 3, 0, 33, 23);
    ASSERT_EQ(w.open(), 0) << w.ow->message;
    w.play({EAST, EAST, EAST, "0xF0", "B", WEST, WEST, WEST, WEST, WEST, WEST, "X", "0xF0", "0xF0",
            "0xF0", "E"});
    EXPECT_EQ(w.ow->cur_site, 2) << w.text();
    EXPECT_EQ(w.ow->map_sector, 0x0203);
    EXPECT_EQ(w.ds(KR_DS_PLAYER_XY) * 100 + w.ds(KR_DS_PLAYER_XY + 1), 3019);
    EXPECT_EQ(w.food(), 40000u - 7 * 19 - 6 * 38) << "seven steps on foot, six on horseback";
    EXPECT_EQ(kr_test::read_map(w.data(), 3, 0).at(30, 22), 0x44) << "the horse left on the road";
}

// The real kr: the map dump, the frame dump, the per-turn log and the DS checkpoint.
struct OverworldCli : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    void SetUp() override {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        SectorMap map;
        map.set(34, 23, 0x04);
        kr_test::write_map(data, 3, 0, map);
    }
    std::string script(const Keys &keys) {
        std::string text;
        for (const auto &k : keys)
            text += k + "\n";
        write_file(dir.file("keys"), text);
        return dir.file("keys");
    }
    kr_test::RunResult play(const Keys &keys, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--headless", "--cleanroom", "--play-map",
                                         "--data-dir", data,          "--save-dir",
                                         saves,        "--script",    script(keys)};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_kr(args);
    }
    void character() {
        kr_ctx ctx;
        kr_ctx_reset(&ctx);
        kr_test::put_character(ctx, 3, 0, 33, 23);
        kr_test::write_player(ctx, saves);
    }
};

TEST_F(OverworldCli, DumpMapAndDumpFrameWriteTheView) {
    auto r = run_kr({"--cleanroom", "--data-dir", data, "--save-dir", saves, "--dump-map",
                     dir.file("map.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("overworld: sector 30 via mapx, cleanroom tiles, 0 creatures (no monx "
                         "file) -> " +
                         dir.file("map.ppm") + "\n"),
              std::string::npos)
        << r.err;
    std::string ppm = read_file(dir.file("map.ppm"));
    ASSERT_EQ(ppm.size(), 192015u);
    EXPECT_EQ(ppm.substr(0, 15), "P6\n320 200\n255\n");

    character();
    r = play({EAST, "J"}, {"--dump-frame", dir.file("frame.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("overworld: sector 30 via mapx"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("frame.ppm")).size(), 192015u);
    EXPECT_NE(read_file(dir.file("frame.ppm")), ppm) << "the walk shows in the frame";

    r = run_kr({"--cleanroom", "--data-dir", data, "--dump-map", dir.file("no/such/map.ppm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("overworld: could not write " + dir.file("no/such/map.ppm")),
              std::string::npos);
}

TEST_F(OverworldCli, PlayMapWithoutItsSectorFailsTheRun) {
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_test::put_character(ctx, 2, 0, 33, 23); // era 2 has no sector files here
    kr_test::write_player(ctx, saves);
    auto r = play({"J"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("overworld: sector 20: no such sector file (content directory " + data + ")\n"),
        std::string::npos)
        << r.err;
}

TEST_F(OverworldCli, DebugCliLogsEachNewTurnUpToTheLimit) {
    character();
    std::string logs = dir.file("logs");
    auto r = play({"SP", "J", EAST, "SP", "SP"}, {"--debug-path", logs, "--debug-limit", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    for (const auto &run_dir : std::filesystem::directory_iterator(logs))
        for (const auto &f : std::filesystem::directory_iterator(run_dir))
            files.push_back(f.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"turn-00001.json", "turn-00001.ppm",
                                               "turn-00002.json", "turn-00002.ppm"}));
    EXPECT_EQ(count_of(r.err, "kr: --debug stopped after 2 turns"), 1) << r.err;

    write_file(dir.file("blocker"), "x");
    r = play({"SP", "SP"}, {"--debug-path", dir.file("blocker")});
    EXPECT_EQ(count_of(r.err, "kr: --debug cannot write into " + dir.file("blocker")), 1) << r.err;
}

// Every move on the surface is followed by an arrival attempt: one or two draws, and the roll
// trace names each.
TEST_F(OverworldCli, RollTraceShowsTheArrivals) {
    character();
    kr_test::write_bytes(data + "/monx30", std::vector<uint8_t>(256, 0));
    auto r = play({EAST, WEST, EAST, WEST, EAST}, {"--trace-rolls", dir.file("rolls")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = kr_test::split_lines(read_file(dir.file("rolls")));
    EXPECT_GE(lines.size(), 5u);
    EXPECT_LE(lines.size(), 10u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::to_string(i + 1) + " kr_monsters_wander");
}

TEST_F(OverworldCli, DsCheckpointResumesWhereTheRunStopped) {
    character();
    auto r = play({EAST, EAST, SOUTH}, {"--dump-ds", dir.file("ds")});
    ASSERT_EQ(r.status, 0) << r.err;
    r = play({}, {"--load-ds", dir.file("ds"), "--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"pos\":{\"x\":35,\"y\":24}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"hp\":395"), std::string::npos) << "the swamp on the way";

    std::string ds = read_file(dir.file("ds"));
    ds[2 * KR_DS_ERA + 1] = '2'; // the checkpoint names era 2
    write_file(dir.file("ds2"), ds);
    r = play({}, {"--load-ds", dir.file("ds2")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kr: checkpoint names sector 20 but the world loaded 30; point "
                         "--data-dir at the sector the recording used\n"),
              std::string::npos)
        << r.err;
}

} // namespace

namespace {

// Ctrl-Q is the player's quit in enhanced fidelity: it saves as Q does and ends the run (status
// 0); in original fidelity it is an unknown command, as in the DOS program, and the run goes on.
TEST_F(OverworldCli, CtrlQSavesAndQuitsInEnhancedFidelityOnly) {
    character();
    const std::string before = read_file(saves + "/PLAYER");
    auto r = play({"SP", "0x11", "0xF3", "0xF3"}, {"--dump-state"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(saves + "/PLAYER"), before);                // nothing saved
    EXPECT_NE(r.out.find("\"pos\":{\"x\":35,"), std::string::npos); // the run went on

    r = play({"SP", "0x11", "0xF3", "0xF3"}, {"--enhanced", "--dump-state"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string after = read_file(saves + "/PLAYER");
    ASSERT_EQ(after.size(), 384u);
    EXPECT_NE(after, before);                                       // the PASS's food is saved
    EXPECT_EQ(after[0x24] * 100 + after[0x25], 3323);               // where Ctrl-Q was pressed
    EXPECT_NE(r.out.find("\"pos\":{\"x\":33,"), std::string::npos); // the arrows never came
}

} // namespace
