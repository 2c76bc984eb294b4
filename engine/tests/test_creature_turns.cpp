// The creatures' turn through the real kr on small worlds of the tests' own: what each creature
// does from slot 31 down to 0, and the draws it makes, named in the roll trace.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/ds_map.h"
#include "machine/frame.h"
#include "machine/rng.h"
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

constexpr const char *EAST = "0xF3";
constexpr uint8_t RAT = 0x30, SPIDER = 0x34, EYE = 0x38, GHOST = 0x3C, WIZARD = 0xF8, THIEF = 0xFC,
                  GUARD = 0x60, JESTER = 0x64;
constexpr int HOSTILE = 1, FOLLOW = 2, WANDER = 3;

// The surface of era 3 in grass, the player at (33, 23), every other slot filled so that no
// creature arrives.
struct Surface : SmallWorld {
    explicit Surface(std::vector<Creature> c) : SmallWorld(3, 0, 33, 23) {
        creatures = std::move(c);
        fill_free_slots();
    }
};

// A town of era 3 paved with town floor, the player at (33, 23).
struct Town : SmallWorld {
    explicit Town(std::vector<Creature> c, int col = 33, int row = 23)
        : SmallWorld(3, 2, col, row) {
        map = SectorMap(0x70);
        creatures = std::move(c);
    }
};

bool step_plus(unsigned v) {
    return v >= 1 && v < 128;
}

Played pass(SmallWorld &w, int turns, const std::string &reg, Keys before = {}) {
    Keys keys = std::move(before);
    for (int i = 0; i < turns; ++i)
        keys.push_back("SP");
    return w.play(keys, {"--rng-state", reg});
}

// The first creature of the state dump (the lowest occupied slot): "[col,row,type,role,hp]".
std::string first_creature(const Played &p) {
    std::string all = p.field("creatures");
    return all.size() > 2 ? all.substr(1, all.find(']') - 0) : all;
}

// A rat three cells east closes in (no draw), comes within two cells (one "special_gate" draw
// a turn), then strikes from beside the player: 40 / 4 + 1 = 11 landed, and 11 AND 0xFF AND 0x77
// plus one is 4 off the hit points, shown on the panel with the flash.
TEST(CreatureTurns, ACreatureClosesInAndStrikes) {
    Surface w({{1, 36, 23, 40, RAT}});
    std::string reg = register_for({any_draw, any_draw, draw_below<128>, draw_is<0xFF>});
    Played p = pass(w, 3, reg);
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.rolls,
              (Rolls{"special_gate", "special_gate", "kr_ai_creature_turn", "creature_turn"}));
    EXPECT_EQ(first_creature(p), "[34,23,\"0x30\",\"0x00\",40]");
    EXPECT_EQ(p.number("hp"), "396");
    EXPECT_EQ(p.panel(20), "H.P.=0396");
    EXPECT_EQ(p.number("flashes"), "1");
}

// Where a creature may step: a hostile one three cells east of the player (too far to cast, so
// nothing is drawn) steps west onto the cell between them, or stays, by that cell's code and its
// own tile code. Each boundary of the rule is a row: the codes beside 0x01..0x13, the swamp and
// 0x10 inside it, the town floor, the force field for tile codes up to 0x77 and past them, and
// the two that keep to the water.
TEST(CreatureTurns, WhereACreatureMayStep) {
    constexpr uint8_t SEA_SERPENT = 0x2C, PIRATE_SHIP = 0x48;
    struct Case {
        uint8_t tile, cell;
        bool steps;
    } cases[] = {
        {RAT, 0x00, false},         {RAT, 0x01, true},         {RAT, 0x03, true},
        {RAT, 0x04, false},         {RAT, 0x05, true},         {RAT, 0x0F, true},
        {RAT, 0x10, false},         {RAT, 0x11, true},         {RAT, 0x13, true},
        {RAT, 0x14, false},         {RAT, 0x6F, false},        {RAT, 0x70, true},
        {RAT, 0x71, false},         {RAT, 0x5C, true},         {0x74, 0x5C, true},
        {0x78, 0x5C, false},        {THIEF, 0x5C, false},      {THIEF, 0x08, true},
        {RAT, 0x5B, false},         {RAT, 0x5D, false},        {SEA_SERPENT, 0x00, true},
        {SEA_SERPENT, 0x08, false}, {PIRATE_SHIP, 0x00, true}, {PIRATE_SHIP, 0x70, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "tile 0x" << std::hex << int(c.tile) << " onto 0x" << int(c.cell));
        Surface w({{1, 36, 23, 40, c.tile}});
        w.map.set(35, 23, c.cell);
        Played p = pass(w, 1, register_for({any_draw}));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.rolls, Rolls{}) << "three cells away: no special drawn";
        EXPECT_EQ(first_creature(p).substr(0, 7), c.steps ? "[35,23," : "[36,23,");
    }
}

// While the struck player's cell flashes, the frame's text rows already show the hit points the
// blow left, not those of the picture drawn before the key.
TEST(CreatureTurns, TheFlashShowsTheNewHitPoints) {
    kr_test::World w;
    SectorMap map;
    std::vector<Creature> creatures = {{1, 34, 23, 40, RAT}};
    kr_test::fill_free_slots(map, creatures);
    kr_test::write_map(w.data(), 3, 0, map);
    kr_test::write_monx(w.data(), 3, 0, creatures);
    kr_test::put_character(w.ctx, 3, 0, 33, 23);
    ASSERT_EQ(w.open(), 0) << w.ow->message;
    std::string hex = register_for({any_draw, draw_below<128>, draw_is<0xFF>});
    uint8_t reg[6];
    for (int i = 0; i < 6; ++i)
        reg[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    kr_rng_load(&w.ctx, reg);
    w.ctx.renderer = &kr_test::KEEPING_RENDERER;
    std::vector<kr_frame> &presented = kr_test::kept_frames();
    presented.clear();
    w.play({"SP"});
    ASSERT_EQ(presented.size(), 4u) << "before the key, the flash ringed and restored, after";
    EXPECT_EQ(w.g.row(20).substr(30), "H.P.=0396");
    kr_frame text{};
    kr_font_draw_vram_rows(&text, &w.ctx.vram, 20, 24);
    auto rows = [](const kr_frame &f) {
        return std::string(f.pixels + 160 * 320, f.pixels + 200 * 320);
    };
    EXPECT_NE(rows(presented[0]), rows(text)) << "drawn before the key: H.P.=0400";
    EXPECT_EQ(rows(presented[1]), rows(text));
    EXPECT_NE(std::memcmp(presented[1].pixels, presented[2].pixels, 160 * 320), 0) << "the ring";
    EXPECT_EQ(kr_test::ringed_cells(presented), (std::vector<std::pair<int, int>>{{9, 5}}))
        << "the player's cell";
}

// At 14 hit points a creature beside the player runs instead of striking, and it regains one
// point in each turn it moves, up to 16; the far one at 15 stops at 16 as well.
TEST(CreatureTurns, FleeingAtFourteenAndRegainingUpToSixteen) {
    struct Case {
        int turns;
        std::string near_one, far_one;
    } cases[] = {
        {1, "[35,23,\"0x30\",\"0x00\",15]", "[33,32,\"0x30\",\"0x00\",16]"},
        {2, "[34,23,\"0x30\",\"0x00\",16]", "[33,31,\"0x30\",\"0x00\",16]"},
    };
    for (const Case &c : cases) {
        Surface w({{1, 34, 23, 14, RAT}, {2, 33, 33, 15, RAT}});
        Played p = pass(w, c.turns, "0102030405a6");
        SCOPED_TRACE(c.turns);
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.rolls, Rolls(static_cast<size_t>(c.turns), "special_gate")) << "no blow";
        std::string all = p.field("creatures");
        EXPECT_EQ(all.find(c.near_one), 1u) << all;
        EXPECT_NE(all.find(c.far_one), std::string::npos) << all;
        EXPECT_EQ(p.number("hp"), "400");
    }
}

// A creature within two cells casts on a "special_gate" draw below 32. The protecting item
// draws once more, and saves on 64 or above; the counter takes the low four bits of the next.
TEST(CreatureTurns, SpecialsCastBelowThirtyTwo) {
    struct Case {
        const char *what;
        uint8_t tile;
        int item; // owned protecting item, or -1
        std::vector<bool (*)(unsigned)> draws;
        Rolls rolls;
        std::string said, paralysis;
    } cases[] = {
        {"draw 31",
         SPIDER,
         -1,
         {draw_is<31>, draw_is<0x35>},
         {"special_gate", "kr_combat_special"},
         "LEGS PARALIZED!\nCMD:",
         "00 05 00 00"},
        {"draw 32", SPIDER, -1, {draw_is<32>}, {"special_gate"}, "PASS\nCMD:", "00 00 00 00"},
        {"boots hold",
         SPIDER,
         3,
         {draw_is<0>, draw_from<64>},
         {"special_gate", "kr_combat_special"},
         "SAVED BY MAGICAL BOOTS!\nCMD:",
         "00 00 00 00"},
        {"boots fail",
         SPIDER,
         3,
         {draw_is<0>, draw_below<64>, draw_is<0x0C>},
         {"special_gate", "kr_combat_special", "kr_combat_special"},
         "LEGS PARALIZED!\nCMD:",
         "00 0c 00 00"},
        {"eye",
         EYE,
         -1,
         {draw_below<32>, draw_is<0x07>},
         {"special_gate", "kr_combat_special"},
         "ARMS PARALIZED!\nCMD:",
         "00 00 07 00"},
        {"eye, cloak",
         EYE,
         4,
         {draw_below<32>, draw_from<64>},
         {"special_gate", "kr_combat_special"},
         "SAVED BY MAGICAL CLOAK\nCMD:",
         "00 00 00 00"},
        {"ghost",
         GHOST,
         -1,
         {draw_below<32>, draw_is<0x0F>},
         {"special_gate", "kr_combat_special"},
         "SLEEP SPELL!\nCMD:",
         "00 00 00 0f"},
        {"ghost, idol",
         GHOST,
         14,
         {draw_below<32>, draw_from<64>},
         {"special_gate", "kr_combat_special"},
         "SAVED BY IDOL!\nCMD:",
         "00 00 00 00"},
        {"wizard",
         WIZARD,
         -1,
         {draw_below<32>},
         {"special_gate"},
         "MAGIC MISSILE!\nCMD:",
         "00 00 00 00"},
        {"thief has none",
         THIEF,
         -1,
         {draw_below<32>},
         {"special_gate"},
         "PASS\nCMD:",
         "00 00 00 00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two cells away diagonally: near, but not beside the player; it then closes in.
        Surface w({{1, 35, 25, 64, c.tile}});
        if (c.item >= 0) w.ds(KR_DS_ITEMS + c.item) = 1;
        Played p = pass(w, 1, register_for(c.draws));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.rolls, c.rolls);
        std::string text = p.text();
        EXPECT_EQ(text.substr(text.size() - std::string(c.said).size() - 1),
                  std::string(c.said) + "\n")
            << text;
        EXPECT_NE(p.field("paralysis").find(c.paralysis), std::string::npos)
            << p.field("paralysis");
        EXPECT_EQ(first_creature(p).substr(0, 7), "[34,24,") << "it chased in every case";
    }
}

// With armour 7 a blow lands only on draws below 128 whose low three bits are 7.
TEST(CreatureTurns, ArmourSevenTurnsAsideAllButSevens) {
    struct Case {
        bool (*blow)(unsigned);
        bool lands;
    } cases[] = {{draw_is<0x07>, true},
                 {draw_is<0x7F>, true},
                 {draw_is<0x06>, false},
                 {draw_is<0x87>, false},
                 {draw_is<0x00>, false}};
    for (const Case &c : cases) {
        Surface w({{1, 34, 23, 40, RAT}});
        w.ds(KR_DS_WORN_ARMOUR) = 7;
        Played p = pass(w, 1, register_for({any_draw, c.blow, draw_is<0xFF>}));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        Rolls want = {"special_gate", "kr_ai_creature_turn"};
        if (c.lands) want.push_back("creature_turn");
        EXPECT_EQ(p.rolls, want);
        EXPECT_EQ(p.number("hp"), c.lands ? "396" : "400");
    }
}

// The thief tries its hand before its blow: one draw when the first is 64 or more, two
// otherwise, and it takes one unit of the item the second draw's low four bits pick.
TEST(CreatureTurns, TheThiefsTwoDraws) {
    struct Case {
        std::vector<bool (*)(unsigned)> draws;
        int stolen_draws;
        std::string items, said;
    } cases[] = {
        {{any_draw, draw_from<64>, draw_from<128>}, 1, "00 00 10", "PASS\nCMD:"},
        {{any_draw, draw_below<64>, draw_is<0x31>, draw_from<128>}, 2, "00 00 10", "PASS\nCMD:"},
        {{any_draw, draw_below<64>, draw_is<0xF2>, draw_from<128>},
         2,
         "00 00 09",
         "A THIEF STOLE SOMETHING!\nCMD:"},
    };
    for (const Case &c : cases) {
        Surface w({{1, 34, 23, 32, THIEF}});
        w.ds(KR_DS_ITEMS + 2) = 0x10; // ten of item 2, none of item 1
        Played p = pass(w, 1, register_for(c.draws));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        Rolls want = {"special_gate"};
        for (int i = 0; i < c.stolen_draws; ++i)
            want.push_back("kr_combat_thief_steal");
        want.push_back("kr_ai_creature_turn");
        EXPECT_EQ(p.rolls, want);
        EXPECT_EQ(p.field("items").substr(1, 8), c.items);
        std::string text = p.text();
        EXPECT_EQ(text.substr(text.size() - c.said.size() - 1), c.said + "\n") << text;
    }
}

// A blow that takes more than is left kills the character (hit points not written below 0);
// one that takes exactly what is left leaves 0000 and flashes.
TEST(CreatureTurns, DamageThatKillsThePlayer) {
    struct Case {
        uint8_t hp_low;
        bool dies;
    } cases[] = {{0x03, true}, {0x04, false}};
    for (const Case &c : cases) {
        Surface w({{1, 34, 23, 40, RAT}});
        w.ds(KR_DS_HP) = 0x00;
        w.ds(KR_DS_HP + 1) = c.hp_low;
        Played p =
            pass(w, 1, register_for({any_draw, draw_below<128>, draw_is<0xFF>})); // a hit of 4
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.number("hp"), "0");
        EXPECT_EQ(p.panel(20), "H.P.=0000");
        EXPECT_EQ(p.text().find("ROWAN IS DEAD!") != std::string::npos, c.dies) << p.text();
        EXPECT_EQ(p.number("flashes"), c.dies ? "0" : "1");
    }
}

// Inside a town the role decides: a follower (role 2) beside the player neither strikes nor
// casts and, its first enterable step being the player's cell, stays; one further off follows.
// Nobody arrives in a town, so nothing here draws.
TEST(CreatureTurns, FollowersInTownNeverStrike) {
    Town w({{1, 34, 23, 40, RAT, 0x70, FOLLOW},
            {2, 37, 23, 40, RAT, 0x70, FOLLOW},
            {3, 35, 25, 40, SPIDER, 0x70, FOLLOW},
            {4, 40, 40, 40, RAT, 0x70, 0},
            {5, 41, 40, 40, RAT, 0x70, 0x85}});
    Played p = pass(w, 1, "0102030405a6");
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.rolls, Rolls{});
    EXPECT_EQ(p.field("creatures"), "[[34,23,\"0x30\",\"0x02\",40],[36,23,\"0x30\",\"0x02\",40],"
                                    "[34,24,\"0x34\",\"0x02\",40],[40,40,\"0x30\",\"0x00\",40],"
                                    "[41,40,\"0x30\",\"0x85\",40]]");
    EXPECT_EQ(p.number("hp"), "400");
}

// While time stands still (N with a STRANGE COIN) a creature beside the player still strikes
// and a wanderer still draws its steps, but nobody moves.
TEST(CreatureTurns, TimeStopHoldsEveryoneButTheBlows) {
    Town w({{1, 34, 23, 40, RAT, 0x70, HOSTILE},
            {2, 40, 30, 40, JESTER, 0x70, WANDER},
            {3, 33, 30, 40, RAT, 0x70, HOSTILE}});
    w.ds(KR_DS_ITEMS + 13) = 1;
    std::string reg = register_for(
        {draw_below<64>, step_plus, step_plus, any_draw, draw_below<128>, draw_is<0xFF>});
    Played p = pass(w, 1, reg, {"N"});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.rolls,
              (Rolls{"creature_wander_step", "creature_wander_step", "creature_wander_step",
                     "special_gate", "kr_ai_creature_turn", "creature_turn"}));
    EXPECT_EQ(p.field("creatures"), "[[34,23,\"0x30\",\"0x01\",40],[40,30,\"0x64\",\"0x03\",40],"
                                    "[33,30,\"0x30\",\"0x01\",40]]");
    EXPECT_EQ(p.field("wander_x").substr(1, 8), "00 00 01");
    EXPECT_EQ(p.field("paralysis"), "\"13 00 00 00\"") << "20 from the coin, one turn gone";
    EXPECT_EQ(p.number("hp"), "396");
}

// A wanderer whose new step comes out 0, 0 stays, and keeps that step while the re-draw gate
// (below 64) stays shut, as it does at exactly 64; a gate of 63 opens, and a re-draw of 128 or
// more and 1..127 walks it west and south.
TEST(CreatureTurns, WandererWithZeroStepsStaysUntilARedraw) {
    struct Case {
        std::vector<bool (*)(unsigned)> draws;
        int turns;
        size_t rolls;
        std::string where;
    } cases[] = {
        {{draw_below<64>, draw_is<0>, draw_is<0>, draw_from<64>},
         2,
         4,
         "[40,30,\"0x64\",\"0x03\",40]"},
        {{draw_is<64>}, 1, 1, "[40,30,\"0x64\",\"0x03\",40]"},
        {{draw_is<63>, draw_from<128>, step_plus}, 1, 3, "[39,31,\"0x64\",\"0x03\",40]"},
    };
    for (const Case &c : cases) {
        Town w({{1, 40, 30, 40, JESTER, 0x70, WANDER}});
        std::string reg = register_for(c.draws);
        ASSERT_FALSE(reg.empty());
        Played p = pass(w, c.turns, reg);
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        EXPECT_EQ(p.rolls, Rolls(c.rolls, "creature_wander_step"));
        EXPECT_EQ(first_creature(p), c.where);
    }
}

// In a town no creature steps into column 0 or row 0, the wrap notwithstanding (nor does a
// wanderer); on the surface the same chasing steps are taken.
TEST(CreatureTurns, TownsKeepCreaturesOffColumnAndRowZero) {
    struct Case {
        int site;
        std::string west, north;
    } cases[] = {{2, "[1,40,", "[62,1,"}, {0, "[0,40,", "[62,0,"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site);
        // The player at (62, 40): both chasers go the short way round the wrap.
        SmallWorld w(3, c.site, 62, 40);
        w.map = SectorMap(0x70);
        w.creatures = {{1, 1, 40, 40, RAT, 0x70, HOSTILE}, {2, 62, 1, 40, RAT, 0x70, HOSTILE}};
        if (c.site == 0)
            w.fill_free_slots();
        else
            w.creatures.push_back({3, 5, 1, 40, JESTER, 0x70, WANDER});
        Played p = pass(w, 1, register_for({draw_below<64>, draw_is<0>, draw_from<128>}));
        ASSERT_EQ(p.run.status, 0) << p.run.err;
        std::string all = p.field("creatures");
        EXPECT_EQ(all.find(c.west), 1u) << all;
        EXPECT_NE(all.find(c.north), std::string::npos) << all;
        if (c.site == 2) {
            EXPECT_NE(all.find("[5,1,"), std::string::npos) << "the wanderer's step north refused";
            EXPECT_EQ(p.rolls, Rolls(3, "creature_wander_step"));
        } else {
            EXPECT_EQ(p.rolls, Rolls{});
        }
    }
}

// A hit in a town raises the alarm: slots 0..7, free ones too, turn hostile (role 1) at once,
// and the struck jester strikes back in the same turn; slot 8 keeps its role.
TEST(CreatureTurns, AnAttackInTownTurnsTheGuards) {
    Town w({{0, 30, 30, 60, GUARD, 0x70, WANDER},
            {2, 36, 26, 60, GUARD, 0x70, WANDER},
            {4, 34, 23, 20, JESTER, 0x70, WANDER},
            {8, 20, 20, 40, 0x68, 0x70, 0}});
    w.ds(KR_DS_PLAYER_STATS) = 0x10;     // STRENGTH: 16 / 4 = 4 a blow
    w.ds(KR_DS_PLAYER_STATS + 1) = 0x99; // AGILITY: every blow lands
    Played p =
        w.play({"A", EAST}, {"--rng-state", register_for({any_draw, any_draw, draw_from<128>})});
    ASSERT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_NE(p.text().find("CMD: ATTACK--EAST--HIT!!!\nCMD:"), std::string::npos) << p.text();
    EXPECT_EQ(p.field("mon_role").substr(1, 26), "01 01 01 01 01 01 01 01 00");
    EXPECT_EQ(p.rolls, (Rolls{"kr_combat_attack", "special_gate", "kr_ai_creature_turn"}));
    EXPECT_EQ(p.field("creatures"), "[[31,29,\"0x60\",\"0x01\",60],[35,25,\"0x60\",\"0x01\",60],"
                                    "[34,23,\"0x64\",\"0x01\",16],[20,20,\"0x68\",\"0x00\",40]]");
    EXPECT_EQ(p.number("flashes"), "1") << "the struck jester's cell";
}

} // namespace
