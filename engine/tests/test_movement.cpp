// The move rules on small maps of the tests' own, played through the overworld loop: which
// cells each conveyance enters, food, swamps and force fields, doors, and sites with their
// sector files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "game/movement.h"
#include "game/sites.h"
#include "game/terrain.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::Creature;
using kr_test::read_bytes;
using kr_test::SectorMap;
using kr_test::World;
using Keys = std::vector<std::string>;

constexpr const char *NORTH = "0xF0", *SOUTH = "0xF1", *WEST = "0xF2", *EAST = "0xF3";
constexpr uint8_t GRASS = 0x08, SWAMP = 0x04, FIELD = 0x5C, DOOR = 0xA0, TOWN = 0x18,
                  DUNGEON = 0x24;

struct Moves : ::testing::Test {
    World w;
    kr_ctx &ctx = w.ctx;
    kr_overworld &ow = *w.ow;
    // The surface of era 3, the player at (33, 23).
    void start(const SectorMap &surface = SectorMap()) {
        kr_test::write_map(w.data(), 3, 0, surface);
        kr_test::put_character(ctx, 3, 0, 33, 23);
        ASSERT_EQ(w.open(), 0) << ow.message;
    }
    // A town of era 3 (sector files ending in 32), entered from an entrance under the player.
    void town(const SectorMap &inside = SectorMap(0x0C)) {
        kr_test::write_map(w.data(), 3, 2, inside);
        start(SectorMap().set(33, 23, TOWN));
    }
    std::string player_file() { return w.saves() + "/PLAYER"; }
    uint8_t saved(int ds_offset) {
        return read_bytes(player_file()).at(static_cast<size_t>(ds_offset - KR_DS_PLAYER_RECORD));
    }
};

TEST(MoveRules, OnFootCells) {
    struct Case {
        uint8_t byte;
        int walkable;
    } cases[] = {{0, 0},   {1, 0},   {2, 1},   {15, 1},  {16, 0},  {17, 0}, {18, 1},
                 {43, 1},  {44, 0},  {66, 0},  {68, 1},  {70, 0},  {92, 1}, {94, 0},
                 {112, 1}, {113, 1}, {114, 0}, {160, 0}, {192, 0}, {255, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(kr_tile_walkable_byte(c.byte), c.walkable) << int(c.byte);
}

TEST(MoveRules, ConveyancesEnterTheirOwnCells) {
    auto ow = std::make_unique<kr_overworld>();
    struct Case {
        uint8_t transport, byte;
        int passable;
    } cases[] = {
        {0x78, 0x04, 1}, {0x7E, 0x0C, 1}, {0x78, 0x10, 0}, // on foot, any class
        {0x22, 0x04, 0}, {0x22, 0x0C, 1}, {0x22, 0x08, 1}, // the horse refuses swamps
        {0x26, 0x04, 0}, {0x26, 0x0C, 0}, {0x26, 0x08, 1}, // the plane also half value 6
        {0x24, 0x00, 1}, {0x24, 0x01, 1}, {0x24, 0x02, 0}, {0x24, 0x08, 0}, // the frigate: water
        {0x28, 0x08, 0}, {0x28, 0x00, 0},                                   // the rocket: none
    };
    for (const Case &c : cases) {
        ow->map[63 * 64 + 63] = c.byte;
        EXPECT_EQ(kr_mode_passable(ow.get(), -1, 127, c.transport), c.passable)
            << std::hex << int(c.transport) << " " << int(c.byte);
    }
}

TEST(MoveRules, Helpers) {
    EXPECT_EQ(kr_unlock_spend_key(0x10), 0x09);
    EXPECT_EQ(kr_unlock_spend_key(0x00), 0x99);
    EXPECT_EQ(kr_dismount_rule(0x78, 4), 0);
    EXPECT_EQ(kr_dismount_rule(0x22, 4), 2);
    EXPECT_EQ(kr_dismount_rule(0x24, 0), 2);
    EXPECT_EQ(kr_dismount_rule(0x22, 0), 1);
    const char *name = nullptr;
    int col = 0, row = 0;
    EXPECT_EQ(kr_site_for_tile(0x1E, &name, &col, &row), 4);
    EXPECT_STREQ(name, "-TOWER");
    EXPECT_EQ(col * 100 + row, 505);
    EXPECT_EQ(kr_site_for_tile(0x14, &name, &col, &row), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(col * 100 + row, 3162);
    EXPECT_EQ(kr_site_for_tile(0x13, &name, &col, &row), 0);
    EXPECT_EQ(kr_site_edge_crossed(0, -1, 5), 0);
    EXPECT_EQ(kr_site_edge_crossed(2, 64, 5), 1);
}

// Food in hundredths of a unit per move east: made or refused, the cost is the conveyance's.
TEST_F(Moves, FoodPerConveyance) {
    struct Case {
        uint8_t transport, target;
        unsigned spent;
        int moved;
    } cases[] = {
        {0x78, GRASS, 19, 1}, {0x78, 0x10, 19, 0},  {0x78, 0x12, 19, 1}, // half 8 closed, 9 open
        {0x22, GRASS, 38, 1}, {0x22, SWAMP, 38, 0}, {0x26, GRASS, 38, 1},
        {0x24, 0x00, 0, 1},   {0x24, GRASS, 0, 0},  {0x28, GRASS, 0, 0},
    };
    start();
    for (const Case &c : cases) {
        ow.x = 33;
        ow.map[23 * 64 + 34] = c.target;
        w.ds(KR_DS_TRANSPORT) = c.transport;
        unsigned food = w.food();
        w.play({EAST});
        EXPECT_EQ(food - w.food(), c.spent) << std::hex << int(c.transport) << " " << int(c.target);
        EXPECT_EQ(ow.x, c.moved ? 34 : 33) << std::hex << int(c.transport) << " " << int(c.target);
        EXPECT_NE(w.text().find(c.moved ? "CMD: EAST\nCMD:" : "CMD: EAST--INVALID MOVE!"),
                  std::string::npos)
            << w.text();
    }
    EXPECT_EQ(ow.turns, 9) << "a refused move takes a turn too";
}

TEST_F(Moves, SwampsAndForceFields) {
    struct Case {
        uint8_t cell, hp_hi, hp_lo, ring;
        int enhanced;
        int hp_after;
        const char *text;
    } cases[] = {
        {SWAMP, 0x00, 0x05, 0, 0, 0, nullptr},
        {SWAMP, 0x00, 0x04, 0, 0, 0, " IS DEAD!"},
        {SWAMP, 0x01, 0x00, 0, 1, 95, "[swamp -5 HP]"},
        {FIELD, 0x15, 0x00, 0, 0, 500, "FIELD CAUSES 1000 DAMAGE!"},
        {FIELD, 0x09, 0x99, 0, 0, 0, " IS DEAD!"},
        {FIELD, 0x09, 0x99, 1, 0, 999, "RING PROTECTS FROM FIELD!"},
    };
    start();
    for (const Case &c : cases) {
        ow.x = 33;
        ow.map[23 * 64 + 34] = c.cell;
        w.ds(KR_DS_HP) = c.hp_hi;
        w.ds(KR_DS_HP + 1) = c.hp_lo;
        w.ds(KR_DS_ITEMS) = c.ring;
        w.ds(KR_DS_FOOD) = 0x04; // a death zeroes the food too
        ctx.opt.enhanced = c.enhanced;
        int flashes = ctx.flashes;
        size_t seen = w.g.trace().size();
        const kr_renderer_ops *shown = ctx.renderer;
        ctx.renderer = &kr_test::KEEPING_RENDERER;
        kr_test::kept_frames().clear();
        w.play({EAST});
        ctx.renderer = shown;
        std::string printed = w.g.trace().substr(seen);
        EXPECT_EQ(w.hp(), c.hp_after) << std::hex << int(c.cell) << int(c.hp_hi) << int(c.hp_lo);
        EXPECT_EQ(ow.x, 34);
        EXPECT_EQ(printed.find("text= IS DEAD!") != std::string::npos, c.hp_after == 0 && c.text);
        if (c.text) {
            EXPECT_NE(printed.find(std::string("text=") + c.text), std::string::npos);
        }
        EXPECT_EQ(ctx.flashes - flashes, c.enhanced) << "only enhanced mode flashes the swamp";
        using Cells = std::vector<std::pair<int, int>>;
        const Cells ringed = c.enhanced ? Cells{{9, 5}} : Cells{};
        EXPECT_EQ(kr_test::ringed_cells(kr_test::kept_frames()), ringed) << "the player's cell";
    }
}

// The death line names the character by the whole 16 letters of the field, and no more.
TEST_F(Moves, StarvingOnARefusedMoveEndsTheLoop) {
    start(SectorMap().set(34, 23, 0x10));
    std::memset(&w.ds(KR_DS_FOOD), 0, 3);
    w.ds(KR_DS_FOOD + 2) = 0x10;
    std::memcpy(&w.ds(KR_DS_PLAYER_NAME), "ROWANOFTHEMARSH", 16);
    w.ds(KR_DS_PLAYER_NAME + 15) = 'E';
    w.ds(KR_DS_PLAYER_SEX) = 'F'; // the byte after the name
    w.play({EAST, "J"});
    EXPECT_EQ(w.food(), 0u);
    EXPECT_NE(w.g.trace().find("text=ROWANOFTHEMARSHE\n"), std::string::npos);
    EXPECT_NE(w.g.screen().find("ROWANOFTHEMARSHE IS DEAD!"), std::string::npos);
    EXPECT_EQ(w.g.screen().find("JUMP"), std::string::npos) << "the loop ended at the death";
    EXPECT_EQ(w.g.screen().find("INVALID"), std::string::npos);
}

// U waits for a direction; only the cell on the same row can be a door, and a key opens it into
// the player's own floor byte with bit 0 cleared. Other keys leave the unlock waiting.
TEST_F(Moves, Doors) {
    start(SectorMap().set(33, 23, 0x0B).set(34, 23, DOOR).set(33, 22, DOOR).set(32, 23, DOOR));
    w.ds(KR_DS_KEYS) = 0x10;
    w.play({"U", NORTH});
    EXPECT_EQ(ow.map[22 * 64 + 33], DOOR);
    EXPECT_NE(w.g.trace().find("text=UNLOCK DIRECTION-\n"), std::string::npos);
    EXPECT_NE(w.g.trace().find("text=NO DOOR THERE!\n"), std::string::npos);
    w.play({"U", "B", "7", EAST});
    EXPECT_EQ(ow.map[23 * 64 + 34], 0x0A);
    EXPECT_EQ(ow.map_base[23 * 64 + 34], 0x0A);
    EXPECT_EQ(ow.map_dirty, 1);
    EXPECT_EQ(w.ds(KR_DS_KEYS), 0x09);
    EXPECT_EQ(ow.x, 33) << "the arrow opened the door and did not move";
    w.ds(KR_DS_KEYS) = 0;
    w.play({"U", WEST});
    EXPECT_NE(w.g.trace().find("text=NO KEYS THAT FIT!\n"), std::string::npos);
    EXPECT_EQ(ow.turns, 3) << "each unlock takes a turn";
}

TEST_F(Moves, EnteringAndLeavingATown) {
    town();
    w.play({"E"});
    EXPECT_NE(w.text().find("CMD: ENTER-TOWN\nCMD:"), std::string::npos) << w.text();
    EXPECT_EQ(ow.cur_site, 2);
    EXPECT_EQ(w.ds(KR_DS_SITE), 2);
    EXPECT_EQ(ow.map_sector, 0x0203);
    EXPECT_EQ(ow.x * 100 + ow.y, 3162);
    EXPECT_EQ(ow.edge, 4);
    EXPECT_EQ(saved(KR_DS_PLAYER_XY) * 100 + saved(KR_DS_PLAYER_XY + 1), 3323);
    EXPECT_EQ(saved(KR_DS_SITE), 0) << "the record saved on the surface";
    EXPECT_EQ(ow.turns, 0) << "entering takes no turn";

    w.play({"E", SOUTH});
    EXPECT_NE(w.text().find("ENTER WHAT?"), std::string::npos) << "already inside";
    EXPECT_EQ(ow.cur_site, 2);
    w.play({SOUTH});
    EXPECT_EQ(ow.cur_site, 0) << "off the bottom edge";
    EXPECT_EQ(ow.x * 100 + ow.y, 3323);
    EXPECT_EQ(ow.edge, 255);
    EXPECT_EQ(w.ds(KR_DS_EDGE_TILE), 255);
    EXPECT_EQ(ow.map_sector, 0x0003);

    w.ds(KR_DS_TRANSPORT) = 0x22;
    w.play({"E"});
    EXPECT_NE(w.text().find("ENTER-ONLY ON FOOT!"), std::string::npos);
    ow.x = 40;
    w.ds(KR_DS_TRANSPORT) = 0x78;
    w.play({"E"});
    EXPECT_EQ(ow.cur_site, 0);
}

// Without --keep-site-state a town is read afresh on every visit; with it the opened door stays.
TEST_F(Moves, KeepSiteStateKeepsAnOpenedDoor) {
    for (int keep : {0, 1}) {
        World fresh;
        kr_test::write_map(fresh.data(), 3, 2, SectorMap(0x0C).set(32, 62, DOOR));
        kr_test::write_map(fresh.data(), 3, 0, SectorMap().set(33, 23, TOWN));
        kr_test::put_character(fresh.ctx, 3, 0, 33, 23);
        fresh.ds(KR_DS_KEYS) = 0x01;
        fresh.ctx.opt.enhanced = keep;
        fresh.ctx.opt.keep_site_state = keep;
        ASSERT_EQ(fresh.open(), 0);
        fresh.play({"E", "U", EAST, SOUTH, SOUTH, "E"});
        EXPECT_EQ(fresh.ow->cur_site, 2);
        EXPECT_EQ(fresh.ow->map[62 * 64 + 32], keep ? 0x0C : DOOR) << keep;
        EXPECT_EQ(kr_test::read_map(fresh.data(), 3, 2).at(32, 62), keep ? 0x0C : DOOR) << keep;
    }
}

// A save inside a town (enhanced) records the position there; leaving still puts the player on
// the surface at the cell the town was entered from.
TEST_F(Moves, EnhancedSaveInsideATown) {
    ctx.opt.enhanced = 1;
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x0C));
    kr_test::write_map(w.data(), 3, 0, SectorMap().set(10, 10, TOWN));
    kr_test::put_character(ctx, 3, 0, 10, 10);
    ASSERT_EQ(w.open(), 0);
    w.play({"E", NORTH, NORTH, "Q"});
    EXPECT_NE(w.text().find("ONE MOMENT PLEASE!"), std::string::npos);
    EXPECT_EQ(saved(KR_DS_SITE), 2);
    EXPECT_EQ(saved(KR_DS_PLAYER_XY) * 100 + saved(KR_DS_PLAYER_XY + 1), 3160);
    w.play({SOUTH, SOUTH, SOUTH, SOUTH});
    EXPECT_EQ(ow.cur_site, 0);
    EXPECT_EQ(ow.x * 100 + ow.y, 1010);
}

TEST_F(Moves, ASiteThatCannotBeLoadedIsNotEntered) {
    start(SectorMap().set(33, 23, TOWN));
    w.play({"E", EAST});
    EXPECT_EQ(ow.cur_site, 0);
    EXPECT_EQ(w.ds(KR_DS_SITE), 0);
    EXPECT_EQ(ow.x * 100 + ow.y, 3423) << "still on the surface, and walking on it";
    EXPECT_EQ(ow.edge, 255);
    EXPECT_NE(w.text().find("[engine] sector 32 not loaded\nCMD: EAST"), std::string::npos)
        << w.text();
    EXPECT_EQ(std::string(ow.message),
              "sector 32: no such sector file (content directory " + w.data() + ")");
}

// A sector file that cannot be written when the player changes site stays in memory and comes
// back with the sector; the next save that can write it does.
TEST_F(Moves, AnUnwrittenSurfaceIsNotLostBySiteChanges) {
    ctx.opt.enhanced = 1;
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x0C));
    start(SectorMap().set(33, 23, TOWN).set(34, 23, 0x44));
    std::string surface = w.data() + "/mapx30";
    std::filesystem::permissions(surface, std::filesystem::perms(0444)); // the store cannot write
    w.play({EAST, "B", EAST, "X", WEST, WEST, "E"}); // ride the horse one cell on, into town
    EXPECT_EQ(ow.cur_site, 2);
    EXPECT_EQ(kr_test::read_map(w.data(), 3, 0).at(35, 23), GRASS) << "the file is as it was";
    w.play({SOUTH, SOUTH});
    ASSERT_EQ(ow.cur_site, 0);
    EXPECT_EQ(ow.map[23 * 64 + 35], 0x44) << "the horse where it was left came back with the map";
    EXPECT_EQ(ow.map[23 * 64 + 34], GRASS);
    EXPECT_EQ(ow.map_dirty, 1);
    std::filesystem::permissions(surface, std::filesystem::perms(0644));
    w.play({"Q"});
    EXPECT_EQ(ow.map_dirty, 0);
    EXPECT_EQ(kr_test::read_map(w.data(), 3, 0).at(35, 23), 0x44);
}

// A site without a creature file keeps no creature image of the surface that a later store
// would overwrite with the site's empty table.
TEST_F(Moves, ASiteWithoutCreaturesLeavesTheSurfacesCreaturesAlone) {
    ctx.opt.enhanced = 1;
    ctx.opt.keep_site_state = 1;
    kr_test::write_monx(w.data(), 3, 0, {{4, 40, 30, 20, 0x40}});
    town();
    w.play({"E", SOUTH, SOUTH});
    EXPECT_EQ(ow.cur_site, 0);
    EXPECT_EQ(read_bytes(w.data() + "/monx30").at(3 * 32 + 4), 0x40);
    EXPECT_EQ(w.ds(KR_DS_MON_TYPE + 4), 0x40);
}

// A dungeon is entered at (5, 5) of level 0, dark and facing east; the arrows are its own, and
// the level ends at no map edge: the player stays inside.
TEST_F(Moves, DungeonsAreEnteredOnLevelZero) {
    kr_test::write_map(w.data(), 3, 5, SectorMap(0x80));
    start(SectorMap().set(33, 23, DUNGEON));
    w.play({"E"});
    EXPECT_EQ(ow.cur_site, 5);
    EXPECT_EQ(ow.x * 100 + ow.y, 505);
    EXPECT_NE(w.text().find("ENTER-DUNGEON\n\nIT'S DARK!CMD:"), std::string::npos) << w.text();
    w.play({NORTH});
    EXPECT_EQ(ow.cur_site, 5);
    EXPECT_EQ(ow.x * 100 + ow.y, 505);
    EXPECT_EQ(ow.turns, 1);
}

} // namespace
