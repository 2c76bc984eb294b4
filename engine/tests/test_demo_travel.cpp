// Travel in the demonstration world, as its guide tells it: from the fresh start through the time
// gates into the third and the second age and home again, and with the ready pilot by rocket to
// every planet and back to Earth, which the rocket reaches in the age to come.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "game/gates.h"
#include "game/movement.h"
#include "game/terrain.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::World;

struct Cell {
    int col, row;
};

struct DemoTravel : ::testing::Test {
    World w;
    kr_ctx &ctx = w.ctx;
    kr_overworld &ow = *w.ow;
    // A fresh copy of the built world (play writes its files back).
    void SetUp() override {
        std::filesystem::copy(KR_WORLD_DIR, w.data(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    Cell at() const { return {ow.x, ow.y}; }
    // One arrow key towards the neighbouring cell c.
    void step(Cell c) {
        static const char *keys[3][3] = {{"", "0xF0", ""}, {"0xF2", "", "0xF3"}, {"", "0xF1", ""}};
        int dx = c.col - ow.x, dy = c.row - ow.y;
        ASSERT_TRUE((dx == 0) != (dy == 0) && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1);
        ASSERT_TRUE(kr_mode_passable(&ow, c.col, c.row, w.ds(KR_DS_TRANSPORT)))
            << c.col << "," << c.row << " in era " << ow.cur_era;
        // Time stands still for the creatures (as a STRANGE COIN makes it), so none comes to
        // stand in the guide's way: the route is about the gates.
        w.ds(KR_DS_TIME_STOP) = 20;
        w.play({keys[dy + 1][dx + 1]});
    }
    // Walks cell by cell along a row or a column to c.
    void walk_to(Cell c) {
        while (ow.x != c.col)
            step({ow.x + (c.col > ow.x ? 1 : -1), ow.y});
        while (ow.y != c.row)
            step({ow.x, ow.y + (c.row > ow.y ? 1 : -1)});
    }
    // Beside the gate cell: steps to `back` and returns until the gate shows there, then onto it.
    void through_gate(Cell gate, Cell beside, Cell back) {
        int era = ow.cur_era;
        for (int moves = 0; moves < 40 && ow.cur_era == era; ++moves) {
            int col = -1, row = -1;
            bool shows =
                kr_gate_current_cell(&ctx, &ow, &col, &row) && col == gate.col && row == gate.row;
            bool beside_now = ow.x == beside.col && ow.y == beside.row;
            if (shows && beside_now)
                step(gate);
            else
                step(beside_now ? back : beside);
        }
        ASSERT_NE(ow.cur_era, era) << "no gate opened at " << gate.col << "," << gate.row;
    }
};

// The route of the guide: a new character (saved by the form in era 2 at 20, 20, the gate clock
// at phase 0, timer 0) entering at the fresh start (33, 23) of the present age.
TEST_F(DemoTravel, TheAgesByTheirGates) {
    kr_test::put_character(ctx, 2, 0, 20, 20);
    ASSERT_EQ(kr_overworld_init(&ctx, &ow), 0) << ow.message;
    EXPECT_EQ(w.ds(KR_DS_ERA), 3) << "the gates go by the age that is open";
    through_gate({33, 23}, {34, 23}, {35, 23});
    EXPECT_EQ(ow.cur_era, 2);
    EXPECT_EQ(at().col * 100 + at().row, 4224);
    walk_to({47, 24});
    through_gate({48, 24}, {47, 24}, {46, 24});
    EXPECT_EQ(ow.cur_era, 1);
    EXPECT_EQ(at().col * 100 + at().row, 4728);
    step({46, 28});
    through_gate({47, 28}, {46, 28}, {45, 28});
    EXPECT_EQ(ow.cur_era, 2);
    EXPECT_EQ(at().col * 100 + at().row, 4824);
    walk_to({43, 24});
    through_gate({42, 24}, {43, 24}, {44, 24});
    EXPECT_EQ(ow.cur_era, 3);
    EXPECT_EQ(at().col * 100 + at().row, 3323);
    EXPECT_EQ(ow.map_sector, 3);
}

// The pilot steps onto the rocket east of her, boards and launches; a jump to each world's
// coordinates, a landing request and a key on the first step of the descent set her down at
// (0, 2) of that world's own map. From there a second flight to Earth lands in era 4.
TEST_F(DemoTravel, ThePilotReachesEveryPlanetAndComesHome) {
    const char *coords[10] = {"666", "545", "334", "623", "134", "285", "946", "405", "014", "999"};
    std::string pilot = kr_test::read_file(w.data() + "/pilot/PLAYER");
    ASSERT_EQ(pilot.size(), 384u);
    for (int planet = 1; planet <= 9; ++planet) {
        SCOPED_TRACE(testing::Message() << "planet " << planet);
        SetUp(); // the launch's commit wrote the boarded rocket's cell into the present age
        std::memcpy(ctx.ds + KR_DS_PLAYER_RECORD, pilot.data(), KR_PLAYER_RECORD_SIZE);
        ctx.opt.enhanced = 1; // the landing on a world's own map; the DOS one keeps the map
        ASSERT_EQ(w.open(), 0) << ow.message;
        auto flight = [&](const char *to) {
            std::vector<std::string> keys = {"B", "L", "H"};
            for (int i = 0; i < 3; ++i)
                keys.push_back(std::string(1, to[i]));
            keys.insert(keys.end(), {"L", "SP"});
            return keys;
        };
        std::vector<std::string> keys = flight(coords[planet]);
        keys.insert(keys.begin(), "0xF3");
        w.play(keys);
        EXPECT_EQ(w.ds(KR_DS_PLANET), planet);
        EXPECT_EQ(ow.cur_era, planet);
        EXPECT_STREQ(ow.map_label, "mapg");
        EXPECT_EQ(at().col * 100 + at().row, 2);
        EXPECT_EQ(w.ds(KR_DS_ROCKET_PARKED), 1);
        EXPECT_EQ(w.ds(KR_DS_HP), 0x04) << "alive";

        w.play({"L", "H", "6", "6", "6", "L", "SP"}); // still in the rocket
        EXPECT_EQ(w.ds(KR_DS_PLANET), 0);
        EXPECT_EQ(ow.cur_era, 4);
        EXPECT_EQ(ow.map_sector, 4);
        EXPECT_STREQ(ow.map_label, "mapx");
        EXPECT_EQ(w.ds(KR_DS_HP), 0x04);
    }
}

} // namespace
