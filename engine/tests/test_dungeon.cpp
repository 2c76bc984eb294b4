// Towers and dungeons played through the real kr on small levels the tests write: the probe's
// addressing, turning, the advance and retreat rules, traps by level, chests, the torch, the
// creatures the dungeon makes and their three attacks, climbing out, and the site's state kept.
// Every run keeps its roll trace; the draws are predicted from the generator's own rule.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>

#include "game/dungeon.h"
#include "game/dungeon_map.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "world_support.h"

namespace {

using kr_test::read_file;
using kr_test::SectorMap;
using kr_test::split_lines;
using kr_test::write_file;
using Keys = std::vector<std::string>;

constexpr const char *UP = "0xF0", *DOWN = "0xF1", *LEFT = "0xF2", *RIGHT = "0xF3";
constexpr int SITE_TOWER = 4, SITE_DUNGEON = 5;

// The draws of a seed, as the generator makes them.
std::vector<unsigned> draws(int seed, int n) {
    static kr_ctx scratch;
    kr_ctx_reset(&scratch);
    kr_rng_seed(&scratch, static_cast<uint8_t>(seed));
    std::vector<unsigned> out;
    for (int i = 0; i < n; ++i)
        out.push_back(kr_rand_byte_at(&scratch, nullptr));
    return out;
}

// The first seed whose draws satisfy the test.
template <typename Want> int seed_where(int n, Want want) {
    for (int s = 0; s < 256; ++s)
        if (want(draws(s, n))) return s;
    ADD_FAILURE() << "no seed fits";
    return 0;
}

// What a run left: the texts it printed (one "text=" trace line each, joined by "|", the status
// panel left out, from "ENTER" on), the DS bytes, the roll trace and the screen rows.
struct Outcome {
    kr_test::RunResult r;
    std::string said;
    std::vector<uint8_t> ds;
    std::vector<std::string> rolls;
    int pos() const { return ds[KR_DS_VIEW_XY] * 100 + ds[KR_DS_VIEW_XY + 1]; }
    int slot_xy(int s) const { return ds[KR_DS_MON_X + s] * 100 + ds[KR_DS_MON_Y + s]; }
    int facing() const {
        return static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING]) * 10 +
               static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING + 1]);
    }
};

// A surface of era 3 with the tower or dungeon entrance under the player at (33, 23), and the
// site's 16 levels (walls until set). Unless told otherwise every creature slot 1..31 is taken
// by a creature on level 15 at (1, 1), which never moves or draws while the player is elsewhere,
// so the draws a test predicts are its own.
struct Dungeon : ::testing::Test {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    int site = SITE_DUNGEON;
    SectorMap levels{0x80};
    std::vector<kr_test::Creature> slots;
    kr_ctx player;
    Dungeon() {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
        for (int s = 1; s < 32; ++s)
            slots.push_back({s, 1, 1, 100, 1, 15});
        kr_ctx_reset(&player);
        kr_test::put_character(player, 3, 0, 33, 23);
        player.ds[KR_DS_FOOD] = 0x99;
    }
    uint8_t &cell(int f, int x, int y) {
        return levels.bytes[static_cast<size_t>(f * 256 + y * 16 + x)];
    }
    // Level f open floor from (x0, y) to (x1, y).
    void corridor(int f, int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            cell(f, x, y) = 0;
    }
    void slot(int s, int x, int y, int hp, int type, int level) {
        slots[static_cast<size_t>(s - 1)] = {s, x, y, hp, type, level};
    }
    void free_slot(int s) { slots[static_cast<size_t>(s - 1)] = {s, 0, 0, 0, 0, 0}; }
    bool write_site = true; // false: play on the files the last run left
    Outcome run(const Keys &keys, int seed = 0, std::vector<std::string> extra = {}) {
        SectorMap surface;
        surface.set(33, 23, site == SITE_TOWER ? 0x1C : 0x24);
        kr_test::write_map(data, 3, 0, surface);
        if (write_site) {
            kr_test::write_map(data, 3, site, levels);
            kr_test::write_monx(data, 3, site, slots);
        }
        kr_test::write_player(player, saves);
        std::string text = "E\n";
        for (const auto &k : keys)
            text += k + "\n";
        write_file(dir.file("keys"), text);
        std::vector<std::string> args = {"--headless",
                                         "--cleanroom",
                                         "--play-map",
                                         "--data-dir",
                                         data,
                                         "--save-dir",
                                         saves,
                                         "--script",
                                         dir.file("keys"),
                                         "--seed",
                                         std::to_string(seed),
                                         "--trace=" + dir.file("trace"),
                                         "--trace-rolls",
                                         dir.file("rolls"),
                                         "--dump-ds",
                                         dir.file("ds"),
                                         "--dump-state"};
        args.insert(args.end(), extra.begin(), extra.end());
        Outcome o;
        o.r = kr_test::run_kr(args);
        EXPECT_EQ(o.r.status, 0) << o.r.err;
        std::string trace = read_file(dir.file("trace"));
        for (size_t at = trace.find("text="); at != std::string::npos;
             at = trace.find("text=", at + 1)) {
            std::string t = trace.substr(at + 5, trace.find('\n', at) - at - 5);
            if (t.size() == 9 && t[4] == '=') continue; // H.P.=0400 and the like
            if (o.said.empty() && t != "ENTER") continue;
            o.said += (o.said.empty() ? "" : "|") + t;
        }
        std::string hex = read_file(dir.file("ds"));
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            o.ds.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        o.ds.resize(640);
        o.rolls = split_lines(read_file(dir.file("rolls")));
        return o;
    }
};

const std::string ENTERED = "ENTER|-DUNGEON|IT'S DARK!|CMD: ";
const std::string DARK = "|CMD: |IT'S DARK!"; // the end of every action without light

// The arrows: turning, the blocking rules of advance and retreat, and the level's addressing,
// where column 16 of a row is column 0 of the next.
TEST_F(Dungeon, ArrowsTurnAdvanceAndRetreat) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, uint8_t>> cells; // (column of row 5 on level 0, byte)
        Keys keys;
        std::string said; // after the entry
        int pos, facing;
        size_t rolls; // one for each step forward (a trap roll, harmless on level 0)
    } cases[] = {
        {"a wall behind and ahead",
         {},
         {DOWN, UP},
         "RETREAT|-BLOCKED!" + DARK + "|ADVANCE|-BLOCKED!" + DARK,
         505,
         10,
         0},
        {"a door ahead opens, one behind blocks",
         {{6, 0xC0}, {7, 0x00}},
         {UP, UP, DOWN, UP},
         "ADVANCE" + DARK + "|ADVANCE" + DARK + "|RETREAT|-BLOCKED!" + DARK + "|ADVANCE|-BLOCKED!" +
             DARK,
         705,
         10,
         2},
        {"other wall codes pass ahead, a creature's bits and rock block",
         {{6, 0xA0}, {7, 0x08}},
         {UP, UP, DOWN, DOWN},
         "ADVANCE" + DARK + "|ADVANCE|-BLOCKED!" + DARK + "|RETREAT" + DARK + "|RETREAT|-BLOCKED!" +
             DARK,
         505,
         10,
         1},
        {"left is north, right is south",
         {},
         {LEFT, LEFT, LEFT, LEFT, RIGHT},
         "TURN LEFT" + DARK + "|TURN LEFT" + DARK + "|TURN LEFT" + DARK + "|TURN LEFT" + DARK +
             "|TURN RIGHT" + DARK,
         505,
         1,
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        levels = SectorMap(0x80);
        cell(0, 5, 5) = 0;
        for (auto [x, b] : c.cells)
            cell(0, x, 5) = b;
        Outcome o = run(c.keys);
        EXPECT_EQ(o.said, ENTERED + "|" + c.said);
        EXPECT_EQ(o.pos(), c.pos);
        EXPECT_EQ(o.facing(), c.facing);
        EXPECT_EQ(o.ds[KR_DS_FLOOR], 0);
        // A blocked step, a retreat and a turn draw nothing.
        EXPECT_EQ(o.rolls.size(), c.rolls);
        for (const auto &line : o.rolls)
            EXPECT_NE(line.find(" seam_rand_byte"), std::string::npos);
    }

    // Each turn from each facing: n turns right from east pass south, west, north and east
    // again; n turns left pass north, west, south and east.
    const int right[4] = {1, -10, -1, 10}, left[4] = {-1, -10, 1, 10};
    for (int n = 1; n <= 4; ++n) {
        levels = SectorMap(0x80);
        cell(0, 5, 5) = 0;
        EXPECT_EQ(run(Keys(static_cast<size_t>(n), RIGHT)).facing(), right[n - 1]) << n << " right";
        EXPECT_EQ(run(Keys(static_cast<size_t>(n), LEFT)).facing(), left[n - 1]) << n << " left";
    }

    // Row 5 runs on past column 15 into the start of row 6 (the row term and the sum are bytes):
    // the player walks east to column 18 and meets the wall at column 3 of row 6.
    levels = SectorMap(0x80);
    corridor(0, 5, 15, 5);
    corridor(0, 0, 2, 6);
    Outcome o = run(Keys(14, UP));
    EXPECT_EQ(o.pos(), 1805);
    EXPECT_EQ(o.rolls.size(), 13u);
    EXPECT_EQ(o.ds[KR_DS_CELL_AHEAD], 0x80);
    EXPECT_EQ(o.ds[KR_DS_CELL_HERE], 0x00);
}

// Traps: a byte drawn after each step forward springs one when it is below the level number.
// The light goes either way; tools save the player and lose one, in BCD.
TEST_F(Dungeon, TrapsSpringByLevel) {
    const int floor = 9;
    for (int f = 0; f < floor; ++f)
        cell(f, 5, 5) = 0x30; // ladders down to level 9
    corridor(floor, 5, 13, 5);
    player.ds[KR_DS_TORCHES] = 0x01;
    player.ds[KR_DS_TOOLS] = 0x10;
    // A seed whose first eight draws hold exactly two below 9 and one of exactly 9, which
    // springs nothing; the first draw is not among the two.
    int seed = seed_where(8, [](const std::vector<unsigned> &d) {
        int low = 0, level = 0;
        for (unsigned v : d)
            low += v < floor, level += v == floor;
        return low == 2 && level > 0 && d[0] >= floor;
    });
    std::vector<unsigned> d = draws(seed, 8);
    Keys keys(floor, "D");
    keys.push_back("I");
    keys.insert(keys.end(), 8, UP);
    Outcome o = run(keys, seed);
    EXPECT_EQ(o.ds[KR_DS_FLOOR], floor);
    EXPECT_EQ(o.pos(), 1305);
    ASSERT_EQ(o.rolls.size(), 8u) << "one draw a step, nothing else";
    std::string tail = o.said.substr(o.said.find("IGNITE TORCH"));
    unsigned tools = 0x10;
    int light = 150;
    std::string expect = "IGNITE TORCH|CMD: ";
    for (unsigned v : d) {
        expect += "|ADVANCE";
        if (v < floor) {
            expect += "|ARGH! A TRAP!";
            if (tools) {
                expect += "|ESCAPED! BY USE OF TOOLS!";
                tools = (tools & 15) ? tools - 1 : tools - 7;
            }
            light = 0;
        }
        expect += "|CMD: ";
        if (light == 0)
            expect += "|IT'S DARK!";
        else
            --light;
    }
    EXPECT_EQ(tail, expect);
    EXPECT_EQ(o.ds[KR_DS_TOOLS], tools);
    EXPECT_EQ(tools, 0x08u) << "two traps from 10 tools";
    EXPECT_EQ(o.ds[KR_DS_LIGHT], 0);
    EXPECT_EQ(o.ds[KR_DS_TORCHES], 0);
}

// Chests: G opens only a chest alone, says what it held by one draw, and clears the cell; it
// takes no turn. A torch of 150 burns out on the 150th action and the next is dark.
TEST_F(Dungeon, ChestsAndTheTorch) {
    cell(0, 5, 5) = 0x40;
    cell(0, 6, 5) = 0x40;
    player.ds[KR_DS_TORCHES] = 0x02;
    Outcome o = run({"G", "G", "I", UP, "G"});
    std::vector<unsigned> d = draws(0, 3); // the first chest, the step, the second chest
    const char *first = d[0] <= 0x3F ? "GOLD!" : "TRI-LITHIUM!";
    const char *second = d[2] <= 0x3F ? "GOLD!" : "TRI-LITHIUM!";
    EXPECT_EQ(o.said, ENTERED + "|GET| CHEST!|IT CONTAINS |" + first + "|CMD: |GET| WHAT?|CMD: " +
                          "|IGNITE TORCH|CMD: |ADVANCE|CMD: |GET| CHEST!|IT CONTAINS |" + second +
                          "|CMD: ");
    EXPECT_EQ(o.rolls.size(), 3u) << "two chests and one step";
    EXPECT_EQ(o.ds[KR_DS_LIGHT], 149) << "only the step took a turn";
    EXPECT_EQ(o.ds[KR_DS_GOLD] * 256 + o.ds[KR_DS_GOLD + 1], 0x0400) << "nothing is added";
    // In enhanced fidelity the same draws put the gold in the purse (100 a chest) and the
    // TRI-LITHIUM in the pack (one a chest).
    Outcome e = run({"G", "G", "I", UP, "G"}, 0, {"--enhanced"});
    int golds = (d[0] <= 0x3F) + (d[2] <= 0x3F);
    EXPECT_EQ(e.said, o.said);
    EXPECT_EQ(e.ds[KR_DS_GOLD] * 256 + e.ds[KR_DS_GOLD + 1], 0x0400 + 0x0100 * golds);
    EXPECT_EQ(e.ds[KR_DS_ITEMS + 15], 2 - golds);

    // A chest with a creature in it is no chest to open.
    levels = SectorMap(0x80);
    cell(0, 5, 5) = 0x41;
    o = run({"G"});
    EXPECT_EQ(o.said, ENTERED + "|GET| WHAT?|CMD: ");

    levels = SectorMap(0x80);
    cell(0, 5, 5) = 0;
    player.ds[KR_DS_TORCHES] = 0x01;
    Keys keys{"I"};
    keys.insert(keys.end(), 151, LEFT);
    o = run(keys);
    std::string tail = o.said.substr(o.said.size() - 80);
    EXPECT_NE(tail.find("TURN LEFT|CMD: |TORCH BURNED OUT!|TURN LEFT|CMD: |IT'S DARK!"),
              std::string::npos)
        << tail;
    EXPECT_EQ(kr_test::count_of(o.said, "TORCH BURNED OUT!"), 1);
    EXPECT_EQ(o.ds[KR_DS_LIGHT], 0);
    EXPECT_TRUE(o.rolls.empty());
}

// The spawn: each free slot i draws a column and a row (odd cells of level i / 2); a cell not
// empty ends it there, else a third draw gives the kind, which must be below 7 and at most half
// the level. The prediction is made from those rules and the generator alone.
TEST_F(Dungeon, TheSpawnFillsFreeSlotsByLevel) {
    struct Made {
        int x = 0, y = 0, type = 0, hp = 0;
    };
    // Slots 31 and 1 free; levels 0 and 15 open floor but for the stamps at (1, 1) of level 15.
    auto predict = [](int seed, Made made[2], size_t *rolls) {
        std::vector<unsigned> d = draws(seed, 6);
        size_t at = 0;
        const int slot_of[2] = {31, 1};
        for (int n = 0; n < 2; ++n) {
            int f = slot_of[n] / 2;
            int x = (d[at] & 7) * 2 + 1, y = (d[at + 1] & 7) * 2 + 1;
            at += 2;
            if (f == 15 && x == 1 && y == 1) continue;
            int k = d[at++] & 7;
            if (k == 7 || f < 2 * k) continue;
            made[n] = {x, y, k + 1, ((f + 2 * k + 2) * 8) | 0x10};
        }
        *rolls = at;
    };
    for (int f : {0, 15})
        for (int y = 1; y < 15; ++y)
            corridor(f, 1, 14, y);
    free_slot(31);
    free_slot(1);
    int strong = -1, weak = -1, refused = -1;
    for (int s = 0; s < 256 && (strong < 0 || weak < 0 || refused < 0); ++s) {
        Made m[2];
        size_t rolls = 0;
        predict(s, m, &rolls);
        if (strong < 0 && m[0].type >= 4) strong = s;
        if (weak < 0 && m[1].type == 1) weak = s;
        if (refused < 0 && !m[0].type && !m[1].type && rolls == 6) refused = s;
    }
    for (int seed : {strong, weak, refused}) {
        SCOPED_TRACE(seed);
        ASSERT_GE(seed, 0);
        Made m[2];
        size_t rolls = 0;
        predict(seed, m, &rolls);
        Outcome o = run({}, seed);
        EXPECT_EQ(o.rolls.size(), rolls);
        const int slot_of[2] = {31, 1};
        for (int n = 0; n < 2; ++n) {
            int s = slot_of[n];
            EXPECT_EQ(o.ds[KR_DS_MON_TYPE + s], m[n].type) << s;
            EXPECT_EQ(o.ds[KR_DS_MON_HP + s], m[n].hp) << s;
            if (m[n].type) {
                EXPECT_EQ(o.slot_xy(s), m[n].x * 100 + m[n].y) << s;
                EXPECT_EQ(o.ds[KR_DS_MON_KIND + s], s / 2);
            }
        }
    }
    // A level of walls: two draws per free slot, a third only where the cell is the open one.
    levels = SectorMap(0x80);
    cell(0, 5, 5) = 0;
    std::vector<unsigned> d = draws(refused, 4);
    bool open = (d[2] & 7) * 2 + 1 == 5 && (d[3] & 7) * 2 + 1 == 5;
    Outcome o = run({}, refused);
    EXPECT_EQ(o.rolls.size(), open ? 5u : 4u);
}

// The creatures' turn after an action (here a turn on the spot, which draws nothing itself):
// a step towards the player, column first, or away when weak; a reach for the player's cell
// draws a byte, and at 0x3F or below three kinds do something if they share the player's level.
TEST_F(Dungeon, CreatureTurnsAndTheirThreeAttacks) {
    int hits = seed_where(2, [](const std::vector<unsigned> &d) { return d[0] <= 0x3F; });
    int misses =
        seed_where(2, [](const std::vector<unsigned> &d) { return d[0] == 0x40; }); // just above
    unsigned sleep = draws(hits, 2)[1] & 7;
    struct Case {
        const char *what;
        int x, y, hp, type, level, seed;
        Keys keys;
        std::string message; // empty: none
        size_t rolls;
        int at; // the creature's cell afterwards
    } cases[] = {
        {"a gremlin steals food",
         6,
         5,
         100,
         5,
         0,
         hits,
         {LEFT},
         "A GREMLIN STOLE SOME FOOD!",
         1,
         605},
        {"a gremlin misses", 6, 5, 100, 5, 0, misses, {LEFT}, "", 1, 605},
        {"a gremlin on another level", 6, 5, 100, 5, 1, hits, {LEFT}, "", 1, 605},
        {"the strong magic", 5, 6, 100, 7, 0, hits, {LEFT}, "YOU FEEL A STRONG MAGIC!", 2, 506},
        {"a bat blows out the torch",
         4,
         5,
         100,
         2,
         0,
         hits,
         {"I", LEFT},
         "YOUR TORCH IS BLOWN OUT!",
         1,
         405},
        {"a bat in the dark", 4, 5, 100, 2, 0, hits, {LEFT}, "", 1, 405},
        {"a beetle does nothing", 6, 5, 100, 1, 0, hits, {LEFT}, "", 1, 605},
        {"a chaser steps along the row", 9, 5, 100, 1, 0, 0, {LEFT}, "", 0, 805},
        {"a chaser on another level stays", 9, 5, 100, 1, 3, 0, {LEFT}, "", 0, 905},
        {"a weak one flees along the column", 5, 8, 14, 1, 0, 0, {LEFT}, "", 0, 509},
        {"a weak one flees diagonally by the column first", 7, 7, 10, 1, 0, 0, {LEFT}, "", 0, 807},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        levels = SectorMap(0x80);
        for (int y = 1; y < 15; ++y)
            corridor(0, 1, 14, y);
        slots.assign(0, {});
        for (int s = 1; s < 32; ++s)
            slots.push_back({s, 1, 1, 100, 1, 15});
        slot(30, c.x, c.y, c.hp, c.type, c.level);
        player.ds[KR_DS_TORCHES] = 0x01;
        Outcome o = run(c.keys, c.seed);
        EXPECT_EQ(o.rolls.size(), c.rolls);
        EXPECT_EQ(o.slot_xy(30), c.at);
        if (c.message.empty())
            EXPECT_EQ(o.said.find("YOU"), std::string::npos) << o.said;
        else
            EXPECT_NE(o.said.find(c.message), std::string::npos) << o.said;
        unsigned food = o.ds[KR_DS_FOOD + 1] * 256u + o.ds[KR_DS_FOOD + 2];
        bool stole = c.message.find("GREMLIN") != std::string::npos;
        EXPECT_EQ(o.ds[KR_DS_FOOD], 0x98);
        EXPECT_EQ(food, stole ? 0x9989u : 0x9990u) << "0.10 a turn, and 0.01 to a gremlin";
        EXPECT_EQ(o.ds[KR_DS_SLEEP_TURNS], c.type == 7 ? sleep : 0u);
        EXPECT_EQ(o.ds[KR_DS_LIGHT], 0) << "blown out, or never lit";
    }
    // A creature never takes a cell of rock or a plain wall, nor one another creature holds.
    levels = SectorMap(0x80);
    corridor(0, 5, 9, 5);
    cell(0, 7, 5) = 0x80;
    slot(30, 8, 5, 100, 1, 0);
    slot(29, 6, 7, 100, 1, 0);
    cell(0, 6, 7) = 0;
    cell(0, 6, 6) = 0x03; // a creature's bits in the way
    Outcome o = run({LEFT}, 0);
    EXPECT_EQ(o.slot_xy(30), 805);
    EXPECT_EQ(o.slot_xy(29), 607);
}

// Climbing: in a tower K goes away from the entrance and D towards it; D below level 0 leaves
// for the surface at the entrance. With the site's state kept, the chest taken stays taken and
// the creatures keep their levels when the tower is entered again.
TEST_F(Dungeon, ClimbingOutAndTheSitesStateKept) {
    site = SITE_TOWER;
    cell(0, 5, 5) = 0x30;
    cell(0, 6, 5) = 0x40;
    cell(1, 5, 5) = 0x20;
    free_slot(1);
    Outcome o = run({"K", "D", UP, "G", DOWN, "D"}, 0, {"--enhanced", "--keep-site-state"});
    EXPECT_NE(o.said.find("KLIMB|TO LEVEL 01|CMD: "), std::string::npos) << o.said;
    EXPECT_NE(o.said.find("DESCEND|TO LEVEL 00|CMD: "), std::string::npos) << o.said;
    EXPECT_NE(o.said.find("GET| CHEST!|IT CONTAINS "), std::string::npos) << o.said;
    EXPECT_EQ(o.said.substr(o.said.size() - 13), "DESCEND|CMD: ");
    EXPECT_EQ(o.ds[KR_DS_SITE], 0);
    EXPECT_EQ(o.pos(), 3323) << "back at the entrance";
    SectorMap kept = kr_test::read_map(data, 3, SITE_TOWER);
    EXPECT_EQ(kept.bytes[0 * 256 + 5 * 16 + 6], 0x00) << "the chest is gone from the file";
    auto monx = kr_test::read_bytes(data + "/monx34");
    EXPECT_EQ(monx[3 * 32 + 2], 1) << "the creatures' table is stored";

    write_site = false;
    o = run({UP, "G"}, 0, {"--enhanced", "--keep-site-state"});
    EXPECT_NE(o.said.find("ADVANCE|CMD: |IT'S DARK!|GET| WHAT?|CMD: "), std::string::npos)
        << o.said;
    kept = kr_test::read_map(data, 3, SITE_TOWER);
    EXPECT_EQ(kept.bytes[0 * 256 + 4 * 16 + 1], 0x80)
        << "the slot at (1, 1) names surface cell 65, which is a wall of level 0: it stays one";
    EXPECT_EQ(kept.bytes[0 * 256 + 1 * 16 + 1], 0x80) << "a creature of level 15 stays there";
    EXPECT_EQ(kept.bytes[15 * 256 + 1 * 16 + 1], 0x80)
        << "the map is stored without its creatures; their file places them";
}

// PASS in a tower is the dungeon's creature turn: a creature on level 15 beside the player's
// column and row never strikes a player on level 0, however long the player waits.
TEST_F(Dungeon, PassingKeepsTheCreaturesToTheirLevels) {
    site = SITE_TOWER;
    cell(0, 5, 5) = 0x20;
    for (int s = 1; s <= 31; ++s)
        slot(s, 5, 4, 100, 0x30, 15); // all beside (5, 5), on level 15
    for (const char *fidelity : {"original", "enhanced"}) {
        SCOPED_TRACE(fidelity);
        Outcome o = run(Keys(12, "SP"), 0, {"--fidelity", fidelity});
        EXPECT_EQ(kr_test::count_of(o.said, "PASS|CMD: "), 12) << o.said;
        EXPECT_EQ(o.ds[KR_DS_HP] * 256 + o.ds[KR_DS_HP + 1], 0x0400)
            << o.r.out.substr(o.r.out.find("\"hp\""), 200);
        EXPECT_EQ(o.slot_xy(1), 504) << "still on its own cell";
    }
}

// A game saved on level 1 of a tower, facing north with a torch lit, resumes there in enhanced
// fidelity, and a DS checkpoint resumes as it was taken; the DOS resume put every player on
// level 0, dark, facing east, in whatever that level holds at the column and row.
TEST_F(Dungeon, ResumingInsideKeepsTheLevelTheTorchAndTheFacing) {
    site = SITE_TOWER;
    cell(0, 5, 5) = 0x10; // the ladder up, away from the entrance
    cell(1, 5, 5) = 0x20;
    player.ds[KR_DS_TORCHES] = 0x02;
    Outcome o = run({"I", "K", LEFT, "Q"}, 0, {"--enhanced"});
    ASSERT_NE(o.said.find("TO LEVEL 01"), std::string::npos) << o.said;
    const int level = o.ds[KR_DS_FLOOR], light = o.ds[KR_DS_LIGHT], facing = o.facing();
    ASSERT_EQ(level, 1);
    ASSERT_GT(light, 0) << o.said;
    ASSERT_NE(facing, 10) << "turned away from the east";
    auto resume = [&](std::vector<std::string> extra) {
        write_file(dir.file("none"), "");
        std::vector<std::string> args = {
            "--headless", "--cleanroom",    "--play-map", "--data-dir",   data, "--save-dir", saves,
            "--script",   dir.file("none"), "--dump-ds",  dir.file("ds2")};
        args.insert(args.end(), extra.begin(), extra.end());
        kr_test::RunResult r = kr_test::run_kr(args);
        EXPECT_EQ(r.status, 0) << r.err;
        Outcome back;
        std::string hex = read_file(dir.file("ds2"));
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            back.ds.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        back.ds.resize(640);
        return back;
    };
    Outcome saved = resume({"--enhanced"});
    EXPECT_EQ(saved.ds[KR_DS_SITE], SITE_TOWER);
    EXPECT_EQ(saved.ds[KR_DS_FLOOR], level);
    EXPECT_EQ(saved.facing(), facing);
    EXPECT_GT(saved.ds[KR_DS_LIGHT], 0) << "the torch burns on";
    EXPECT_EQ(saved.pos(), o.pos());
    Outcome checkpoint = resume({"--enhanced", "--load-ds", dir.file("ds")});
    EXPECT_EQ(checkpoint.ds[KR_DS_FLOOR], level);
    EXPECT_EQ(checkpoint.ds[KR_DS_LIGHT], light);
    EXPECT_EQ(checkpoint.facing(), facing);
}

// B in a tower: the DOS command reads the cell that surface addressing names, (5, 5) naming cell
// 325, level 1's (5, 4), and boards whatever stands there. Enhanced fidelity boards nothing in a
// tower or dungeon, so the level kept with the site is not rewritten.
TEST_F(Dungeon, BoardingInsideTouchesNoOtherLevel) {
    site = SITE_TOWER;
    cell(0, 5, 5) = 0x20; // the ladder down, towards the entrance
    cell(1, 5, 4) = 0x44; // a horse's byte, two levels' addressing apart
    Outcome original = run({"B"}, 0);
    EXPECT_NE(original.said.find("BOARD| HORSE"), std::string::npos) << original.said;
    Outcome enhanced = run({"B", "D"}, 0, {"--enhanced", "--keep-site-state"});
    EXPECT_NE(enhanced.said.find("BOARD| WHAT?"), std::string::npos) << enhanced.said;
    EXPECT_EQ(enhanced.ds[KR_DS_SITE], 0) << "out again";
    EXPECT_EQ(kr_test::read_map(data, 3, SITE_TOWER).bytes[1 * 256 + 4 * 16 + 5], 0x44);
}

// The demonstration world's tower and dungeon, played in-process as a player would: walk to
// the chests of each level and open them, take the ladder on to the next, down (or up) to level
// 15 and all the way back out, stepping round the creatures that come in the way.
struct Explorer {
    kr_test::World w;
    int site;
    bool tower() const { return site == SITE_TOWER; }
    uint8_t away() const { return tower() ? 0x10 : 0x20; }
    uint8_t toward() const { return tower() ? 0x20 : 0x10; }
    int floor() { return w.ds(KR_DS_FLOOR); }
    uint8_t at(int x, int y) { return kr_dungeon_cell(w.ow->map, floor(), x, y); }
    static bool open(uint8_t c) { return (c & 0x0F) == 0 && c != 0x80; }
    int keys = 0, chests = 0, deepest = 0;
    std::minstd_rand random{7};

    void press(const std::string &k) {
        w.play({k});
        ++keys;
    }
    // The first step towards the nearest cell that pred accepts, over open cells; creatures in
    // the way count as walls unless through is set. {0, 0} when there is none (or already there).
    std::pair<int, int> first_step(bool (*pred)(uint8_t, uint8_t), uint8_t bit, bool through) {
        int sx = w.ow->x, sy = w.ow->y;
        std::vector<int> from(256, -1);
        std::deque<int> todo{sy * 16 + sx};
        from[static_cast<size_t>(sy * 16 + sx)] = sy * 16 + sx;
        while (!todo.empty()) {
            int n = todo.front();
            todo.pop_front();
            if (n != sy * 16 + sx && pred(at(n % 16, n / 16), bit)) {
                while (from[static_cast<size_t>(n)] != sy * 16 + sx)
                    n = from[static_cast<size_t>(n)];
                return {n % 16 - sx, n / 16 - sy};
            }
            static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int d = 0; d < 4; ++d) {
                int x = n % 16 + dx[d], y = n / 16 + dy[d];
                if (x < 0 || x > 15 || y < 0 || y > 15 ||
                    from[static_cast<size_t>(y * 16 + x)] >= 0)
                    continue;
                uint8_t c = at(x, y);
                if (!open(c) && !(through && (c & 0x80) == 0 && c != 0xFF)) continue;
                from[static_cast<size_t>(y * 16 + x)] = n;
                todo.push_back(y * 16 + x);
            }
        }
        return {0, 0};
    }
    void face(int dx, int dy) {
        for (int turns = 0; turns < 3; ++turns) {
            int fx = 0, fy = 0;
            kr_dungeon_facing(&w.ctx, &fx, &fy);
            if (fx == dx && fy == dy) return;
            press(dx == -fy && dy == fx ? RIGHT : LEFT); // right turns east to south
        }
    }
    // One move towards the nearest cell that pred accepts; false when nothing is left to reach.
    bool towards(bool (*pred)(uint8_t, uint8_t), uint8_t bit) {
        auto [dx, dy] = first_step(pred, bit, false);
        if (dx || dy) {
            face(dx, dy);
            press(UP);
            return true;
        }
        auto [bx, by] = first_step(pred, bit, true);
        if (!bx && !by) return false;
        // A creature stands in the only way: strike at it, or step aside now and then.
        if (random() % 3 == 0) {
            static const int dx4[4] = {1, -1, 0, 0}, dy4[4] = {0, 0, 1, -1};
            int d = static_cast<int>(random() % 4);
            if (open(at(w.ow->x + dx4[d], w.ow->y + dy4[d]))) {
                face(dx4[d], dy4[d]);
                press(UP);
                return true;
            }
        }
        face(bx, by);
        press("A");
        return true;
    }
    static bool is_chest(uint8_t c, uint8_t) { return c == 0x40; }
    static bool is_ladder(uint8_t c, uint8_t bit) { return !(c & 0x80) && (c & bit); }

    // Down to level 15 opening every chest met on the way, then back to level 0 and out.
    void play(int limit) {
        press("E");
        ASSERT_EQ(w.ow->cur_site, site) << w.text();
        bool back = false;
        while (keys < limit && w.ow->cur_site == site) {
            deepest = std::max(deepest, floor());
            if (!back && floor() == 15) back = true;
            uint8_t here = at(w.ow->x, w.ow->y);
            if (!back && here == 0x40) {
                press("G");
                ++chests;
                continue;
            }
            uint8_t ladder = back ? toward() : away();
            if (is_ladder(here, ladder)) {
                press((ladder == 0x10) ? "K" : "D");
                continue;
            }
            if (!back && towards(is_chest, 0)) continue;
            if (!towards(is_ladder, ladder)) press(LEFT); // nothing reachable: wait a turn
        }
    }
};

TEST(DemoWorld, TowerAndDungeonPlayableTopToBottomAndBack) {
    struct Case {
        int site, col, row;
    } cases[] = {{SITE_TOWER, 56, 36}, {SITE_DUNGEON, 15, 46}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.site);
        Explorer e;
        e.site = c.site;
        std::filesystem::copy(KR_WORLD_DIR, e.w.data(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        // The walk itself with the creatures held off: every slot taken by a creature at cell
        // (0, 0), which is no place on any level, so none is made and none comes in the way.
        // (A creature in a corridor is passed only by killing it.) Then the site's own
        // creatures are met on entering it afresh.
        std::vector<kr_test::Creature> none;
        for (int s = 1; s < 32; ++s)
            none.push_back({s, 0, 0, 100, 1, 0});
        kr_test::write_monx(e.w.data(), 3, c.site, none);
        kr_test::put_character(e.w.ctx, 3, 0, c.col, c.row);
        e.w.ds(KR_DS_FOOD) = 0x99;
        ASSERT_EQ(e.w.open(), 0) << e.w.ow->message;
        e.play(20000);
        EXPECT_EQ(e.deepest, 15) << "level " << e.floor() << " at " << e.w.ow->x << "," << e.w.ow->y
                                 << "\n"
                                 << e.w.text();
        EXPECT_EQ(e.w.ow->cur_site, 0) << "out again, after " << e.keys << " keys";
        EXPECT_EQ(e.w.ow->x * 100 + e.w.ow->y, c.col * 100 + c.row) << "at the entrance";
        EXPECT_GE(e.chests, 8) << "chests on the way down";
        EXPECT_GT(e.w.ds(KR_DS_FOOD), 0) << "the character lived";

        std::filesystem::copy_file(std::string(KR_WORLD_DIR) + "/monx3" + std::to_string(c.site),
                                   e.w.data() + "/monx3" + std::to_string(c.site),
                                   std::filesystem::copy_options::overwrite_existing);
        e.w.play({"E", LEFT, LEFT});
        int made = 0;
        for (int s = 1; s < 32; ++s) {
            int type = e.w.ds(KR_DS_MON_TYPE + s);
            if (!type) continue;
            ++made;
            EXPECT_EQ(e.w.ds(KR_DS_MON_KIND + s), s / 2);
            EXPECT_LE(2 * (type - 1), s / 2) << "stronger kinds only deeper down";
        }
        EXPECT_GE(made, 10) << "creatures on many levels after the first turns";
    }
}

} // namespace
