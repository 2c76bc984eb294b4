// The command letters through the overworld loop: replies, equipment, boarding and getting
// off, the coin, the torch, the helm, climbing, the plane's flight, and the letters that wait
// for a direction.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/attack.h"
#include "game/commands.h"
#include "game/quit.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::count_of;
using kr_test::SectorMap;
using kr_test::World;
using Keys = std::vector<std::string>;

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr const char *NORTH = "0xF0", *EAST = "0xF3";

struct Commands : ::testing::Test {
    World w;
    kr_ctx &ctx = w.ctx;
    kr_overworld &ow = *w.ow;
    size_t seen = 0;
    void start(const SectorMap &surface = SectorMap()) {
        kr_test::write_map(w.data(), 3, 0, surface);
        kr_test::put_character(ctx, 3, 0, 33, 23);
        ASSERT_EQ(w.open(), 0) << ow.message;
    }
    // The texts printed since the trace had seen bytes, one "text=" trace line each (where a
    // carriage return inside a text shows as "|"), joined by "|"; the status panel left out.
    std::string said_since(size_t from) {
        std::string said, t = w.g.trace().substr(from);
        for (size_t at = t.find("text="); at != std::string::npos; at = t.find("text=", at + 1)) {
            std::string text = t.substr(at + 5, t.find('\n', at) - at - 5);
            if (text.size() == 9 && text[4] == '=') continue; // H.P.=0400 and the like
            said += (said.empty() ? "" : "|") + text;
        }
        return said;
    }
    std::string run(const Keys &keys) {
        seen = w.g.trace().size();
        w.play(keys);
        return said_since(seen);
    }
};

TEST_F(Commands, TheTable) {
    char letters[32];
    EXPECT_EQ(kr_cmd_implemented(letters, sizeof letters), 24);
    EXPECT_STREQ(letters, "ABDEFGHIJKLMNPQRSTUVWXYZ");
    EXPECT_EQ(kr_cmd_implemented(letters, 5), 24);
    EXPECT_STREQ(letters, "ABDE");
    start();
    for (uint8_t key : {'C', 'O', '5', '.', 'a'})
        EXPECT_EQ(kr_cmd_dispatch(&ctx, &ow, key), 2);
    EXPECT_EQ(run({"C", "O", "5", ".", "0x00"}), "");
    EXPECT_EQ(ow.turns, 0);
}

TEST_F(Commands, OneWordReplies) {
    start();
    EXPECT_EQ(run({"H"}), "HYPER WHAT?|CMD: ");
    EXPECT_EQ(run({"J"}), "JUMP...WHEE...|CMD: ");
    EXPECT_EQ(run({"G"}), "GET|CMD: ");
    EXPECT_EQ(run({"K"}), "KLIMB|-WHAT?|CMD: ");
    EXPECT_EQ(run({"D"}), "DESCEND|-WHAT?|CMD: ");
    EXPECT_EQ(run({"L"}), "LAUNCH WHAT?|CMD: ");
    EXPECT_EQ(run({"F"}), "FIRE| WHAT?|CMD: ") << "on foot";
    EXPECT_EQ(run({"Y", "H", "I", "CR", "J"}), "YELL WHAT?|CMD: |JUMP...WHEE...|CMD: ");
    EXPECT_NE(w.g.trace().find("ch=0x48", seen), std::string::npos) << "the yell is echoed";
    EXPECT_EQ(run({"I"}), "IGNITE TORCH|CMD: ") << "no torch is lit outdoors";
    EXPECT_EQ(ow.turns, 0) << "none of them takes a turn";
    EXPECT_EQ(ow.pending, 0);
}

TEST_F(Commands, BoardingAndGettingOff) {
    struct Case {
        uint8_t cell;
        int item; // owned before boarding, or -1
        const char *said;
        uint8_t transport, left;
    } cases[] = {
        {0x44, -1, "BOARD| HORSE|CMD: ", 0x22, 0x08},
        {0x48, 12, "BOARD| FRIGATE|CMD: ", 0x24, 0x00},
        {0x48, -1, "BOARD|| SHIP|THE CREW OF THIS SHIP|WILL NOT LET YOU BOARD!|CMD: ", 0x78, 0x48},
        {0x4C, 9, "BOARD| PLANE|CMD: ", 0x26, 0x08},
        {0x4C, -1, "BOARD|| PLANE|STRANGE YOU CAN'T GET IN!|CMD: ", 0x78, 0x4C},
        {0x51, 7, "BOARD| ROCKET|CMD: ", 0x28, 0x08},
        {0x50, -1, "BOARD| ROCKET|A METALIC VOICE COMMANDS:|YOU MUST HAVE AN ANKH!|CMD: ", 0x78,
         0x50},
        {0x08, -1, "BOARD| WHAT?|CMD: ", 0x78, 0x08},
    };
    start();
    for (const Case &c : cases) {
        ow.map[23 * 64 + 33] = ow.map_base[23 * 64 + 33] = c.cell;
        w.ds(KR_DS_TRANSPORT) = 0x78;
        for (int i = 0; i < 16; ++i)
            w.ds(KR_DS_ITEMS + i) = i == c.item;
        EXPECT_EQ(run({"B"}), c.said) << std::hex << int(c.cell);
        EXPECT_EQ(w.ds(KR_DS_TRANSPORT), c.transport) << std::hex << int(c.cell);
        EXPECT_EQ(ow.map[23 * 64 + 33], c.left) << std::hex << int(c.cell);
        EXPECT_EQ(ow.map_base[23 * 64 + 33], c.left);
    }
    // Getting off: only on half value 4, or from the frigate on water.
    struct Off {
        uint8_t transport, cell;
        const char *said;
        uint8_t left;
    } offs[] = {
        {0x78, 0x08, "X-IT| WHAT?|CMD: ", 0x08},
        {0x22, 0x09, "X-IT|CMD: ", 0x44},
        {0x26, 0x04, "X-IT|-NOT HERE!|CMD: ", 0x04},
        {0x24, 0x01, "X-IT|CMD: ", 0x48},
        {0x24, 0x08, "X-IT|CMD: ", 0x48},
    };
    for (const Off &o : offs) {
        ow.map[23 * 64 + 33] = o.cell;
        w.ds(KR_DS_TRANSPORT) = o.transport;
        EXPECT_EQ(run({"X"}), o.said) << std::hex << int(o.transport) << " " << int(o.cell);
        EXPECT_EQ(ow.map[23 * 64 + 33], o.left);
        EXPECT_GE(w.ds(KR_DS_TRANSPORT), 0x78 * (o.left != o.cell)) << "on foot after getting off";
    }
}

TEST_F(Commands, ReadyWeapon) {
    struct Case {
        const char *digit;
        uint8_t agility, owned;
        const char *verdict;
        uint8_t ready;
    } cases[] = {
        {"0", 0x00, 0, " <-THOU ART NOT |AGILE ENOUGH TO WIELD!", 9},
        {"0", 0x05, 0, " READY.", 0},
        {"3", 0x99, 0, " NOT OWNED!", 9},
        {"3", 0x19, 1, " READY.", 3},
        {"3", 0x18, 1, " <-THOU ART NOT |AGILE ENOUGH TO WIELD!", 9},
    };
    start();
    for (const Case &c : cases) {
        w.ds(KR_DS_READY_WEAPON) = 9;
        w.ds(KR_DS_PLAYER_STATS + 1) = c.agility;
        w.ds(KR_DS_WEAPON_COUNTS + 3) = c.owned;
        std::string said = run({"R", "Q", c.digit}); // a letter before the digit is ignored
        EXPECT_EQ(said, std::string("READY WEAPON:|1-DA, 2-MA, 3-AX, 4-BO,|5-SW, 6-GR, 7-LI, "
                                    "8-PH.|9-QU, WHICH? |") +
                            (c.digit[0] == '0' ? "HANDS" : "AXE") + "|" + c.verdict + "|CMD: ");
        EXPECT_EQ(w.ds(KR_DS_READY_WEAPON), c.ready);
    }
    EXPECT_EQ(run({"R"}), "READY WEAPON:|1-DA, 2-MA, 3-AX, 4-BO,|5-SW, 6-GR, 7-LI, 8-PH.|9-QU, "
                          "WHICH? |CMD: ")
        << "the input ended";
}

TEST_F(Commands, WearArmour) {
    start();
    w.ds(KR_DS_PLAYER_STATS) = 0x01;
    w.ds(KR_DS_WORN_ARMOUR) = 3;
    EXPECT_EQ(run({"W", "7"}), "WEAR ARMOUR:||1-CLOTH, 2-LEATHER, 3-CHAIN,|4-PLATE, 5-REFLECT, "
                               "6-POWER,|WHICH? |SKIN| READY.|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_WORN_ARMOUR), 0);
    ctx.opt.enhanced = 1;
    EXPECT_EQ(run({"W", "2"}), "WEAR ARMOUR:| NOT OWNED!|CMD: ") << "nothing owned: no question";
    w.ds(KR_DS_ARMOUR_COUNTS + 2) = 1;
    w.ds(KR_DS_ARMOUR_COUNTS + 5) = 2;
    w.ds(KR_DS_PLAYER_STATS) = 0x17; // 23: leather (16) yes, reflect (40) no
    EXPECT_EQ(run({"W", "2"}),
              "WEAR ARMOUR:|2-LEATHER, |5-REFLECT, |WHICH? |LEATHER| READY.|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_WORN_ARMOUR), 2);
    EXPECT_NE(run({"W", "5"}).find("|REFLECT| <-THOU ART NOT|STRONG ENOUGH TO WEAR!|CMD: "),
              std::string::npos);
    w.ds(KR_DS_PLAYER_STATS) = 0;
    EXPECT_NE(run({"W", "9"}).find("SKIN| <-THOU ART NOT|STRONG"), std::string::npos);
}

TEST_F(Commands, CoinTorchHelmAndSpell) {
    start();
    w.ds(KR_DS_ITEMS + 13) = 1;
    EXPECT_EQ(run({"N"}), "NEGATE TIME|YOU RUB A COIN...|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_ITEMS + 13), 0);
    EXPECT_EQ(w.ds(KR_DS_TIME_STOP), 20);
    EXPECT_EQ(run({"N"}), "NEGATE TIME| HOW?|YOU'RE NOT EINSTEIN|CMD: ");

    w.ds(KR_DS_ITEMS + 5) = 0x10;
    EXPECT_EQ(run({"V"}), "VIEW|WITH MAGICAL HELM!|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_ITEMS + 5), 0x09);
    w.ds(KR_DS_ITEMS + 5) = 0;
    EXPECT_EQ(run({"V"}), "VIEW| WHAT?|CMD: ");

    EXPECT_EQ(run({"M", "X", "5"}), "MAGIC SPELL READY #|SPELL READY => |SURFACE|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_READY_SPELL), 5);
    EXPECT_NE(w.g.trace().find("ch=0x35", seen), std::string::npos) << "the digit is echoed";

    w.ds(KR_DS_SITE) = 4; // inside a tower the torch is lit
    w.ds(KR_DS_TORCHES) = 0x10;
    EXPECT_EQ(run({"I"}), "IGNITE TORCH|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_TORCHES), 0x09);
    EXPECT_EQ(w.ds(KR_DS_LIGHT), 150);
    w.ds(KR_DS_TORCHES) = 0;
    EXPECT_EQ(run({"I"}), "IGNITE TORCH|NONE OWNED!|CMD: ");
    EXPECT_EQ(ow.turns, 0);
}

// The plane flies a cell each poll, north until steered, and lands only where the cell is 8
// with bit 7 ignored. The flight costs no food and no turn.
TEST_F(Commands, ThePlanesFlight) {
    start(SectorMap().set(33, 13, 0x88).set(33, 12, 0x04));
    w.ds(KR_DS_TRANSPORT) = 0x26;
    EXPECT_EQ(run({"L"}), "LAUNCH--PLANE|FUNNY THIS PLANE IS|MISSING A BRASS BUTTON!|CMD: ");
    w.ds(KR_DS_ITEMS + 11) = 1;
    run({"L"});
    EXPECT_EQ(ow.y, 23) << "the input ended before the first poll moved it";
    run(Keys{"L"} + Keys(10, "WAIT"));
    EXPECT_EQ(ow.x * 100 + ow.y, 3313) << "ten polls, ten cells north";
    run({"L", "L"});
    EXPECT_EQ(ow.x * 100 + ow.y, 3313) << "landed on 0x88 at once";
    EXPECT_NE(w.g.trace().substr(seen).find("text=LAND PLANE."), std::string::npos);
    EXPECT_EQ(run({"L", "WAIT", "L", EAST, "WAIT"}),
              "LAUNCH--PLANE|CMD: |LAND--NOT HERE!!!!!|CMD: |EAST|CMD: |CMD: ");
    EXPECT_EQ(ow.x * 100 + ow.y, 3511) << "over the swamp, then east";
    EXPECT_EQ(w.food(), 40000u);
    EXPECT_EQ(ow.turns, 0);
    EXPECT_EQ(w.ds(KR_DS_TRANSPORT), 0x26);
}

// A dungeon's ladders: K and D read the cell under the player; the level counts towards the
// entrance, and K at level 0 of a dungeon climbs out to the entrance on the surface.
TEST_F(Commands, ClimbingInADungeon) {
    SectorMap dungeon(0x80);  // 16 levels of 16 by 16: the cell (5, 5) of level f is byte f*256+85
    dungeon.bytes[85] = 0x30; // level 0: ladders up and down
    dungeon.bytes[256 + 85] = 0x10; // level 1: a ladder up
    kr_test::write_map(w.data(), 3, 5, dungeon);
    start(SectorMap().set(33, 23, 0x24));
    run({"E"});
    ASSERT_EQ(ow.cur_site, 5);
    EXPECT_EQ(run({"D"}), "DESCEND|TO LEVEL 01|CMD: ");
    EXPECT_EQ(w.ds(KR_DS_FLOOR), 1);
    EXPECT_EQ(run({"D"}), "DESCEND|-WHAT?|CMD: ");
    EXPECT_EQ(run({"K"}), "KLIMB|TO LEVEL 00|CMD: ");
    EXPECT_EQ(run({"K"}), "KLIMB|CMD: ");
    EXPECT_EQ(ow.cur_site, 0);
    EXPECT_EQ(ow.x * 100 + ow.y, 3323);

    // Down every level: the level is shown as two decimal digits, 09 then 10.
    for (int f = 0; f < 15; ++f)
        dungeon.bytes[static_cast<size_t>(f * 256 + 85)] = 0x30;
    kr_test::write_map(w.data(), 3, 5, dungeon);
    run({"E"});
    ASSERT_EQ(ow.cur_site, 5);
    for (int f = 1; f <= 15; ++f) {
        char want[32];
        std::snprintf(want, sizeof want, "DESCEND|TO LEVEL %02d|CMD: ", f);
        EXPECT_EQ(run({"D"}), want);
    }
}

// A waits for a direction; F does on the frigate only; the direction takes the turn.
TEST_F(Commands, AttackAndFireWaitForADirection) {
    start();
    EXPECT_EQ(run({"A"}), "ATTACK--");
    EXPECT_EQ(ow.pending, 'A');
    EXPECT_EQ(run({EAST}), "EAST|--MISS|CMD: ");
    EXPECT_EQ(ow.turns, 1);
    EXPECT_EQ(run({"F"}), "FIRE| WHAT?|CMD: ");
    EXPECT_EQ(ow.pending, 0);
    w.ds(KR_DS_TRANSPORT) = 0x24;
    EXPECT_EQ(run({"F", NORTH}), "FIRE| DIRECT-|NORTH|--MISS|CMD: ");
    EXPECT_EQ(ow.turns, 2);
}

TEST_F(Commands, AttackInADirection) {
    start();
    size_t from = w.g.trace().size();
    kr_overworld_attack_dir(&ctx, &ow, "EAST", 1, 0);
    EXPECT_EQ(said_since(from), "EAST|--MISS|CMD: ") << "nobody there";
    w.ds(KR_DS_ATTACK_LOCK) = 2;
    from = w.g.trace().size();
    kr_overworld_attack_dir(&ctx, &ow, "WEST", -1, 0);
    EXPECT_EQ(said_since(from), "WEST|PARALIZED!|CMD: ");
}

// A blow that lands flashes the struck creature's cell, beside the player's (9, 5) of the view,
// whichever way it went; one that misses flashes nothing. In a town paved with town floor, the
// creatures in slots 9..12 with role 0: they never act, and the alarm (slots 0..7) leaves them be.
TEST_F(Commands, AHitFlashesTheCellStruck) {
    using Cells = std::vector<std::pair<int, int>>;
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x70));
    kr_test::write_monx(w.data(), 3, 2,
                        {{9, 34, 23, 200, 0x30, 0x70, 0},
                         {10, 32, 23, 200, 0x30, 0x70, 0},
                         {11, 33, 22, 200, 0x30, 0x70, 0},
                         {12, 33, 24, 200, 0x30, 0x70, 0}});
    kr_test::put_character(ctx, 3, 2, 33, 23);
    ASSERT_EQ(w.open(), 0) << ow.message;
    w.ds(KR_DS_PLAYER_STATS + 1) = 0x99; // agility: every blow lands
    ctx.renderer = &kr_test::KEEPING_RENDERER;
    struct Case {
        const char *key;
        Cells ringed;
    } cases[] = {{EAST, {{10, 5}}}, {"0xF2", {{8, 5}}}, {NORTH, {{9, 4}}}, {"0xF1", {{9, 6}}}};
    for (const Case &c : cases) {
        kr_test::kept_frames().clear();
        EXPECT_NE(run({"A", c.key}).find("HIT!!!"), std::string::npos) << c.key;
        EXPECT_EQ(kr_test::ringed_cells(kr_test::kept_frames()), c.ringed) << c.key;
    }
    w.ds(KR_DS_PLAYER_STATS + 1) = 0x00; // now every blow misses
    kr_test::kept_frames().clear();
    EXPECT_NE(run({"A", EAST}).find("MISS"), std::string::npos);
    EXPECT_EQ(kr_test::ringed_cells(kr_test::kept_frames()), Cells{});
    ctx.renderer = &kr_renderer_null;
}

// Closing the window inside a town in original fidelity, where Q may not save: the refusal, a
// line break, and the question on the next line; Y quits as the close asked, any other key
// plays on, and an input that ends quits too. Nothing is saved either way.
TEST_F(Commands, ClosingWhereQMayNotSaveAsksFirst) {
    kr_test::write_map(w.data(), 3, 2, SectorMap(0x70));
    kr_test::put_character(ctx, 3, 2, 33, 23);
    ASSERT_EQ(w.open(), 0) << ow.message;
    struct Case {
        Keys keys;
        int ends, quit;
    } cases[] = {{{"Y"}, 1, 1}, {{"N"}, 0, 0}, {{"X"}, 0, 0}, {{}, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.empty() ? "the input ends" : c.keys[0]);
        w.g.keys(c.keys);
        ctx.quit = 0;
        ctx.window_closed = 1;
        size_t from = w.g.trace().size();
        EXPECT_EQ(kr_overworld_quit(&ctx, &ow), c.ends);
        EXPECT_EQ(ctx.quit, c.quit);
        const std::string asked = "ONLY OUTDOORS!|[engine] QUIT WITHOUT SAVING? (Y/N) ";
        EXPECT_EQ(said_since(from).substr(0, asked.size()), asked);
        EXPECT_NE(w.text().find("ONLY OUTDOORS!\n[engine] QUIT WITHOUT SAVING?"), std::string::npos)
            << w.text();
        EXPECT_FALSE(kr_test::file_exists(w.saves() + "/PLAYER"));
    }
}

} // namespace
