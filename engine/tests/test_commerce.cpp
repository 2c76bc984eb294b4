// Commerce and theft: the price sequence and the BCD gold, then the real kr in a small town, a
// castle and a plain site the tests write: the four quarters' shops, tribute, the people's
// words and the talk file, and stealing by class with its draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/commerce.h"
#include "game/movement.h"
#include "game/terrain.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::Creature;
using kr_test::SectorMap;
using Keys = std::vector<std::string>;
using Rows = std::vector<std::string>;

constexpr const char *NORTH = "0xF0", *SOUTH = "0xF1", *EAST = "0xF3";

// --- The rules on their own ----------------------------------------------------------------

// Every price the rules give as an example. With INTELLIGENCE 0x80 and CHARISMA 0 the sum has
// eight bits, so value v is term v: the sequence itself, wrap at 10000 included.
TEST(Prices, FollowTheSequenceTheAttributesSelect) {
    struct Case {
        uint8_t v, intelligence, charisma;
        kr_price price;
    } cases[] = {
        {1, 0x80, 0, 0x0008},
        {2, 0x80, 0, 0x0012},
        {3, 0x80, 0, 0x0020},
        {4, 0x80, 0, 0x0032},
        {5, 0x80, 0, 0x0052},
        {6, 0x80, 0, 0x0084},
        {7, 0x80, 0, 0x0136},
        {8, 0x80, 0, 0x0220},
        {9, 0x80, 0, 0x0356},
        {10, 0x80, 0, 0x0576},
        {11, 0x80, 0, 0x0932},
        {12, 0x80, 0, 0x1508},
        {13, 0x80, 0, 0x2440},
        {14, 0x80, 0, 0x3948},
        {15, 0x80, 0, 0x6388},
        {16, 0x80, 0, 0x0336}, // 3948 + 6388 wraps past 9999
        // INTELLIGENCE 0x25, CHARISMA 0x20: s = 69, seven bits.
        {3, 0x25, 0x20, 0x0032},  // food
        {4, 0x25, 0x20, 0x0052},  // a horse
        {1, 0x25, 0x20, 0x0012},  // a dagger
        {8, 0x25, 0x20, 0x0356},  // a phaser
        {2, 0x25, 0x20, 0x0020},  // cloth
        {12, 0x25, 0x20, 0x2440}, // power armour
        {1, 0x40, 0x00, 0x0012},  // s 64..127 makes a value of 1 cost 0012
        {1, 0xC0, 0x00, 0x0008},  // s 128 and more: 0008
        {1, 0x00, 0x00, 0x0220},  // s = 0 counts as one bit: term 1 + 8 - 1 = 8
        {0, 0x80, 0x00, 0x6176},  // n = 0 runs the loop 65536 times
    };
    for (const Case &c : cases)
        EXPECT_EQ(kr_price_from_stats(c.v, c.intelligence, c.charisma), c.price)
            << "value " << int(c.v) << " with " << std::hex << int(c.intelligence) << "/"
            << int(c.charisma);
}

// Two attributes of 99 wrap their sum to 50 (six bits): every price a term dearer than s = 64.
TEST(Prices, HighAttributesWrapAndCostMore) {
    for (uint8_t v = 1; v <= 12; ++v)
        EXPECT_EQ(kr_price_from_stats(v, 0x99, 0x99), kr_price_from_stats(v + 1, 0x40, 0x00))
            << "value " << int(v);
    // A value above 247 carries one into the sum: 0x7F becomes 0x80, eight bits, so value 248
    // is term 248 (5500) and not term 249.
    EXPECT_EQ(kr_price_from_stats(248, 0x7F, 0x00), 0x5500);
    EXPECT_EQ(kr_price_from_stats(247, 0x7F, 0x00), 0x5500) << "seven bits: term 247 + 1";
}

TEST(Gold, SpendingAtItsLimits) {
    struct Case {
        uint16_t gold;
        kr_price price;
        int paid;
        uint16_t left;
    } cases[] = {
        {0x0031, 0x0032, 0, 0x0031}, // not enough: nothing taken
        {0x0032, 0x0032, 1, 0x0000}, // exactly enough
        {0x9999, 0x9999, 1, 0x0000}, {0x9999, 0x0008, 1, 0x9991},
        {0x1000, 0x0001, 1, 0x0999}, // the borrow runs through both bytes
        {0x0000, 0x0001, 0, 0x0000}, {0x0400, 0x2440, 0, 0x0400},
        {0xFFFF, 0x0032, 0, 0xFFFF}, // non-decimal bytes: the adjust past 0x99 borrows
        {0x9A00, 0x0000, 0, 0x9A00},
    };
    for (const Case &c : cases) {
        kr_test::GameCtx g;
        g.ctx.ds[KR_DS_GOLD] = static_cast<uint8_t>(c.gold >> 8);
        g.ctx.ds[KR_DS_GOLD + 1] = static_cast<uint8_t>(c.gold);
        EXPECT_EQ(kr_spend_price(&g.ctx, c.price), c.paid)
            << std::hex << c.gold << " - " << c.price;
        EXPECT_EQ(g.ctx.ds[KR_DS_GOLD] << 8 | g.ctx.ds[KR_DS_GOLD + 1], c.left);
        EXPECT_EQ(kr_test::count_of(g.trace(), "text=YOU DONT HAVE THAT MUCH!"), c.paid ? 0 : 1);
    }
}

TEST(Quarters, ShopsTributeAndLoot) {
    // column, row: shop in a town, shop elsewhere, loot in a town, in a plain site, in a castle
    struct Case {
        int col, row, town_shop, other_shop, town_loot, plain_loot, castle_loot;
    } cases[] = {
        {32, 0, KR_SHOP_ARMOUR, KR_SHOP_FOOD, KR_LOOT_ARMOUR, KR_LOOT_FOOD, KR_LOOT_NONE},
        {63, 31, KR_SHOP_ARMOUR, KR_SHOP_FOOD, KR_LOOT_ARMOUR, KR_LOOT_FOOD, KR_LOOT_NONE},
        {31, 31, KR_SHOP_WEAPONS, KR_SHOP_CLUES, KR_LOOT_WEAPONS, KR_LOOT_NONE, KR_LOOT_NONE},
        {0, 0, KR_SHOP_WEAPONS, KR_SHOP_CLUES, KR_LOOT_WEAPONS, KR_LOOT_NONE, KR_LOOT_NONE},
        {32, 32, KR_SHOP_HORSE, KR_SHOP_SPELLS, KR_LOOT_NONE, KR_LOOT_NONE, KR_LOOT_NONE},
        {31, 32, KR_SHOP_NONE, KR_SHOP_SPELLS_SW, KR_LOOT_NONE, KR_LOOT_NONE, KR_LOOT_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        EXPECT_EQ(kr_commerce_shop_for(c.col, c.row, 2), c.town_shop);
        EXPECT_EQ(kr_commerce_shop_for(c.col, c.row, 3), c.other_shop);
        EXPECT_EQ(kr_commerce_shop_for(c.col, c.row, 1), c.other_shop);
        EXPECT_EQ(kr_steal_loot_for(c.col, c.row, 2), c.town_loot);
        EXPECT_EQ(kr_steal_loot_for(c.col, c.row, 1), c.plain_loot);
        EXPECT_EQ(kr_steal_loot_for(c.col, c.row, 3), c.castle_loot);
    }
    struct Raise {
        uint8_t hp_high;
        int hundreds;
    } raises[] = {{0x00, 3}, {0x49, 3}, {0x4F, 3}, {0x50, 2}, {0x74, 2},
                  {0x75, 1}, {0x98, 1}, {0x99, 0}, {0xFF, 0}};
    for (const Raise &r : raises)
        EXPECT_EQ(kr_tribute_raise_for(r.hp_high), r.hundreds) << std::hex << int(r.hp_high);
}

// --- The real kr in a town of the tests' own ----------------------------------------------------

// The town (era 3; the same map serves the plain site and the castle): town floor, a counter in
// each quarter with its merchant two cells beyond, and a row of people at row 20 whom the
// player faces from row 21.
//   counters  NW 10,9 (stand 10,10, north)   NE 40,9 (stand 40,10, north)
//             SW 10,41 (stand 10,40, south)  SE 40,41 (stand 40,40, south)
//   people    20 tax collector; 22..28 guard, jester, merchant, fighter, cleric, wizard, thief;
//             30 talk text 5; 31 role 0x80; 32 talk text 1 (bit 7 set); 33 talk text 2 (170
//             characters); 34 a rat; 36 nobody.
//   a locked door at 11,40, east of the south-west stand.
constexpr uint8_t FLOOR = 0x70, COUNTER = 0x7C, LOCKED = 0xA0;
const uint8_t SPEAKER_TYPES[] = {0x60, 0x64, 0x68, 0xF0, 0xF4, 0xF8, 0xFC};

std::string long_text() {
    std::string t;
    for (int i = 0; i < 170; ++i)
        t += static_cast<char>('0' + i % 10);
    return t;
}

std::vector<uint8_t> talk_file() {
    std::vector<uint8_t> f(1, 0);
    auto add = [&](const std::string &text, bool high) {
        for (char c : text)
            f.push_back(static_cast<uint8_t>(high ? (c | 0x80) : c));
        f.push_back(0);
    };
    add("WELL MET, STRANGER.", true);
    add(long_text(), false);
    add("THREE", false);
    add("FOUR", false);
    add("THE FIFTH TEXT OF THE TOWN.", false);
    f.resize(256, 0);
    return f;
}

struct Town : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    kr_ctx player;
    std::vector<Creature> people;
    int alarmed = 0; // slot 0's role, 1 once the town was alarmed

    void SetUp() override {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        kr_ctx_reset(&player);
        people = {{8, 10, 8, 40, 0x68},
                  {9, 40, 8, 40, 0x68},
                  {10, 10, 42, 40, 0x68},
                  {11, 40, 42, 40, 0x68},
                  {12, 20, 20, 50, 0x6C}};
        for (int i = 0; i < 7; ++i)
            people.push_back({13 + i, 22 + i, 20, 30, SPEAKER_TYPES[i]});
        people.push_back({20, 30, 20, 30, 0xF4, 0, 0x85});
        people.push_back({21, 31, 20, 30, 0xF8, 0, 0x80});
        people.push_back({22, 32, 20, 30, 0xF0, 0, 0x81});
        people.push_back({23, 33, 20, 30, 0xF0, 0, 0x82});
        people.push_back({24, 34, 20, 16, 0x30});
    }

    // The player at (col, row) of the site: 400 hit points, food and gold, INTELLIGENCE 0x25
    // and CHARISMA 0x20 (s = 69).
    void at(int site, int col, int row) {
        kr_test::put_character(player, 3, site, col, row);
        player.ds[KR_DS_PLAYER_STATS + 3] = 0x20;
        player.ds[KR_DS_PLAYER_STATS + 5] = 0x25;
    }
    void gold(uint16_t g) {
        player.ds[KR_DS_GOLD] = static_cast<uint8_t>(g >> 8);
        player.ds[KR_DS_GOLD + 1] = static_cast<uint8_t>(g);
    }

    void write_world() {
        SectorMap map(FLOOR);
        for (int col : {10, 40}) {
            map.set(col, 9, COUNTER);
            map.set(col, 41, COUNTER);
        }
        map.set(11, 40, LOCKED);
        std::vector<Creature> list = people;
        if (alarmed) list.push_back({0, 0, 0, 0, 0, 0, alarmed});
        for (int site : {1, 2, 3}) {
            kr_test::write_map(data, 3, site, map);
            kr_test::write_monx(data, 3, site, list);
        }
        kr_test::write_bytes(data + "/tlkx32", talk_file());
        kr_test::write_map(data, 3, 0, SectorMap());
    }

    struct Run {
        kr_test::RunResult r;
        Rows screen; // the 25 rows of the final screen box
        std::vector<std::string> rolls;
        // The text window (rows 20..23, left of the panel), without trailing blanks.
        Rows window() const {
            Rows w;
            for (int row = 20; row <= 23; ++row) {
                std::string s = screen[row].substr(0, 30);
                s.erase(s.find_last_not_of(' ') + 1);
                w.push_back(s);
            }
            return w;
        }
        std::string panel(int row) const {
            std::string s = screen[row].substr(30);
            return s.erase(s.find_last_not_of(' ') + 1);
        }
        bool shows(const std::string &text) const {
            for (const auto &row : screen)
                if (row.find(text) != std::string::npos) return true;
            return false;
        }
        // A DS group of the state JSON, e.g. raw("food") is "05 00 00".
        std::string raw(const std::string &key) const {
            size_t at = r.out.find("\"" + key + "\":\"", r.out.find("\"raw\":{"));
            if (at == std::string::npos) return "?";
            at += key.size() + 4;
            return r.out.substr(at, r.out.find('"', at) - at);
        }
    };

    Run play(const Keys &keys, std::vector<std::string> extra = {}) {
        write_world();
        kr_test::write_player(player, saves);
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
                                         "--dump-state",
                                         "--trace-rolls",
                                         dir.file("rolls")};
        args.insert(args.end(), extra.begin(), extra.end());
        Run run;
        run.r = kr_test::run_kr(args);
        EXPECT_EQ(run.r.status, 0) << run.r.err;
        auto lines = kr_test::split_lines(run.r.out);
        for (size_t i = 1; i < lines.size() && run.screen.size() < 25; ++i)
            if (lines[i].size() == 42 && lines[i][0] == '|')
                run.screen.push_back(lines[i].substr(1, 40));
        run.screen.resize(25, std::string(40, ' '));
        run.rolls = kr_test::split_lines(kr_test::read_file(dir.file("rolls")));
        return run;
    }
};

// The menus as the player sees them while the shop waits, and the way out of each.
TEST_F(Town, ArmourShopMenuAndItsWaysOut) {
    at(2, 40, 10);
    Run menu = play({"T", NORTH}); // the input ends while the shop waits for a digit
    EXPECT_EQ(menu.window(), (Rows{"1-CLOTH, 2-LEATHER, 3-CHAIN,", "4-PLATE, 5-REFLECT, 6-POWER,",
                                   "YOUR INTEREST?", "CMD:"}));

    Run seven = play({"T", NORTH, "A", "B", "7"}); // letters are ignored, 7 is off the menu
    EXPECT_EQ(seven.window(), (Rows{"4-PLATE, 5-REFLECT, 6-POWER,",
                                    "YOUR INTEREST? 7THANKS FOR COM", "ING BY...", "CMD:"}));
    EXPECT_EQ(seven.panel(23), "GOLD=0400");

    Run escape = play({"T", NORTH, "ESC", "J"}, {"--enhanced"});
    EXPECT_EQ(escape.window(),
              (Rows{"YOUR INTEREST? THANKS FOR COMI", "NG BY...", "CMD: JUMP...WHEE...", "CMD:"}));
    Run waits = play({"T", NORTH, "ESC", "J"}); // the DOS menu waits for a digit
    EXPECT_EQ(waits.window(), menu.window());

    Run no = play({"T", NORTH, "2", "N"});
    EXPECT_EQ(no.window(), (Rows{"ER", "FOR YOU ONLY 0052", "HOW 'BOUT IT? OH, WELL.", "CMD:"}))
        << "leather is value 4";
    EXPECT_EQ(no.panel(23), "GOLD=0400");
}

TEST_F(Town, BuyingArmourAndWeaponsPaysOnce) {
    at(2, 40, 10);
    Run cloth = play({"T", NORTH, "1", "Y", "Z"});
    EXPECT_TRUE(cloth.shows("ARMOUR: CLOTHS-01")) << "the sheet after the purchase";
    EXPECT_EQ(cloth.raw("gold"), "03 80");

    Run power = play({"T", NORTH, "6", "Y"});
    EXPECT_EQ(power.window(),
              (Rows{"FOR YOU ONLY 2440", "HOW 'BOUT IT? YYOU DONT HAVE T", "HAT MUCH!", "CMD:"}));
    EXPECT_EQ(power.panel(23), "GOLD=0400");

    at(2, 10, 10);
    Run phaser = play({"T", NORTH, "8", "Y", "T", NORTH, "1", "Y"});
    EXPECT_EQ(phaser.window(), (Rows{"R", "FOR YOU ONLY 0012", "HOW 'BOUT IT? YSOLD!", "CMD:"}));
    EXPECT_EQ(phaser.panel(23), "GOLD=0032") << "400 - 356 - 12";
    Run sheet = play({"T", NORTH, "8", "Y", "Z"});
    EXPECT_TRUE(sheet.shows("WEAPONS: PHASERS-01")) << sheet.r.out;
}

TEST_F(Town, FoodInTheCastleAndAHorseInTown) {
    at(3, 40, 10);
    Run food = play({"T", NORTH, "Y"});
    EXPECT_EQ(food.window(),
              (Rows{"RE COSTS 0032PER 100, WANT ONE", "? YYES,NO ONIONS AND TO GO PLE",
                    "ASE!THANK YOU, COME AGAIN!", "CMD:"}));
    EXPECT_EQ(food.panel(21), "FOOD=0500");
    EXPECT_EQ(food.panel(23), "GOLD=0368");

    gold(0x0031);
    Run poor = play({"T", NORTH, "Y"});
    EXPECT_EQ(poor.window(),
              (Rows{"RE COSTS 0032PER 100, WANT ONE", "? YYES,NO ONIONS AND TO GO PLE",
                    "ASE!YOU DONT HAVE THAT MUCH!", "CMD:"}));
    EXPECT_EQ(poor.panel(21), "FOOD=0400");
    EXPECT_EQ(poor.panel(23), "GOLD=0031");

    gold(0x0032);
    Run exact = play({"T", NORTH, "Y"});
    EXPECT_EQ(exact.panel(21), "FOOD=0500");
    EXPECT_EQ(exact.panel(23), "GOLD=0000");

    gold(0x0400);
    Run no = play({"T", NORTH, "X"});
    EXPECT_EQ(no.window()[2], "? XNO");

    at(2, 40, 40);
    Run horse = play({"T", SOUTH, "Y"});
    EXPECT_EQ(horse.window(), (Rows{"SHOPPE. I SELL YOU HORSE 0052",
                                    "GOLD, DEAL, OK? --- YRIDE SWIF", "TLY!", "CMD:"}));
    EXPECT_EQ(horse.raw("stamp"), "22") << "on horseback";
    EXPECT_EQ(horse.panel(23), "GOLD=0348");
    Run bye = play({"T", SOUTH, "ESC"});
    EXPECT_EQ(bye.window(), (Rows{"SHOPPE. I SELL YOU HORSE 0052", "GOLD, DEAL, OK? ---",
                                  "O.K. BYE THEN...", "CMD:"}));
    EXPECT_EQ(bye.raw("stamp"), "78") << "still on foot";
}

// The castle's other quarters answer with the engine's own line; the town's south-west counter
// sells nothing, except keys in enhanced mode, and a key opens the door beside it.
TEST_F(Town, TheOtherCountersAndTheKeySeller) {
    at(3, 10, 10);
    EXPECT_EQ(play({"T", NORTH}).window(),
              (Rows{"CMD: TRANSACT-NORTH[engine] cl", "ue seller not implemented -> c", "lue pool",
                    "CMD:"}));
    at(3, 40, 40);
    EXPECT_EQ(play({"T", SOUTH}).window(),
              (Rows{"CMD: TRANSACT-SOUTH[engine] sp", "ell shop not implemented -> DS", ":B6 slot",
                    "CMD:"}));

    at(2, 10, 40);
    Run original = play({"T", SOUTH});
    EXPECT_EQ(original.window(), (Rows{"", "", "CMD: TRANSACT-SOUTH", "CMD:"}));
    Run enhanced = play({"T", SOUTH, "Y", "U", EAST, EAST}, {"--enhanced"});
    EXPECT_EQ(enhanced.window(),
              (Rows{"HERE IS YOUR KEY!", "CMD: UNLOCK DIRECTION-", "CMD: EAST", "CMD:"}));
    EXPECT_EQ(enhanced.raw("pos"), "0b 28") << "through the opened door";
    EXPECT_EQ(enhanced.panel(23), "GOLD=0316");
    Run asked = play({"T", SOUTH}, {"--enhanced"});
    EXPECT_EQ(asked.window(),
              (Rows{"E LOCKSMITH:", "A KEY FOR 0084 GOLD, OK? OH, W", "ELL.", "CMD:"}))
        << "the input ended at the question";
    Run locked = play({"U", EAST}, {"--enhanced"});
    EXPECT_EQ(locked.window(), (Rows{"", "CMD: UNLOCK DIRECTION-NO KEYS", "THAT FIT!", "CMD:"}));
}

// A castle's south-west counter: the spell shop's engine line under the DOS rules; in enhanced
// mode the outfitter, who sells a torch, an ANKH or TRI-LITHIUM one at a time.
TEST_F(Town, TheOutfitterSellsTorchesAnAnkhAndFuel) {
    at(3, 10, 40);
    EXPECT_TRUE(play({"T", SOUTH}).shows("ell shop not implemented")) << "original fidelity";
    struct Case {
        Keys keys;
        uint16_t gold;
        std::string said, light, items, gold_shown;
    } cases[] = {
        {{"T", SOUTH, "1", "Y"},
         0x0400,
         "YSOLD!",
         "01 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "GOLD=0380"},
        {{"T", SOUTH, "2", "Y"},
         0x0400,
         "YSOLD!",
         "00 00",
         "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00",
         "GOLD=0316"},
        {{"T", SOUTH, "3", "Y"},
         0x0400,
         "YSOLD!",
         "00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01",
         "GOLD=0368"},
        {{"T", SOUTH, "1", "N"},
         0x0400,
         "OH, WELL.",
         "00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "GOLD=0400"},
        {{"T", SOUTH, "2", "Y"},
         0x0083,
         "YYOU DONT HAVE",
         "00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "GOLD=0083"},
        {{"T", SOUTH, "4"},
         0x0400,
         "THANKS FOR COM",
         "00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         "GOLD=0400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys[2] + (c.keys.size() > 3 ? c.keys[3] : ""));
        gold(c.gold);
        Run r = play(c.keys, {"--enhanced"});
        EXPECT_TRUE(r.shows(c.said)) << r.r.out;
        EXPECT_EQ(r.raw("light"), c.light);
        EXPECT_EQ(r.raw("items"), c.items);
        EXPECT_EQ(r.panel(23), c.gold_shown);
    }
    gold(0x0400);
    player.ds[KR_DS_TORCHES] = 0x99;
    Run full = play({"T", SOUTH, "1", "Y"}, {"--enhanced"});
    EXPECT_TRUE(full.shows("[engine] CAN CARRY NO MORE!"));
    EXPECT_EQ(full.raw("light"), "99 00");
    EXPECT_EQ(full.panel(23), "GOLD=0400");
}

TEST_F(Town, TheTaxCollectorTakesTribute) {
    struct Case {
        uint8_t hp_high, hp_low;
        uint16_t gold;
        Rows window;
        std::string hp, gold_shown;
    } cases[] = {
        {0x49,
         0x50,
         0x0400,
         {"CHILD", "FIRST MY 50 G.P. TRIBUTE!", "AND FOR IT I RAISE THEE 0300", "CMD:"},
         "H.P.=5250",
         "GOLD=0350"},
        {0x99,
         0x00,
         0x0400,
         {"CHILD", "FIRST MY 50 G.P. TRIBUTE!", "AND FOR IT I RAISE THEE 0000", "CMD:"},
         "H.P.=9900",
         "GOLD=0350"},
        {0x04,
         0x00,
         0x0049,
         {"CHILD", "FIRST MY 50 G.P. TRIBUTE!", "YOU DONT HAVE THAT MUCH!", "CMD:"},
         "H.P.=0400",
         "GOLD=0049"},
    };
    for (const Case &c : cases) {
        at(2, 20, 21);
        player.ds[KR_DS_HP] = c.hp_high;
        player.ds[KR_DS_HP + 1] = c.hp_low;
        gold(c.gold);
        Run run = play({"T", NORTH});
        EXPECT_EQ(run.window(), c.window);
        EXPECT_EQ(run.panel(20), c.hp);
        EXPECT_EQ(run.panel(23), c.gold_shown);
    }
}

TEST_F(Town, PeopleSpeak) {
    const char *second[] = {"TAXES ARE DUE, CITIZEN!",    "TRA-LA-LEE, HA HA HEE!",
                            "RIPE PLUMS, TWO A PENNY!",   "MY BLADE HAS NEVER LOST!",
                            "HAVE FAITH, AND BE HEALED!", "BEGONE, OR I'LL TOAD THEE!",
                            "PSST! A FINE WATCH, CHEAP?"};
    const char *first[] = {
        "A GUARD SAYS:",  "A JESTER SINGS:", "A MERCHANT SAYS:", "A FIGHTER SAYS:",
        "A CLERIC SAYS:", "A WIZARD SAYS:",  "A THIEF SAYS:"};
    for (int i = 0; i < 7; ++i) {
        at(2, 22 + i, 21);
        Run run = play({"T", NORTH});
        Rows w = run.window();
        std::string wrapped = w[0] + std::string(30 - w[0].size(), ' ') + w[1];
        wrapped.erase(wrapped.find_last_not_of(' ') + 1);
        EXPECT_EQ(wrapped, std::string("CMD: TRANSACT-NORTH") + first[i]);
        EXPECT_EQ(w[2], second[i]);
        EXPECT_EQ(w[3], "CMD:");
    }
}

TEST_F(Town, TalkTextsAndNoResponse) {
    struct Case {
        int col;
        Rows window;
    } cases[] = {
        {30, {"", "CMD: TRANSACT-NORTHTHE FIFTH T", "EXT OF THE TOWN.", "CMD:"}},
        {32, {"", "CMD: TRANSACT-NORTHWELL MET, S", "TRANGER.", "CMD:"}}, // bit 7 cleared
        {31, {"", "CMD: TRANSACT-NORTH[engine] no", " dialogue for that role", "CMD:"}},
        {34, {"", "CMD: TRANSACT-NORTHFUNNY, NO R", "ESPONSE!", "CMD:"}}, // a rat
        {36, {"", "CMD: TRANSACT-NORTHFUNNY, NO R", "ESPONSE!", "CMD:"}}, // nobody
    };
    for (const Case &c : cases) {
        at(2, c.col, 21);
        EXPECT_EQ(play({"T", NORTH}).window(), c.window) << "column " << c.col;
    }
    // A text longer than the reader's 160 bytes shows its first 159 characters.
    at(2, 33, 21);
    Run run = play({"T", NORTH});
    std::string stream = "CMD: TRANSACT-NORTH" + long_text().substr(0, 159);
    EXPECT_EQ(run.window(),
              (Rows{stream.substr(90, 30), stream.substr(120, 30), stream.substr(150), "CMD:"}));
    // On the surface nobody answers.
    at(0, 10, 10);
    EXPECT_EQ(play({"T", NORTH}).window()[3], "CMD:");
}

TEST_F(Town, StealingByClassWithItsDraws) {
    struct Case {
        int cls, site, col;
        const char *seed;
        int draws;
        const char *said, *owned;
    } cases[] = {
        {0, 2, 10, "0", 3, "STEAL W", "SWORDS-01"}, // draws 2, 3, 4: weapon (4 & 7) + 1
        {3, 2, 10, "0", 2, "STEAL W", "BOWS-01"},   // a thief skips one: weapon (3 & 7) + 1
        {0, 2, 40, "0", 3, "STEAL A", "CLOTHS-01"}, // armour (4 & 3) + 1
        {3, 2, 40, "0", 2, "STEAL A", "PLATES-01"}, // armour (3 & 3) + 1
        {0, 2, 10, "42", 1, "NO LUCK!", nullptr},   // the first draw is 128
        {3, 2, 10, "42", 1, "NO LUCK!", nullptr},
        {0, 3, 40, "0", 2, "NO LUCK!", nullptr}, // a castle's counters hold nothing to take
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.cls) + " site " + std::to_string(c.site) +
                     " column " + std::to_string(c.col) + " seed " + c.seed);
        at(c.site, c.col, 10);
        player.ds[KR_DS_PLAYER_CLASS] = static_cast<uint8_t>(c.cls);
        Run run = play({"S", NORTH}, {"--seed", c.seed});
        Rows w = run.window();
        EXPECT_EQ(w[1].substr(0, 23), "CMD: STEAL DIRECT-NORTH");
        EXPECT_EQ(w[1].substr(23, 7), std::string(c.said).substr(0, 7));
        ASSERT_EQ(run.rolls.size(), static_cast<size_t>(c.draws));
        for (size_t i = 0; i < run.rolls.size(); ++i)
            EXPECT_EQ(run.rolls[i], std::to_string(i + 1) + " kr_commerce_steal");
        if (c.owned) {
            EXPECT_TRUE(play({"S", NORTH, "Z"}, {"--seed", c.seed}).shows(c.owned));
        }
    }
}

TEST_F(Town, StealingFoodAndTheGuardsAnswer) {
    at(1, 40, 10);
    Run food = play({"S", NORTH});
    EXPECT_EQ(food.window(), (Rows{"", "CMD: STEAL DIRECT-NORTHSTEAL F", "OOD!", "CMD:"}));
    EXPECT_EQ(food.raw("food"), "05 00 00");
    EXPECT_EQ(food.rolls.size(), 2u);

    // Not facing a counter: no draw at all.
    at(2, 20, 12);
    Run nothing = play({"S", NORTH});
    EXPECT_EQ(nothing.window(), (Rows{"", "CMD: STEAL DIRECT-NORTHNO LUCK", "!", "CMD:"}));
    EXPECT_TRUE(nothing.rolls.empty());

    // Once the town is alarmed (slot 0 hostile) the draws are made and nothing is taken.
    alarmed = 1;
    at(2, 10, 10);
    Run watched = play({"S", NORTH});
    EXPECT_EQ(watched.window()[1], "CMD: STEAL DIRECT-NORTHNO LUCK");
    EXPECT_EQ(watched.rolls.size(), 2u) << "the draws come before the guards look";
    Run sheet = play({"S", NORTH, "Z"});
    EXPECT_FALSE(sheet.shows("SWORDS")) << sheet.r.out;
}

// Gold of FFFF (a checkpoint's or a damaged record's non-decimal bytes) is not enough for
// anything: the decimal adjust borrows past 0x99 as the processor's does.
TEST_F(Town, GoldPastDecimalPaysNothing) {
    at(3, 40, 10);
    gold(0xFFFF);
    for (const char *fidelity : {"original", "enhanced"}) {
        Run food = play({"T", NORTH, "Y"}, {"--fidelity", fidelity});
        EXPECT_EQ(food.window()[2], "ASE!YOU DONT HAVE THAT MUCH!") << fidelity;
        EXPECT_EQ(food.raw("gold"), "ff ff") << fidelity;
        EXPECT_EQ(food.raw("food"), "04 00 00") << fidelity;
    }
}

// A count at 99 wraps to 00 in the DOS game, food at 9900 to 00xx; enhanced mode refuses the
// purchase or the theft instead and takes no gold.
TEST_F(Town, FullCountsWrapOnlyInOriginalFidelity) {
    struct Case {
        int site, col, offset;
        Keys keys;
        const char *original, *enhanced; // the count's byte after the run
    } cases[] = {
        {3, 40, KR_DS_FOOD, {"T", NORTH, "Y"}, "00", "99"},
        {1, 40, KR_DS_FOOD, {"S", NORTH}, "00", "99"},
        {2, 40, KR_DS_ARMOUR_COUNTS + 1, {"T", NORTH, "1", "Y"}, "00", "99"},
        {2, 10, KR_DS_WEAPON_COUNTS + 5, {"S", NORTH}, "00", "99"}, // seed 0 takes weapon 5
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("site " + std::to_string(c.site) + " column " + std::to_string(c.col));
        at(c.site, c.col, 10);
        player.ds[c.offset] = 0x99;
        for (bool enhanced : {false, true}) {
            Run run = play(c.keys, {"--seed", "0", "--fidelity", enhanced ? "enhanced" : "original",
                                    "--dump-ds", dir.file("ds")});
            std::string byte = kr_test::read_file(dir.file("ds")).substr(2 * c.offset, 2);
            EXPECT_EQ(byte, enhanced ? c.enhanced : c.original) << (enhanced ? "enhanced" : "");
            EXPECT_EQ(run.shows("[engine] CAN CARRY NO MORE!"), enhanced);
            if (c.keys[0] == "T") {
                EXPECT_EQ(run.raw("gold") == "04 00", enhanced) << "paid";
            }
        }
    }
}

} // namespace

// --- The demonstration world ------------------------------------------------------------------

// Every counter, tax collector and speaker that the built world lists in CELLS.txt (first and
// present ages), visited with the real kr: each answers as its kind should.
struct DemoWorld : ::testing::Test {
    kr_test::TempDir dir;
    std::string world = dir.file("world"), saves = dir.file("saves");
    void SetUp() override {
        std::filesystem::copy(KR_WORLD_DIR, world, std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(saves);
    }
    // The text window as one line without spaces: what was said, however it wrapped.
    std::string said(int era, int site, int col, int row, const char *dir_key, bool enhanced) {
        kr_ctx player;
        kr_ctx_reset(&player);
        kr_test::put_character(player, era, site, col, row);
        kr_test::write_player(player, saves);
        kr_test::write_file(this->dir.file("keys"), std::string("T\n") + dir_key + "\n");
        std::vector<std::string> args = {
            "--headless", "--cleanroom", "--play-map", "--data-dir",           world,
            "--save-dir", saves,         "--script",   this->dir.file("keys"), "--dump-state"};
        if (enhanced) args.push_back("--enhanced");
        auto r = kr_test::run_kr(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string text;
        auto lines = kr_test::split_lines(r.out);
        for (int row_no = 21; row_no <= 24 && row_no < static_cast<int>(lines.size()); ++row_no)
            text += lines[static_cast<size_t>(row_no)].substr(1, 30);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    }
    static std::string squeezed(std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    }
};

const char *toward(int dx, int dy) {
    return dy < 0 ? NORTH : dy > 0 ? SOUTH : dx < 0 ? "0xF2" : EAST;
}

TEST_F(DemoWorld, EveryCounterCollectorAndSpeakerAnswers) {
    std::istringstream cells(kr_test::read_file(KR_WORLD_DIR "/CELLS.txt"));
    int counters = 0, collectors = 0, speakers = 0;
    std::map<std::string, int> kinds;
    for (std::string line; std::getline(cells, line);) {
        if (line.size() < 7 || (line[4] != '0' && line[4] != '3') || line[5] < '1' || line[5] > '3')
            continue;
        int era = line[4] - '0', site = line[5] - '0';
        std::istringstream in(line.substr(7));
        int col = 0, row = 0;
        in >> col >> row;
        std::string rest;
        std::getline(in, rest);
        SCOPED_TRACE(line);
        if (line.rfind("mapx", 0) == 0 && rest.find("counter: ") != std::string::npos) {
            int sc = 0, sr = 0;
            std::sscanf(rest.c_str() + rest.find("stand at "), "stand at %d %d", &sc, &sr);
            std::string kind = rest.substr(10, rest.find(',') - 10);
            const char *dir_key = toward(col - sc, row - sr);
            std::string expect = kind == "weapons shop"  ? "5-SW,6-GR,7-LI,8-PH."
                                 : kind == "armour shop" ? "4-PLATE,5-REFLECT,6-POWER,"
                                 : kind == "food shop"   ? "PER100,WANTONE?"
                                 : kind == "horse shop"  ? "SHOPPE.ISELLYOUHORSE0"
                                 : kind == "clue seller" ? "clueseller"
                                 : kind == "spell shop"  ? "spellshop"
                                 : kind == "outfitter"   ? "1-TORCH2-ANKH3-TRI-LITHIUMYOURINTEREST?"
                                                         : "AKEYFOR";
            EXPECT_NE(said(era, site, sc, sr, dir_key, true).find(expect), std::string::npos);
            ++kinds[kind];
            ++counters;
        } else if (rest.find("tax collector") != std::string::npos) {
            EXPECT_NE(said(era, site, col, row + 1, NORTH, false).find("ANDFORITIRAISETHEE0300"),
                      std::string::npos);
            ++collectors;
        } else if (size_t q = rest.find('"');
                   q != std::string::npos && rest.find("talk:") != std::string::npos) {
            std::string text = squeezed(rest.substr(q + 1, rest.rfind('"') - q - 1));
            // Speak from whichever side the player may stand on.
            auto map = kr_test::read_map(world, era, site);
            bool heard = false;
            for (auto [dx, dy] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}}) {
                if (heard || !kr_tile_walkable_byte(map.at(col + dx, row + dy))) continue;
                heard = said(era, site, col + dx, row + dy, toward(-dx, -dy), false).find(text) !=
                        std::string::npos;
            }
            EXPECT_TRUE(heard) << text;
            ++speakers;
        }
    }
    EXPECT_EQ(kinds["weapons shop"], 2) << "a smithy in each age's town";
    EXPECT_EQ(kinds["armour shop"], 2);
    EXPECT_EQ(kinds["horse shop"], 2);
    EXPECT_EQ(kinds["food shop"], 4) << "the castle and the plain site of each age";
    EXPECT_EQ(kinds["outfitter"], 2) << "Highkeep's, in each age";
    EXPECT_EQ(collectors, 4) << "in the towns and the castle";
    EXPECT_GE(speakers, 20);
    EXPECT_EQ(counters, 14);
}
