// Space travel: the rules of the world table, fuel, course, descent and landing, then the real
// kr flying small worlds of the tests' own: launch with its commit step, hyperwarp on and off
// course with the draws it makes, the sun and deep space, the descent and its landing cells,
// landing on Earth, and the parked rocket found again on resume.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/space.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::count_of;
using kr_test::read_file;
using kr_test::SectorMap;
using Keys = std::vector<std::string>;

constexpr uint8_t GRASS = 0x08, WOODS = 0x0C, ROCKET = 0x50;
constexpr int ANKH = 7, TRI_LITHIUM = 15;

TEST(SpaceRules, TheWorldTableAndTheSun) {
    struct World {
        int xeno, yako, zabo, index;
    } worlds[] = {
        {6, 6, 6, 0},  {5, 4, 5, 1},  {3, 3, 4, 2},  {6, 2, 3, 3}, {1, 3, 4, 4},
        {2, 8, 5, 5},  {9, 4, 6, 6},  {4, 0, 5, 7},  {0, 1, 4, 8}, {9, 9, 9, 9},
        {4, 4, 4, 10}, {0, 0, 0, 10}, {6, 6, 5, 10},
    };
    for (const World &w : worlds)
        EXPECT_EQ(kr_space_world_at(w.xeno, w.yako, w.zabo), w.index) << w.xeno << w.yako << w.zabo;
    const uint8_t sun[3] = {4, 4, 4}, near[3] = {4, 4, 5};
    EXPECT_EQ(kr_space_is_sun(sun), 1);
    EXPECT_EQ(kr_space_is_sun(near), 0);
    for (int p = 0; p <= 10; ++p) {
        EXPECT_EQ(kr_space_dive_sector(p), p == 0 ? 40 : p * 10);
        EXPECT_EQ(kr_space_dive_allowed(p), p == 10 ? 0 : 1);
    }
    for (int a = 0; a <= 6; ++a)
        EXPECT_EQ(kr_space_armour_ok(a), a > 4 ? 1 : 0);
}

// On course while the fuel left (a BCD byte) AND 3 is not 0; otherwise the random bytes AND 7.
TEST(SpaceRules, CourseByTheFuelLeft) {
    const uint8_t random3[3] = {0xFF, 0x08, 0x13};
    struct Case {
        uint8_t fuel;
        int result;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0x03, 1}, {0x04, 2}, {0x07, 1},
                 {0x08, 2}, {0x10, 2}, {0x13, 1}, {0x20, 2}, {0x99, 1}};
    for (const Case &c : cases) {
        uint8_t to[3] = {6, 2, 3};
        EXPECT_EQ(kr_space_hyperwarp(c.fuel, random3, to), c.result) << int(c.fuel);
        const uint8_t want_off[3] = {7, 0, 3}, want_on[3] = {6, 2, 3};
        const uint8_t *want = c.result == 2 ? want_off : want_on;
        EXPECT_TRUE(to[0] == want[0] && to[1] == want[1] && to[2] == want[2]) << int(c.fuel);
    }
}

// Two rows down a step, one column right on every row that is a multiple of 8: the first 32
// steps from (0, 0) run (0, 2) .. (0, 6), (1, 8) .. (1, 14), ... (7, 62), (8, 0).
TEST(SpaceRules, DescentPathAndLandingGround) {
    int col = 0, row = 0;
    for (int step = 1; step <= 33; ++step) {
        kr_space_descent_step(&col, &row);
        int want_row = (2 * step) % 64, want_col = step / 4;
        EXPECT_EQ(col * 100 + row, want_col * 100 + want_row) << step;
    }
    col = 63;
    row = 62;
    kr_space_descent_step(&col, &row);
    EXPECT_EQ(col * 100 + row, 0) << "both wrap";
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(kr_space_dive_survives(static_cast<uint8_t>(b)), b == 0x08 || b == 0x88) << b;
}

// The real kr on a world of the test's own: a character with an ANKH and some TRI-LITHIUM.
struct Space : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    kr_ctx rec;
    void SetUp() override {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        kr_ctx_reset(&rec);
    }
    void character(int era, int col, int row, uint8_t fuel, int planet = 0) {
        kr_test::put_character(rec, era, 0, col, row);
        rec.ds[KR_DS_ITEMS + ANKH] = 1;
        rec.ds[KR_DS_ITEMS + TRI_LITHIUM] = fuel;
        rec.ds[KR_DS_PLANET] = static_cast<uint8_t>(planet);
        kr_test::write_player(rec, saves);
    }
    // A surface of grass with the rocket at (col, row).
    void earth(int era, int col, int row) {
        kr_test::write_map(data, era, 0, SectorMap(GRASS).set(col, row, ROCKET));
    }
    void planet(int n, const SectorMap &map) {
        kr_test::write_bytes(data + "/mapg" + std::to_string(n) + "0", map.bytes);
    }
    kr_test::RunResult play(const Keys &keys, std::vector<std::string> extra = {}) {
        std::string text;
        for (const auto &k : keys)
            text += k + "\n";
        kr_test::write_file(dir.file("keys"), text);
        std::vector<std::string> args = {"--headless",
                                         "--cleanroom",
                                         "--play-map",
                                         "--data-dir",
                                         data,
                                         "--save-dir",
                                         saves,
                                         "--script",
                                         dir.file("keys"),
                                         "--trace=" + dir.file("trace"),
                                         "--trace-rolls",
                                         dir.file("rolls"),
                                         "--dump-ds",
                                         dir.file("ds"),
                                         "--dump-state"};
        args.insert(args.end(), extra.begin(), extra.end());
        return kr_test::run_kr(args);
    }
    // Every text the game printed, one per call, joined by "|" (a carriage return in a text
    // shows as "|" too); the status panel's numbers left out.
    std::string said() {
        std::string out;
        for (const std::string &line : kr_test::split_lines(read_file(dir.file("trace")))) {
            size_t at = line.find("text=");
            if (at == std::string::npos) continue;
            std::string t = line.substr(at + 5);
            if (t.size() == 9 && t[4] == '=') continue;
            out += (out.empty() ? "" : "|") + t;
        }
        return out;
    }
    std::vector<std::string> rolls() { return kr_test::split_lines(read_file(dir.file("rolls"))); }
    // A DS byte at the end of the run (the --dump-ds file).
    int ds(int offset) { return std::stoi(read_file(dir.file("ds")).substr(2 * offset, 2), 0, 16); }
    // A byte of the stored PLAYER record, by its DS offset.
    int stored(int offset) {
        return static_cast<uint8_t>(read_file(saves + "/PLAYER")[offset - KR_DS_PLAYER_RECORD]);
    }
};

// Launch from Earth: the rocket's cell and the character are committed before the fuel is
// spent; a landing request over Earth comes down in the age to come (era 4), and a key on the
// first step of the descent sets the rocket down at (0, 2).
TEST_F(Space, LaunchFromEarthCommitsThenLandsInEra4) {
    earth(3, 33, 23);
    kr_test::write_map(data, 4, 0, SectorMap(GRASS));
    character(3, 33, 23, 0x09);
    auto r = play({"B", "L", "L", "SP"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("BOARD| ROCKET|CMD: |LAUNCH--ROCKET|PREPARE FOR LAUNCH!|  FUEL=7|"
                          "  XENO=6|  YAKO=6|  ZABO=6|HYPERWARP ENGAGED!|CMD: |"
                          "LANDING REQUESTED!|(PRESS ANY KEY)|CMD: "),
              std::string::npos)
        << said();
    EXPECT_NE(r.out.find("\"sector\":\"04 00\""), std::string::npos) << "era 4, the surface";
    EXPECT_NE(r.out.find("\"pos\":\"00 02\""), std::string::npos);
    EXPECT_NE(r.out.find("\"stamp\":\"28\""), std::string::npos) << "still in the rocket";
    EXPECT_EQ(ds(KR_DS_ITEMS + TRI_LITHIUM), 0x08);
    EXPECT_EQ(ds(KR_DS_ROCKET_PARKED), 0) << "down on Earth";
    EXPECT_EQ(ds(KR_DS_PLANET), 0);
    // The commit step at the launch: PLAYER with the rocket's cell, fuel not yet spent, and the
    // map without the rocket that was boarded.
    EXPECT_EQ(stored(KR_DS_ROCKET_PARKED), 1);
    EXPECT_EQ(stored(KR_DS_ROCKET_XY) * 100 + stored(KR_DS_ROCKET_XY + 1), 3323);
    EXPECT_EQ(stored(KR_DS_ITEMS + TRI_LITHIUM), 0x09);
    EXPECT_EQ(kr_test::read_map(data, 3, 0).at(33, 23), GRASS);
    EXPECT_TRUE(rolls().empty()) << "nothing in space draws but the hyperwarp";
}

// A key that is no rocket command: the DOS loop prints its prompt again before the next key;
// enhanced fidelity leaves the prompt standing.
TEST_F(Space, TheRocketsPromptAfterAKeyThatIsNoCommand) {
    for (bool enhanced : {false, true}) {
        earth(3, 33, 23);
        kr_test::write_map(data, 4, 0, SectorMap(GRASS));
        character(3, 33, 23, 0x09);
        auto r =
            play({"B", "L", "Z", "L", "SP"}, {"--fidelity", enhanced ? "enhanced" : "original"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(said().find(enhanced ? "HYPERWARP ENGAGED!|CMD: |LANDING REQUESTED!"
                                       : "HYPERWARP ENGAGED!|CMD: |CMD: |LANDING REQUESTED!"),
                  std::string::npos)
            << said();
    }
}

// On course to Mars (6, 2, 3) from the third age: three draws through the random seam, the
// orbit, the descent over Mars's own map to the landing cell where the key came (0x88 counts as
// landing ground), the rocket parked there. The save that follows (enhanced mode) stores Mars's
// sector, and the game resumed from it stands on Mars with the rocket beside... under the player.
TEST_F(Space, HyperwarpToMarsLandParkAndResume) {
    earth(2, 10, 10);
    planet(3, SectorMap(WOODS).set(0, 2, GRASS).set(0, 4, GRASS).set(0, 6, 0x88));
    character(2, 10, 10, 0x09);
    auto r = play({"B", "L", "0xF0", "H", "X", "6", "2", "3", "L", "WAIT", "WAIT", "SP", "Q"},
                  {"--enhanced"}); // the original rules save on Earth only, and on foot
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("|CMD: |CLIMB|CMD: |HYPERWARP TO:|XENO=| YAKO=| ZABO=|PREPARE FOR "
                          "HYPERWARP!|HYPERWARP ENGAGED!|YOU ARE ORBITING |MARS.|CMD: |"
                          "LANDING REQUESTED!|(PRESS ANY KEY)|CMD: |QUIT OR SAVE GAME."),
              std::string::npos)
        << said();
    EXPECT_EQ(rolls(), (std::vector<std::string>{"1 seam_rand_byte", "2 seam_rand_byte",
                                                 "3 seam_rand_byte"}));
    EXPECT_EQ(count_of(read_file(dir.file("trace")), "seam=rand_byte asm=5217"), 3);
    EXPECT_NE(r.out.find("\"sector\":\"03 00\""), std::string::npos);
    EXPECT_NE(r.out.find("\"pos\":\"00 06\""), std::string::npos) << "two steps without a key";
    EXPECT_EQ(ds(KR_DS_PLANET), 3);
    EXPECT_EQ(ds(KR_DS_ITEMS + TRI_LITHIUM), 0x07);
    EXPECT_EQ(stored(KR_DS_ERA), 3) << "Mars's sector, not the third age's";
    EXPECT_EQ(stored(KR_DS_ROCKET_PARKED), 1);
    EXPECT_EQ(stored(KR_DS_ROCKET_XY) * 100 + stored(KR_DS_ROCKET_XY + 1), 6);
    EXPECT_EQ(kr_test::read_map(data, 2, 0).at(10, 10), GRASS) << "the rocket left the third age";

    // Resumed: on Mars, in the rocket where it landed, and no second rocket under it: nothing
    // to board, and X gets off, leaving the rocket standing.
    r = play({"B"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("BOARD| WHAT?|CMD: "), std::string::npos) << said();
    EXPECT_NE(r.out.find("\"stamp\":\"28\""), std::string::npos);
    EXPECT_NE(r.out.find("\"pos\":\"00 06\""), std::string::npos);
    std::vector<uint8_t> mars = kr_test::read_bytes(data + "/mapg30");
    mars[6 * 64] = GRASS; // ground that X may leave the rocket on
    kr_test::write_bytes(data + "/mapg30", mars);
    r = play({"X", "B"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("X-IT|CMD: |BOARD| ROCKET|CMD: "), std::string::npos) << said();
}

// Fuel 6: the launch leaves 5, the jump 4, and 4 AND 3 is 0: off course to the three draws AND
// 7; with seed 0 they are 2, 3, 4, which is deep space, where landing is refused. The next jump
// (fuel 3) aims at the sun: hit, and deep space again.
TEST_F(Space, OffCourseTheSunAndDeepSpace) {
    earth(3, 33, 23);
    character(3, 33, 23, 0x06);
    auto r = play({"B", "L", "H", "6", "6", "6", "L", "H", "4", "4", "4", "L"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("HYPERWARP ENGAGED!|SHIP OFF COURSE!|YOU ARE IN DEEP SPACE.|CMD: |"
                          "LANDING REQUESTED!|REQUEST DENIED!|CMD: |HYPERWARP TO:"),
              std::string::npos)
        << said();
    EXPECT_NE(said().find("HYPERWARP ENGAGED!|U HIT THE SUN!|YOU ARE IN DEEP SPACE.|CMD: |"
                          "LANDING REQUESTED!|REQUEST DENIED!|CMD: |CMD: "),
              std::string::npos)
        << "the input ended in orbit: " << said();
    EXPECT_EQ(count_of(said(), "SHIP OFF COURSE!"), 1) << "fuel 3 keeps the course";
    EXPECT_EQ(rolls().size(), 6u);
    EXPECT_EQ(ds(KR_DS_PLANET), 10);
    EXPECT_EQ(ds(KR_DS_ITEMS + TRI_LITHIUM), 0x03);
    EXPECT_NE(r.out.find("\"sector\":\"03 00\""), std::string::npos) << "still the era left";
}

TEST_F(Space, NoFuelNoLaunchAndTheLastUnitIsNeverJumped) {
    earth(3, 33, 23);
    character(3, 33, 23, 0x00);
    auto r = play({"B", "L"});
    EXPECT_NE(said().find("LAUNCH--ROCKET|A METALLIC VOICE SAYS:|SHIP INCAPABLE OF LAUNCH!|CMD: "),
              std::string::npos)
        << said();
    EXPECT_EQ(stored(KR_DS_ROCKET_PARKED), 0) << "no launch, no commit";

    character(3, 33, 23, 0x01);
    r = play({"B", "L", "H", "H"});
    EXPECT_NE(said().find("  FUEL=0|"), std::string::npos) << said();
    EXPECT_EQ(count_of(said(), "NO FUEL!"), 2);
    EXPECT_EQ(ds(KR_DS_ITEMS + TRI_LITHIUM), 0);
    EXPECT_TRUE(rolls().empty());
}

// A key over anything but landing ground is a crash: the character dies on the spot.
TEST_F(Space, CrashLandingKillsTheCharacter) {
    // The DOS descent is over the map that is loaded, the enhanced one over era 4's: woods both.
    kr_test::write_map(data, 4, 0, SectorMap(WOODS));
    for (const char *fidelity : {"original", "enhanced"}) {
        kr_test::write_map(data, 3, 0, SectorMap(WOODS).set(33, 23, ROCKET));
        character(3, 33, 23, 0x09);
        auto r = play({"B", "L", "L", "SP"}, {"--fidelity", fidelity});
        EXPECT_NE(said().find("(PRESS ANY KEY)|ROWAN| IS DEAD!|CMD: "), std::string::npos)
            << said();
        EXPECT_EQ(ds(KR_DS_HP) + ds(KR_DS_HP + 1), 0);
    }
}

// Launching from a planet writes nothing and keeps the rocket's old parking place; a landing
// whose sector cannot be read leaves the rocket in orbit.
TEST_F(Space, LaunchFromAPlanetAndALandingThatCannotLoad) {
    planet(5, SectorMap(GRASS).set(20, 20, ROCKET));
    character(5, 20, 20, 0x09, 5);
    rec.ds[KR_DS_ROCKET_PARKED] = 1;
    rec.ds[KR_DS_ROCKET_XY] = 20;
    rec.ds[KR_DS_ROCKET_XY + 1] = 20;
    kr_test::write_player(rec, saves);
    std::string before = read_file(saves + "/PLAYER");
    auto r =
        play({"B", "L", "H", "6", "6", "6", "L", "H", "2", "8", "5", "L", "SP"}, {"--enhanced"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(said().find("ORBITING |EARTH.|CMD: |LANDING REQUESTED!|[engine] sector 40 not "
                          "loaded|CMD: |HYPERWARP TO:"),
              std::string::npos)
        << said();
    EXPECT_NE(r.err.find("site: sector 40: no such sector file"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(saves + "/PLAYER"), before);
    EXPECT_NE(r.out.find("\"sector\":\"05 00\""), std::string::npos) << "back down on Saturn";
    EXPECT_EQ(ds(KR_DS_ROCKET_XY) * 100 + ds(KR_DS_ROCKET_XY + 1), 2);
}

} // namespace
