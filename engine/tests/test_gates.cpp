// The time gates on small worlds of the tests' own: the gate clock, the cell the view marks, the
// transit for every era and phase, and what keeps the player where they stood.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/gates.h"
#include "game/movement.h"
#include "game/view.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::SectorMap;
using kr_test::World;

constexpr const char *EAST = "0xF3", *WEST = "0xF2";
constexpr uint8_t GRASS = 0x08, MOUNTAIN = 0x10;

struct Gates : ::testing::Test {
    World w;
    kr_ctx &ctx = w.ctx;
    kr_overworld &ow = *w.ow;
    void SetUp() override {
        for (int era = 0; era <= 4; ++era)
            kr_test::write_map(w.data(), era, 0, SectorMap(GRASS));
    }
    // Opens the record at the cell of era with the gate clock at phase and timer.
    void stand(int era, int col, int row, int phase, int timer) {
        kr_test::put_character(ctx, era, 0, col, row);
        w.ds(KR_DS_GATE_PHASE) = static_cast<uint8_t>(phase);
        w.ds(KR_DS_GATE_TIMER) = static_cast<uint8_t>(timer);
        ASSERT_EQ(w.open(), 0) << ow.message;
    }
    int phase() { return w.ds(KR_DS_GATE_PHASE); }
    int timer() { return w.ds(KR_DS_GATE_TIMER); }
};

TEST(GateRules, SlotOfAPhaseAndCellsBeyondTheTable) {
    const int slots[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(kr_gate_slot(p), slots[p]) << p;
    int col = -1, row = -1;
    EXPECT_EQ(kr_gate_cell(5, 0, &col, &row), 0);
    EXPECT_EQ(kr_gate_cell(0, 4, &col, &row), 0);
    EXPECT_EQ(col, -1);
    EXPECT_EQ(kr_gate_partner_era(0, 0), -1);
    EXPECT_EQ(kr_gate_partner_era(9, 2), -1);
}

// Every era and phase, from the table of gate cells and the partner rule: stepping onto the
// gate that shows either carries the player to the same slot of the partner era (the clock
// reset and moved on once) or leaves them on the gate with the clock running.
TEST_F(Gates, TransitForEveryEraAndPhase) {
    struct Case {
        int era, phase, col, row; // the gate that shows
        int to, to_col, to_row;   // -1: it leads nowhere
    } cases[] = {
        {0, 0, 29, 56, -1, 0, 0},  {0, 2, 31, 56, -1, 0, 0},  {0, 4, 33, 56, -1, 0, 0},
        {0, 6, 35, 56, -1, 0, 0},  {1, 0, 34, 8, -1, 0, 0},   {1, 2, 47, 28, 2, 48, 24},
        {1, 4, 36, 56, -1, 0, 0},  {1, 6, 20, 37, -1, 0, 0},  {2, 0, 16, 16, -1, 0, 0},
        {2, 2, 48, 24, 1, 47, 28}, {2, 4, 42, 24, 3, 33, 23}, {2, 6, 19, 52, -1, 0, 0},
        {3, 0, 56, 52, -1, 0, 0},  {3, 2, 28, 12, -1, 0, 0},  {3, 4, 33, 23, 2, 42, 24},
        {3, 6, 20, 52, -1, 0, 0},  {4, 0, 18, 23, -1, 0, 0},  {4, 2, 50, 34, -1, 0, 0},
        {4, 4, 52, 24, -1, 0, 0},  {4, 6, 8, 11, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "era " << c.era << " phase " << c.phase);
        stand(c.era, c.col - 1, c.row, c.phase, 5);
        ow.gates_shown = 1;
        int col = 0, row = 0;
        ASSERT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 1);
        EXPECT_EQ(col * 100 + row, c.col * 100 + c.row);
        w.play({EAST});
        if (c.to < 0) {
            EXPECT_EQ(w.ds(KR_DS_ERA), c.era);
            EXPECT_EQ(ow.x * 100 + ow.y, c.col * 100 + c.row);
            EXPECT_EQ(phase(), c.phase);
            EXPECT_EQ(timer(), 4);
            continue;
        }
        EXPECT_EQ(w.ds(KR_DS_ERA), c.to);
        EXPECT_EQ(ow.cur_era, c.to);
        EXPECT_EQ(ow.map_sector, c.to) << "the partner era's map is loaded";
        EXPECT_EQ(ow.x * 100 + ow.y, c.to_col * 100 + c.to_row);
        EXPECT_EQ(phase(), (c.phase + 2) & 7) << "the gate moved away at once";
        EXPECT_EQ(timer(), 7) << "reset to 8, then the move's own gate turn";
    }
}

// A new character's clock (timer 0) moves the gates on the first move; from then on every
// eighth completed move. Refused moves, PASS and commands leave the clock alone.
TEST_F(Gates, ClockMovesOnTheFirstMoveThenEveryEighth) {
    SectorMap map(GRASS);
    map.set(20, 19, MOUNTAIN);
    // Every slot taken, walled in far off: no creature arrives to come and block the walk.
    std::vector<kr_test::Creature> creatures;
    kr_test::fill_free_slots(map, creatures);
    kr_test::write_map(w.data(), 3, 0, map);
    kr_test::write_monx(w.data(), 3, 0, creatures);
    stand(3, 20, 20, 0, 0);
    int col = 0, row = 0;
    EXPECT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 0) << "no gate before the clock moves";
    w.play({"0xF0", "SP", "J"});
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(ow.gates_shown, 0);
    w.play({EAST});
    EXPECT_EQ(ow.gates_shown, 1);
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(timer(), 8);
    ASSERT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 1);
    EXPECT_EQ(col * 100 + row, 2812) << "era 3, slot 1";
    w.play({WEST, EAST, WEST, EAST, WEST, EAST, WEST});
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(timer(), 1);
    w.play({EAST});
    EXPECT_EQ(phase(), 4) << "the eighth move after the reset";
    EXPECT_EQ(timer(), 8);
}

TEST_F(Gates, ResumedGameShowsNoGateUntilTheClockResets) {
    stand(3, 20, 20, 2, 3);
    int col = 0, row = 0;
    w.play({EAST, WEST});
    EXPECT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 0);
    EXPECT_EQ(timer(), 1);
    w.play({EAST});
    EXPECT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 1);
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(col * 100 + row, 3323);
}

// The view marks the showing gate with view value 0x60 (the gate tile), only where the cell lies
// inside the view without wrapping round the map's edge.
TEST_F(Gates, ViewMarksTheGateCellWithoutWrapping) {
    stand(4, 7, 11, 6, 5); // era 4, slot 3: the gate at 8, 11
    ow.gates_shown = 1;
    kr_overworld_draw(&ctx, &ow);
    kr_overworld_frame(&ctx, &ow);
    EXPECT_EQ(ow.view.cells[5 * 20 + 10], 0x60);
    ow.x = 62; // across the edge the gate would be column 19 of the view
    kr_overworld_draw(&ctx, &ow);
    kr_overworld_frame(&ctx, &ow);
    EXPECT_EQ(ow.view.cells[5 * 20 + 19], GRASS >> 1);
    // At each edge of the view, and one cell past it (the view holds no gate then).
    struct Edge {
        int x, y, col, row; // col -1: outside the view
    } edges[] = {{17, 11, 0, 5}, {18, 11, -1, 0}, {-2 + 64, 11, -1, 0}, {7, 16, 10, 0},
                 {7, 17, -1, 0}, {7, 7, 10, 9},   {7, 6, -1, 0}};
    for (const Edge &e : edges) {
        ow.x = e.x;
        ow.y = e.y;
        kr_overworld_draw(&ctx, &ow);
        kr_overworld_frame(&ctx, &ow);
        int marked = 0;
        for (uint8_t v : ow.view.cells)
            marked += v == 0x60;
        EXPECT_EQ(marked, e.col < 0 ? 0 : 1) << e.x << "," << e.y;
        if (e.col >= 0) {
            EXPECT_EQ(ow.view.cells[e.row * 20 + e.col], 0x60) << e.x << "," << e.y;
        }
    }
    ow.y = 11;
    ow.gates_shown = 0;
    ow.x = 7;
    kr_overworld_draw(&ctx, &ow);
    kr_overworld_frame(&ctx, &ow);
    EXPECT_EQ(ow.view.cells[5 * 20 + 10], GRASS >> 1);
}

// The gates are Earth's: inside a site or on a planet none shows and none carries the player.
TEST_F(Gates, NoGateInsideASiteOrOnAPlanet) {
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x70));
    kr_test::put_character(ctx, 3, 2, 32, 23);
    w.ds(KR_DS_GATE_PHASE) = 4;
    w.ds(KR_DS_GATE_TIMER) = 1;
    ASSERT_EQ(w.open(), 0);
    ow.gates_shown = 1;
    int col = 0, row = 0;
    EXPECT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), 0);
    w.play({EAST});
    EXPECT_EQ(ow.cur_era * 100 + ow.cur_site, 302);
    EXPECT_EQ(timer(), 1) << "the clock stands still inside a site";

    // On Mars, whose sector number is era 3's, the DOS gate test shows era 3's gate and carries
    // the player onto planet 2's map; enhanced fidelity has gates on Earth only.
    kr_test::write_bytes(w.data() + "/mapg30", SectorMap(GRASS).bytes);
    kr_test::write_bytes(w.data() + "/mapg20", SectorMap(GRASS).bytes);
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced" : "original");
        ctx.opt.enhanced = enhanced ? 1 : 0;
        w.ds(KR_DS_PLANET) = 3;
        stand(3, 32, 23, 4, 5);
        EXPECT_STREQ(ow.map_label, "mapg");
        ow.gates_shown = 1;
        EXPECT_EQ(kr_gate_current_cell(&ctx, &ow, &col, &row), enhanced ? 0 : 1);
        w.play({EAST});
        EXPECT_EQ(w.ds(KR_DS_ERA), enhanced ? 3 : 2);
        EXPECT_EQ(ow.x * 100 + ow.y, enhanced ? 3323 : 4224);
    }
}

// Only the map changes with the era: the creatures stay those of the era left, but their file
// no longer goes with them. A changed map is written before it is replaced in enhanced
// fidelity only; the DOS transit dropped it.
TEST_F(Gates, TransitReloadsOnlyTheMapAndKeepsAChangedOne) {
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced" : "original");
        kr_test::write_map(w.data(), 3, 0, kr_test::SectorMap());
        kr_test::write_monx(w.data(), 3, 0, {{1, 40, 40, 20, 0x30}});
        kr_test::write_monx(w.data(), 2, 0, {{2, 10, 10, 20, 0x34}});
        w.ctx.opt.enhanced = enhanced ? 1 : 0;
        stand(3, 32, 23, 4, 5);
        ow.gates_shown = 1;
        kr_overworld_set_cell(&ow, 5, 5, 0x44); // a horse left standing
        w.play({EAST});
        ASSERT_EQ(w.ds(KR_DS_ERA), 2);
        EXPECT_EQ(kr_test::read_map(w.data(), 3, 0).at(5, 5), enhanced ? 0x44 : 0x08);
        EXPECT_EQ(ow.monx_loaded, 0);
        EXPECT_EQ(w.ds(KR_DS_MON_TYPE + 1), 0x30);
        EXPECT_EQ(w.ds(KR_DS_MON_TYPE + 2), 0);
    }
}

// A partner era whose map cannot be read, or whose gate cell the player could not enter, keeps
// the player on the gate in the era they stood in, and says so.
TEST_F(Gates, ClosedOrMissingFarSideKeepsThePlayer) {
    SectorMap era2(GRASS);
    era2.set(42, 24, MOUNTAIN);
    kr_test::write_map(w.data(), 2, 0, era2);
    stand(3, 32, 23, 4, 5); // the DOS transit puts the player on the far side's mountain
    ow.gates_shown = 1;
    w.play({EAST});
    EXPECT_EQ(w.ds(KR_DS_ERA), 2);
    EXPECT_EQ(ow.x * 100 + ow.y, 4224);
    ctx.opt.enhanced = 1;
    stand(3, 32, 23, 4, 5);
    ow.gates_shown = 1;
    w.play({EAST});
    EXPECT_EQ(w.ds(KR_DS_ERA), 3);
    EXPECT_EQ(ow.map_sector, 3);
    EXPECT_EQ(ow.x * 100 + ow.y, 3323);
    EXPECT_EQ(phase(), 4);
    EXPECT_NE(w.g.trace().find("text=[engine] the gate's far side in era 2 is closed\n"),
              std::string::npos);

    std::filesystem::remove(w.data() + "/mapx20");
    stand(3, 32, 23, 4, 5);
    ow.gates_shown = 1;
    w.play({EAST, WEST, EAST});
    EXPECT_EQ(w.ds(KR_DS_ERA), 3);
    EXPECT_EQ(ow.map[23 * 64 + 33], GRASS) << "era 3's map is still loaded";
    EXPECT_EQ(kr_test::count_of(w.g.trace(), "text=[engine] sector 20 not loaded\n"), 2);
}

// The real kr, as a player meets the first gate: a character saved one step west of the present
// age's gate with the clock at phase 2 and timer 0. The first step moves the clock to phase 4,
// which shows the gate at 33, 23; stepping back onto it leads to the third age at 42, 24, with the
// clock in the PLAYER bytes DS:006E and DS:006F.
TEST(GatesCli, ThroughTheGateOfThePresentAge) {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(saves);
    kr_test::write_map(data, 3, 0, SectorMap(GRASS));
    kr_test::write_map(data, 2, 0, SectorMap(0x28));
    kr_ctx rec;
    kr_ctx_reset(&rec);
    kr_test::put_character(rec, 3, 0, 32, 23);
    rec.ds[KR_DS_GATE_PHASE] = 2;
    auto run = [&](const std::string &keys, std::vector<std::string> extra) {
        kr_test::write_player(rec, saves);
        kr_test::write_file(dir.file("keys"), keys);
        std::vector<std::string> args = {"--headless", "--cleanroom", "--play-map",
                                         "--data-dir", data,          "--save-dir",
                                         saves,        "--script",    dir.file("keys")};
        args.insert(args.end(), extra.begin(), extra.end());
        return kr_test::run_kr(args);
    };
    // Two steps east: the gate shows one cell west of the player, view column 8 of row 5.
    auto r = run("0xF3\n0xF3\n", {"--dump-frame", dir.file("frame.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string ppm = kr_test::read_file(dir.file("frame.ppm"));
    ASSERT_EQ(ppm.size(), 192015u);
    auto cell = [&](int col, int row) {
        std::string block;
        for (int y = 0; y < 16; ++y)
            block += ppm.substr(15 + ((row * 16 + y) * 320 + col * 16) * 3, 48);
        return block;
    };
    EXPECT_NE(cell(8, 5), cell(7, 5)) << "the gate's tile on the grass";
    EXPECT_EQ(cell(7, 5), cell(10, 5));

    r = run("0xF3\n0xF2\n0xF3\nQ\n", {"--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"sector\":\"02 00\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"pos\":\"2a 18\""), std::string::npos);
    std::string player = kr_test::read_file(saves + "/PLAYER");
    EXPECT_EQ(player[KR_DS_ERA - KR_DS_PLAYER_RECORD], 2);
    EXPECT_EQ(player[KR_DS_GATE_PHASE - KR_DS_PLAYER_RECORD], 6);
    EXPECT_EQ(player[KR_DS_GATE_TIMER - KR_DS_PLAYER_RECORD], 7);
    EXPECT_EQ(player[KR_DS_PLAYER_XY - KR_DS_PLAYER_RECORD], 42);
}

// Cells of a stored map that hold a rat's tile where its stored creature file names no rat:
// creature tiles turned to terrain.
int burned_rats(const std::string &data, int era) {
    SectorMap map = kr_test::read_map(data, era, 0);
    std::vector<uint8_t> monx = kr_test::read_bytes(data + "/monx" + std::to_string(era) + "0");
    int burned = 0;
    for (int cell = 0; cell < 4096; ++cell) {
        if (map.bytes[static_cast<size_t>(cell)] != 0x30) continue;
        bool named = false;
        for (int s = 0; s < 32 && monx.size() >= 192; ++s)
            named |= monx[static_cast<size_t>(3 * 32 + s)] == 0x30 &&
                     monx[static_cast<size_t>(s)] + 64 * monx[static_cast<size_t>(32 + s)] == cell;
        burned += named ? 0 : 1;
    }
    return burned;
}

// The creatures go through the gate with the player, as in the DOS program; a kill there stores
// them and the save writes both ages. Neither age's files may keep a creature tile that their
// creature file does not name.
TEST(GatesCli, CreaturesThatTravelAreNeverBurnedIntoEitherAge) {
    for (const char *fidelity : {"original", "enhanced"}) {
        SCOPED_TRACE(fidelity);
        kr_test::SmallWorld w(3, 0, 32, 23);
        w.ds(KR_DS_GATE_PHASE) = 2;
        w.ds(KR_DS_PLAYER_STATS) = 0x40; // 16 a blow
        w.ds(KR_DS_PLAYER_STATS + 1) = 0x99;
        w.creatures = {{1, 43, 24, 10, 0x30}}; // beside the far gate's cell, once it has travelled
        SectorMap era2(GRASS);
        for (int cell = 56 * 64; cell < 4096; ++cell)
            era2.bytes[static_cast<size_t>(cell)] = MOUNTAIN;
        for (int col = 42; col <= 44; ++col)
            for (int row = 23; row <= 25; ++row) {
                w.map.set(col, row, MOUNTAIN); // the rat stays where it stands, in either age
                if (col != 42 || row != 24) era2.set(col, row, MOUNTAIN);
            }
        w.fill_free_slots();
        for (const kr_test::Creature &c : w.creatures)
            w.map.set(c.x, c.y, static_cast<uint8_t>(c.type));
        std::filesystem::create_directories(w.data());
        kr_test::write_map(w.data(), 2, 0, era2);
        kr_test::write_monx(w.data(), 2, 0, {});
        kr_test::Played p =
            w.play({EAST, WEST, EAST, "A", EAST, "Q"}, {"--fidelity", fidelity, "--seed", "3"});
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        ASSERT_NE(p.json.find("\"sector\":\"02 00\""), std::string::npos) << "through the gate";
        EXPECT_NE(p.text().find("GOLD+"), std::string::npos) << "the rat killed: " << p.text();
        EXPECT_EQ(burned_rats(w.data(), 3), 0);
        EXPECT_EQ(burned_rats(w.data(), 2), 0);
    }
}

} // namespace
