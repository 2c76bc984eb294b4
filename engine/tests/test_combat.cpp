// The player's blows and the frigate's cannon through the real kr on small worlds of the
// tests' own: when a blow lands, what it deals, how a kill pays, and what a save keeps.
#include <gtest/gtest.h>

#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::any_draw;
using kr_test::Creature;
using kr_test::draw_below;
using kr_test::draw_from;
using kr_test::draw_is;
using kr_test::Played;
using kr_test::register_for;
using kr_test::SectorMap;
using kr_test::SmallWorld;
using Keys = std::vector<std::string>;
using Rolls = std::vector<std::string>;

constexpr const char *NORTH = "0xF0", *SOUTH = "0xF1", *WEST = "0xF2", *EAST = "0xF3";
constexpr uint8_t RAT = 0x30, SERPENT = 0x2C, PIRATE_SHIP = 0x48;
constexpr int STRENGTH = KR_DS_PLAYER_STATS, AGILITY = KR_DS_PLAYER_STATS + 1;

// A town paved with town floor, the player at (33, 23) and a creature east of them in slot 9
// with role 0: it never acts, and the alarm (slots 0..7) leaves it be, so only the blow draws.
struct Yard : SmallWorld {
    explicit Yard(int hp) : SmallWorld(3, 2, 33, 23) {
        map = SectorMap(0x70);
        creatures = {{9, 34, 23, hp, RAT, 0x70, 0}};
    }
    void fighter(uint8_t strength, uint8_t agility, uint8_t weapon) {
        ds(STRENGTH) = strength;
        ds(AGILITY) = agility;
        ds(KR_DS_READY_WEAPON) = weapon;
    }
};

std::string last_reply(const Played &p) {
    std::string text = p.text();
    size_t end = text.rfind("\nCMD:");
    size_t start = text.rfind('\n', end - 1);
    return text.substr(start + 1, end - start - 1);
}

// A blow lands when half the draw is below the AGILITY byte (its raw value: 0x10 is 16, 0x99 is
// 153, so any draw lands), and deals (STRENGTH byte + 8 x weapon) / 4.
TEST(Combat, WhenABlowLandsAndWhatItDeals) {
    struct Case {
        uint8_t strength, agility, weapon;
        bool (*draw)(unsigned);
        std::string said;
        int hp_after;
    } cases[] = {
        {0x40, 0x10, 0, draw_is<31>, "CMD: ATTACK--EAST--HIT!!!", 200 - 16},
        {0x40, 0x10, 0, draw_is<32>, "CMD: ATTACK--EAST--MISS", 200},
        {0x40, 0x99, 8, draw_is<255>, "CMD: ATTACK--EAST--HIT!!!", 200 - 32}, // the phaser
        {0x99, 0x99, 9, draw_is<0>, "CMD: ATTACK--EAST--HIT!!!", 200 - 56},
        {0x99, 0x00, 9, draw_is<0>, "CMD: ATTACK--EAST--MISS", 200},
    };
    for (const Case &c : cases) {
        Yard w(200);
        w.fighter(c.strength, c.agility, c.weapon);
        Played p = w.play({"A", EAST}, {"--rng-state", register_for({c.draw})});
        SCOPED_TRACE(c.said + " " + std::to_string(c.hp_after));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.rolls, Rolls{"kr_combat_attack"});
        EXPECT_EQ(last_reply(p), c.said);
        EXPECT_EQ(p.field("creatures"),
                  "[[34,23,\"0x30\",\"0x00\"," + std::to_string(c.hp_after) + "]]");
        EXPECT_EQ(p.number("flashes"), c.hp_after < 200 ? "1" : "0");
    }
}

// A blow of exactly the creature's hit points: in original fidelity it stands at 0, where the
// next attack finds nobody (no draw); in enhanced fidelity it dies, pays, and its cell is free.
TEST(Combat, AnExactKill) {
    for (bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        Yard w(32);
        w.fighter(0x40, 0x99, 8); // 32 a blow
        // Original: a second attack, then a step; enhanced: the step.
        Keys keys = enhanced ? Keys{"A", EAST, EAST} : Keys{"A", EAST, "A", EAST, EAST};
        Keys extra = {"--rng-state", register_for({any_draw, draw_is<0x02>, draw_is<0x03>})};
        if (enhanced) extra.push_back("--enhanced");
        Played p = w.play(keys, extra);
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        if (!enhanced) {
            EXPECT_EQ(p.rolls, Rolls{"kr_combat_attack"});
            EXPECT_EQ(p.field("creatures"), "[[34,23,\"0x30\",\"0x00\",0]]");
            EXPECT_NE(p.text().find("ATTACK--EAST--HIT!!!\nCMD: ATTACK--EAST--MISS"),
                      std::string::npos)
                << p.text();
            EXPECT_EQ(p.number("x"), "33") << "it still stands in the way";
        } else {
            EXPECT_EQ(p.rolls,
                      (Rolls{"kr_combat_attack", "apply_damage_to_slot", "apply_damage_to_slot"}));
            EXPECT_EQ(p.field("creatures"), "[]");
            // The line wraps at the text window's right margin, column 29, as the game's did.
            EXPECT_NE(p.text().find("CMD: ATTACK--EAST--HIT!!!KILLE\nD--GOLD+3--EXP.+03\n"),
                      std::string::npos)
                << p.text();
            EXPECT_EQ(p.number("x"), "34") << "the cell is free";
            EXPECT_EQ(p.number("gold"), "403");
        }
    }
}

// A kill pays (g AND 0x16) OR 1 gold and e AND 7 experience in BCD, and 9995 + 17 wraps to 0012.
TEST(Combat, AKillPaysAndGoldWrapsPastNineThousandNineHundredNinetyNine) {
    Yard w(10);
    w.fighter(0x40, 0x99, 0);
    w.ds(KR_DS_GOLD) = 0x99;
    w.ds(KR_DS_GOLD + 1) = 0x95;
    w.ds(KR_DS_EXP + 1) = 0x98;
    Played p = w.play({"A", EAST},
                      {"--rng-state", register_for({any_draw, draw_is<0x16>, draw_is<0x0D>})});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.text(), "\nCMD: ATTACK--EAST--HIT!!!KILLE\nD--GOLD+17--EXP.+05\nCMD:\n");
    EXPECT_EQ(p.panel(22), "EXP.=0103");
    EXPECT_EQ(p.panel(23), "GOLD=0012");
    EXPECT_EQ(p.field("creatures"), "[]");
}

// The cannon never hits slot 0 nor a free slot (no draw either way); it deals the draw OR 0x20,
// and a kill pays nothing.
TEST(Combat, TheCannon) {
    SmallWorld w(3, 2, 33, 23);
    w.map = SectorMap(0x00);
    w.map.set(33, 23, 0x48);    // a frigate at anchor under the player
    w.ds(KR_DS_ITEMS + 12) = 1; // the BLUE TASSLE lets the player board
    w.creatures = {{0, 34, 23, 64, SERPENT},
                   {3, 33, 22, 50, 0}, // placed, but free
                   {5, 33, 24, 64, SERPENT},
                   {6, 32, 23, 64, PIRATE_SHIP}};
    Played p = w.play({"B", "F", EAST, "F", NORTH, "F", SOUTH, "F", WEST},
                      {"--rng-state", register_for({draw_is<0x1E>, draw_is<0xC4>})});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.rolls, (Rolls{"kr_combat_cannon", "kr_combat_cannon"}));
    EXPECT_EQ(p.text(), "CMD: FIRE DIRECT-NORTH--MISS\nCMD: FIRE DIRECT-SOUTH\n"
                        "CMD: FIRE DIRECT-WEST\nCMD:\n");
    // Slot 5 took 0x1E OR 0x20 = 62 of its 64 (an even draw: the OR sets that one bit only);
    // slot 6 took 0xE4 and died.
    EXPECT_EQ(p.field("creatures"), "[[34,23,\"0x2C\",\"0x00\",64],[33,24,\"0x2C\",\"0x00\",2]]");
    EXPECT_EQ(p.number("gold"), "400");
}

// What a fight did is kept when the sector is stored: a wound that no move stored, and a kill
// made where the creature started (its tile is not written back into the map file).
TEST(Combat, ASaveAfterAFightKeepsItsOutcome) {
    for (int hp : {40, 10}) {
        SCOPED_TRACE(hp);
        SmallWorld w(3, 0, 33, 23);
        w.creatures = {{1, 34, 23, hp, RAT}};
        w.map.set(34, 23, RAT); // as the world's map files carry their creatures' tiles
        w.fill_free_slots();
        w.ds(STRENGTH) = 0x40; // 16 a blow
        w.ds(AGILITY) = 0x99;
        Played p = w.play({"A", EAST, "Q"},
                          {"--rng-state", register_for({any_draw, any_draw, draw_from<128>})});
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        // Resumed from what was saved, with a step east.
        kr_test::write_file(w.dir.file("walk"), std::string(EAST) + "\n");
        auto r = kr_test::run_kr({"--headless", "--cleanroom", "--play-map", "--data-dir", w.data(),
                                  "--save-dir", w.dir.file("saves"), "--dump-state", "--script",
                                  w.dir.file("walk")});
        ASSERT_EQ(r.status, 0) << r.err;
        if (hp == 40) {
            EXPECT_NE(r.out.find("\"creatures\":[[34,23,\"0x30\",\"0x00\",24],"), std::string::npos)
                << "the wound is kept: " << r.out.substr(r.out.find("\"creatures\""), 60);
        } else {
            EXPECT_NE(r.out.find("\"pos\":{\"x\":34,"), std::string::npos)
                << "the dead creature's cell is free";
        }
    }
}

// A cannon's kill leaves the dead creature's tile in the working map in original fidelity (a
// ghost until a creature moves), and enhanced fidelity takes it off at once; in neither does a
// save write it into the sector file, where it would stand as terrain that blocks the cell.
TEST(Combat, ACannonKillIsNeverSavedAsTerrain) {
    for (const char *fidelity : {"original", "enhanced"}) {
        SCOPED_TRACE(fidelity);
        SmallWorld w(3, 0, 33, 23);
        w.map = SectorMap(0x00);
        w.map.set(33, 23, PIRATE_SHIP); // a frigate at anchor under the player
        w.map.set(34, 23, SERPENT);     // as the world's map files carry their creatures' tiles
        w.ds(KR_DS_ITEMS + 12) = 1;     // the BLUE TASSLE lets the player board
        w.creatures = {{1, 34, 23, 16, SERPENT}};
        w.fill_free_slots();
        Played shot = w.play({"B", "F", EAST}, {"--fidelity", fidelity});
        ASSERT_EQ(shot.run.status, 0) << shot.run.err;
        EXPECT_EQ(shot.field("creatures").find("\"0x2C\""), std::string::npos) << "killed";
        EXPECT_EQ(shot.number("ghosts"), std::string(fidelity) == "enhanced" ? "0" : "1");

        Played saved = w.play({"B", "F", EAST, "X", "Q"}, {"--fidelity", fidelity});
        ASSERT_EQ(saved.run.status, 0) << saved.run.err;
        ASSERT_NE(saved.text().find("ONE MOMENT PLEASE"), std::string::npos) << saved.text();
        EXPECT_NE(kr_test::read_map(w.data(), 3, 0).at(34, 23), SERPENT);
        EXPECT_EQ(kr_test::read_bytes(w.data() + "/monx30")[3 * 32 + 1], 0) << "the slot is free";
    }
}

} // namespace
