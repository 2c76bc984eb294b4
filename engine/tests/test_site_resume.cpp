// A game saved inside a town, a tower, a dungeon or the parked rocket and resumed plays on
// exactly as one that never stopped: the same state, screen and files after the same keys. Each
// site is a row over one check, played by the real kr; a creature that acts without a draw
// shows each turn passed, and the food shows the time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "files/save.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "world_support.h"

namespace {

using kr_test::read_file;
using kr_test::SectorMap;
using Keys = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

constexpr const char *SOUTH = "0xF1", *EAST = "0xF3", *LEFT = "0xF2";
constexpr uint8_t GRASS = 0x08, TOWN = 0x18, TOWER_DOOR = 0x1C, DUNGEON_DOOR = 0x24;
constexpr int ANKH = 7, TRI_LITHIUM = 15;

Keys operator+(Keys a, const Keys &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One game's folders. lay_out writes the world and the PLAYER the game starts from.
struct Game {
    kr_test::TempDir dir;
    std::string data = dir.file("data"), saves = dir.file("saves");
    Game() {
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(saves);
    }
};

// What a run left: the state dump and its last screen, the DS mirror and every file of both
// folders.
struct Left {
    kr_test::Played state; // the run, its last screen (state.screen) and state JSON
    std::string ds, frame; // the DS dump, the last frame's picture
    Files files;
    int ds_at(int offset) const { return std::stoi(ds.substr(2 * offset, 2), nullptr, 16); }
    // The food in hundredths of a unit (six BCD digits).
    int food() const { return std::stoi(ds.substr(2 * KR_DS_FOOD, 6)); }
    int creature(int slot) const {
        return ds_at(KR_DS_MON_X + slot) * 100 + ds_at(KR_DS_MON_Y + slot);
    }
};

// The DS bytes where two mirrors differ, "offset: a b" each; the generator's register left out
// when told (a resumed game draws from a new seed).
std::string ds_diff(const Left &a, const Left &b, bool with_generator = true) {
    std::string out;
    for (int o = 0; o < KR_DS_SIZE; ++o) {
        if (!with_generator && o >= KR_DS_RNG_STATE && o < KR_DS_RNG_STATE + 6) continue;
        if (a.ds_at(o) == b.ds_at(o)) continue;
        char line[40];
        std::snprintf(line, sizeof line, "%04X: %02X %02X; ", o, a.ds_at(o), b.ds_at(o));
        out += line;
    }
    return out;
}

// The first byte where two files differ, "" when they are the same.
std::string file_diff(const std::string &a, const std::string &b) {
    if (a == b) return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    char line[80];
    std::snprintf(line, sizeof line, "%zu and %zu bytes, first difference at %zu: %02X %02X",
                  a.size(), b.size(), at, at < a.size() ? a[at] & 0xFF : 0,
                  at < b.size() ? b[at] & 0xFF : 0);
    return line;
}

Left play(Game &g, const Keys &keys, std::vector<std::string> extra = {}) {
    std::string text;
    for (const auto &k : keys)
        text += k + "\n";
    kr_test::write_file(g.dir.file("keys"), text);
    std::vector<std::string> args = {
        "--headless", "--cleanroom",    "--play-map",   "--enhanced",   "--data-dir",
        g.data,       "--save-dir",     g.saves,        "--script",     g.dir.file("keys"),
        "--dump-ds",  g.dir.file("ds"), "--dump-state", "--dump-frame", g.dir.file("frame.ppm")};
    args.insert(args.end(), extra.begin(), extra.end());
    Left left;
    left.state = kr_test::read_played(kr_test::run_kr(args));
    EXPECT_EQ(left.state.run.status, 0) << left.state.run.err;
    left.ds = read_file(g.dir.file("ds"));
    left.frame = read_file(g.dir.file("frame.ppm"));
    left.ds.resize(2 * KR_DS_SIZE, '0');
    for (const std::string &folder : {g.data, g.saves})
        for (const auto &e : std::filesystem::directory_iterator(folder))
            left.files[e.path().filename().string()] = read_file(e.path().string());
    return left;
}

// A character at (33, 23) of the third age's surface, with food to spare.
kr_ctx character() {
    kr_ctx c;
    kr_ctx_reset(&c);
    kr_test::put_character(c, 3, 0, 33, 23);
    c.ds[KR_DS_FOOD] = 0x99;
    return c;
}

// A town east of the player: its follower (slot 9, role 2) walks a cell a turn toward the
// player without a draw; the other slots hold creatures that never act.
void lay_out_town(Game &g) {
    kr_test::write_map(g.data, 3, 0, SectorMap().set(34, 23, TOWN));
    kr_test::write_map(g.data, 3, 2, SectorMap(0x70));
    std::vector<kr_test::Creature> town;
    for (int s = 1; s < 32; ++s)
        town.push_back({s, s, 10, 40, 0x30, 0, 0});
    town[8] = {9, 31, 55, 40, 0x30, 0, 2};
    kr_test::write_monx(g.data, 3, 2, town);
    kr_ctx c = character();
    kr_test::write_player(c, g.saves);
}

// A tower or dungeon under the player: the entry cell (5, 5) of level 0 holds the ladder out.
// Down a corridor to the east a creature of level 0 (slot 30) steps a cell a turn toward the
// player without a draw until it stands beside it; at the end of a corridor to the north a weak
// one (slot 29) would flee but cannot, and stands in the torch's light ahead of a player who
// faces north. The other slots are taken on level 15, so nothing is spawned. The way in lights
// a torch and turns north (a creature turn), which a resume must keep; a look from level 1 up
// its own corridor north shows no creature.
void lay_out_levels(Game &g, int site) {
    kr_test::write_map(g.data, 3, 0,
                       SectorMap().set(33, 23, site == KR_SITE_TOWER ? TOWER_DOOR : DUNGEON_DOOR));
    SectorMap levels(0x80);
    for (int i = 5; i <= 14; ++i)
        levels.bytes[static_cast<size_t>(5 * 16 + i)] = 0x00;
    for (int i = 2; i <= 5; ++i)
        levels.bytes[static_cast<size_t>(i * 16 + 5)] = 0x00;
    // Both ladders at the entry cell: out, and on to level 1, whose corridor runs north too.
    levels.bytes[5 * 16 + 5] = 0x30;
    for (int i = 2; i <= 4; ++i)
        levels.bytes[static_cast<size_t>(256 + i * 16 + 5)] = 0x00;
    levels.bytes[256 + 5 * 16 + 5] = site == KR_SITE_TOWER ? 0x20 : 0x10; // the way back
    kr_test::write_map(g.data, 3, site, levels);
    // The demonstration world's creature strokes, so that the picture shows the creatures.
    std::filesystem::copy_file(std::string(KR_WORLD_DIR) + "/monsters", g.data + "/monsters",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<kr_test::Creature> slots;
    for (int s = 1; s < 32; ++s)
        slots.push_back({s, 1, 1, 100, 1, 15});
    slots[29] = {30, 11, 5, 100, 1, 0};
    slots[28] = {29, 5, 2, 10, 1, 0};
    kr_test::write_monx(g.data, 3, site, slots);
    kr_ctx c = character();
    c.ds[KR_DS_TORCHES] = 0x02;
    kr_test::write_player(c, g.saves);
}

// Mars (planet 3), the rocket parked under the player at (20, 20): boarding it is the way in.
// A follower (slot 5) walks toward the player; the other slots hold creatures that never act,
// so that none is placed (which draws).
void lay_out_rocket(Game &g) {
    kr_test::write_bytes(g.data + "/mapg30", SectorMap(GRASS).bytes);
    std::vector<kr_test::Creature> mars;
    for (int s = 1; s < 32; ++s)
        mars.push_back({s, s, 40, 40, 0x30, 0, 0});
    mars[4] = {5, 20, 12, 40, 0x30, 0, 2};
    kr_test::write_monx(g.data, 3, 0, mars);
    std::filesystem::rename(g.data + "/monx30", g.data + "/mong30");
    kr_ctx c = character();
    kr_test::put_character(c, 3, 0, 20, 20);
    c.ds[KR_DS_FOOD] = 0x99;
    c.ds[KR_DS_PLANET] = 3;
    c.ds[KR_DS_ROCKET_PARKED] = 1;
    c.ds[KR_DS_ROCKET_XY] = 20;
    c.ds[KR_DS_ROCKET_XY + 1] = 20;
    c.ds[KR_DS_ITEMS + ANKH] = 1;
    c.ds[KR_DS_ITEMS + TRI_LITHIUM] = 0x09;
    kr_test::write_player(c, g.saves);
}

struct Site {
    const char *what;
    std::function<void(Game &)> lay_out;
    Keys enter, leave;
    Keys look;                // played inside after the turns, before the save
    int slot;                 // the creature that moves each turn
    std::vector<int> steps;   // where it stands after each of the three turns
    int site_inside;          // the DS site byte inside
    int surface_after_resume; // column * 100 + row after leaving a game resumed from a checkpoint
};

const Site SITES[] = {
    {"town",
     lay_out_town,
     {EAST, "E"},
     {SOUTH, SOUTH},
     {},
     9,
     {3156, 3157, 3158},
     KR_SITE_TOWN,
     3162},
    {"tower",
     [](Game &g) { lay_out_levels(g, KR_SITE_TOWER); },
     {"E", "I", LEFT},
     {"D"},
     {"K"},
     30,
     {905, 805, 705},
     KR_SITE_TOWER,
     505},
    {"dungeon",
     [](Game &g) { lay_out_levels(g, KR_SITE_DUNGEON); },
     {"E", "I", LEFT},
     {"K"},
     {"D"},
     30,
     {905, 805, 705},
     KR_SITE_DUNGEON,
     505},
    {"rocket", lay_out_rocket, {"B"}, {"X"}, {}, 5, {2013, 2014, 2015}, 0, 2020},
};

const Keys TURN = {"SP"};

// Three turns passed inside: each moves the site's creature one cell as its rule says and
// spends 0.10 of food; the gate clock and the generator are left alone (nothing draws).
TEST(SiteResume, ATurnPassedInsideMovesTheCreaturesAndTheTime) {
    for (const Site &s : SITES) {
        SCOPED_TRACE(s.what);
        Game g;
        s.lay_out(g);
        Left in = play(g, s.enter);
        ASSERT_EQ(in.ds_at(KR_DS_SITE), s.site_inside) << in.state.json;
        std::string gate = in.ds.substr(2 * KR_DS_GATE_PHASE, 4);
        std::string rng = in.ds.substr(2 * KR_DS_RNG_STATE, 12);
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE(t + 1);
            s.lay_out(g);
            Left after = play(g, s.enter + Keys(static_cast<size_t>(t + 1), "SP"));
            EXPECT_EQ(after.creature(s.slot), s.steps[static_cast<size_t>(t)]);
            EXPECT_EQ(after.ds_at(KR_DS_SITE), s.site_inside);
            EXPECT_EQ(after.ds.substr(2 * KR_DS_GATE_PHASE, 4), gate);
            EXPECT_EQ(after.ds.substr(2 * KR_DS_RNG_STATE, 12), rng) << "a turn drew";
            EXPECT_EQ(after.food(), in.food() - 10 * (t + 1));
        }
    }
}

// The same keys, with a save and a resume after the first turn, leave the same game: DS
// mirror, screen, PLAYER and every sector file, whether the game plays on inside or leaves, with
// the site's state kept or not. (Not kept, a game that leaves is not compared: one that never
// stopped leaves the site's files as they were, one saved inside wrote them, which it needs to
// resume there.) Resumed from a DS checkpoint taken there, the game plays on inside the same;
// leaving then follows the DS record, which the save made inside the site: the player comes
// out at that column and row of the surface (the cell the site was entered from is not in the
// mirror, and so not in a save made after such a resume either).
TEST(SiteResume, AGameResumedInsidePlaysOnAsIfItNeverStopped) {
    for (const Site &s : SITES) {
        for (bool keep : {false, true}) {
            for (bool leaving : {false, true}) {
                if (leaving && !keep) continue;
                SCOPED_TRACE(std::string(s.what) + (keep ? ", kept" : "") +
                             (leaving ? ", leaving" : ", inside"));
                std::vector<std::string> extra;
                if (keep) extra.push_back("--keep-site-state");
                Keys rest = TURN + TURN + (leaving ? s.leave : s.look) + Keys{"Q"};
                Game once;
                s.lay_out(once);
                Left never = play(once, s.enter + TURN + rest, extra);
                ASSERT_EQ(never.state.screen.size(), 25u) << never.state.run.out;

                Game twice;
                s.lay_out(twice);
                Left saved = play(twice, s.enter + TURN + Keys{"Q"}, extra);
                ASSERT_EQ(saved.ds_at(KR_DS_SITE), s.site_inside) << saved.state.json;
                std::string checkpoint = twice.dir.file("checkpoint");
                std::filesystem::copy_file(twice.dir.file("ds"), checkpoint);
                Left resumed = play(twice, rest, extra);
                EXPECT_EQ(ds_diff(resumed, never, false), "");
                EXPECT_EQ(resumed.state.screen, never.state.screen);
                EXPECT_TRUE(resumed.frame == never.frame) << "the pictures differ";
                for (const char *count : {"ghosts", "unstamped"})
                    EXPECT_EQ(resumed.state.field(count), never.state.field(count)) << count;
                for (const auto &[name, bytes] : never.files)
                    EXPECT_EQ(file_diff(resumed.files[name], bytes), "") << name;
                EXPECT_EQ(resumed.files.size(), never.files.size());

                // The checkpoint: the same folders as at the save, the mirror as it was taken.
                for (const auto &[name, bytes] : saved.files)
                    kr_test::write_file((name == "PLAYER" ? twice.saves : twice.data) + "/" + name,
                                        bytes);
                extra.insert(extra.end(), {"--load-ds", checkpoint});
                Left checked = play(twice, rest, extra);
                if (!leaving) {
                    EXPECT_EQ(ds_diff(checked, never), "");
                    EXPECT_EQ(checked.state.screen, never.state.screen);
                    EXPECT_TRUE(checked.frame == never.frame) << "the pictures differ";
                    for (const auto &[name, bytes] : never.files) {
                        size_t kept = name == "PLAYER" ? KR_SAVE_EXTRA_AT : bytes.size();
                        EXPECT_EQ(
                            file_diff(checked.files[name].substr(0, kept), bytes.substr(0, kept)),
                            "")
                            << name;
                    }
                } else {
                    EXPECT_EQ(checked.ds_at(KR_DS_SITE), 0);
                    EXPECT_EQ(checked.ds_at(KR_DS_VIEW_XY) * 100 + checked.ds_at(KR_DS_VIEW_XY + 1),
                              s.surface_after_resume);
                }
            }
        }
    }
}

} // namespace
