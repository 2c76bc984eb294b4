// The world generator: every fault in a source is reported with its file, line and column and
// nothing is written; the bytes it writes follow the sector file layouts; the same sources give
// the same bytes; and the project's own world has what the game needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support.h"
#include "world_gen.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;
using kr_test::write_file;

// A 64 by 64 map, every cell `fill`, to be edited cell by cell.
struct Grid {
    // Indexed row first, then column, the reverse of the argument order of set(). A cell at column
    // c, row r ends up on line r + 1 of the text at column c + 1, which is how the expected fault
    // positions below are derived.
    std::vector<std::string> rows;
    explicit Grid(char fill = ',', int side = 64) : rows(side, std::string(side, fill)) {}
    // Returns the grid itself so that edits chain. Nothing checks the range: both col and row must
    // lie in 0..side-1. A later set on the same cell wins, which the callers use to overwrite a
    // cell of a prepared map.
    Grid &set(int col, int row, char ch) {
        rows[row][col] = ch;
        return *this;
    }
    // Every row ends in a newline, the last one too, so the default grid gives exactly 64 lines
    // and appended text starts on a line of its own.
    std::string text() const {
        std::string t;
        for (const auto &r : rows)
            t += r + "\n";
        return t;
    }
};

const char *kLegend = "[map]\n"
                      "'~' 0x00 water\n"
                      "',' 0x08 plains\n"
                      "'^' 0x10 mountains\n"
                      "'2' 0x18 entrance to a town\n"
                      "'F' 0x48 frigate\n"
                      "'*' 0x5C force field\n"
                      "'.' 0x70 floor\n"
                      "'#' 0x74 wall\n"
                      "'|' 0x7C counter\n"
                      "'L' 0xA0 locked door\n"
                      "'G' 0x60 creature guard\n"
                      "'M' 0x68 creature merchant\n"
                      "'c' 0xF4 creature cleric\n"
                      "[level]\n"
                      "'.' 0x00 floor\n"
                      "'#' 0x80 wall\n"
                      "'%' 0xFF rock\n"
                      "'+' 0xC0 door\n"
                      "'$' 0x40 chest\n"
                      "'^' 0x10 ladder up\n"
                      "'v' 0x20 ladder down\n";

// A town of plain floor with a counter in each quarter, each with its merchant behind it.
Grid town_map() {
    // The start cells here must agree with kTownCreatures: each creature mark needs a row there
    // with the same column, row and tile, and each row there needs its mark here. Moving a counter
    // therefore means moving its merchant in both places.
    Grid g('.');
    for (auto [c, r] : {std::pair{10, 10}, {50, 10}, {10, 50}, {50, 50}})
        g.set(c, r, '|').set(c, r - 1, 'M');
    return g.set(20, 20, 'G').set(30, 30, 'c');
}

const char *kTownCreatures = "# slot col row hp tile kind role\n"
                             " 0 20 20 60 'G'  - wander\n"
                             " 8 10  9 40 'M'  - still\n"
                             " 9 50  9 40 0x68 - still\n"
                             "10 10 49 40 'M'  - still\n"
                             "11 50 49 40 'M'  - still\n"
                             "12 30 30 40 'c'  - talk:2\n";

// Sixteen levels, each a walled room with a chest; the ladder on to the next level alternates
// between two cells, and level 0 has the way out beside the entry.
std::string levels_text(bool tower) {
    // A tower is climbed, so its ladders onward go up and those back go down; a dungeon is the
    // mirror image. Swapping the two characters lets one layout serve both.
    char away = tower ? '^' : 'v', toward = tower ? 'v' : '^';
    std::string t;
    for (int f = 0; f < 16; ++f) {
        Grid g('.', 16);
        // Walls go all round because the edge of a level must be wall; the later sets touch inner
        // cells only.
        for (int i = 0; i < 16; ++i)
            g.set(i, 0, '#').set(i, 15, '#').set(0, i, '#').set(15, i, '#');
        g.set(10, 3, '$');
        // Both ends of a ladder share a cell. Even levels lead on from column 3 and odd ones from
        // column 9, and the next level's ladder back takes the same column: level 0 goes on at 3,
        // 10 and level 1 comes back at 3, 10; level 1 goes on at 9, 10 and level 2 comes back
        // there. The last level has no ladder on.
        if (f < 15) g.set(f % 2 ? 9 : 3, 10, away);
        if (f > 0) g.set(f % 2 ? 3 : 9, 10, toward);
        // Level 0 has no level before it, so its ladder back is the way out. It stands at 3, 5,
        // two cells west of the entry cell 5, 5, which must stay plain floor.
        if (f == 0) g.set(3, 5, toward);
        // A level takes 18 lines: the header, 16 rows and a blank line. level_row() and the fault
        // cases count on that spacing.
        t += "level " + std::to_string(f) + "\n" + g.text() + "\n";
    }
    return t;
}

std::string sprites_text() {
    std::string t = "# one stroke a block\n";
    for (int k = 1; k <= 7; ++k)
        t += "page " + std::to_string(k) + " at 30 12\n#\n\n";
    for (int d = 2; d <= 6; ++d)
        t += "depth " + std::to_string(d) + " at 31 15\n#\n\n";
    return t;
}

// The smallest world the rules accept: plains everywhere, one town, a tower and a dungeon.
std::map<std::string, std::string> base_world() {
    std::map<std::string, std::string> w;
    std::string desc = "legend legend.txt\nsprites monsters.spr\n";
    for (int era = 0; era <= 4; ++era)
        desc += "earth " + std::to_string(era) + " surface plains.map - -\n";
    for (int p = 1; p <= 9; ++p)
        desc += "planet " + std::to_string(p) + " surface plains.map - -\n";
    desc += "earth 3 town town.map town.mon town.tlk\n"
            "earth 3 tower tower.lvl - -\n"
            "earth 3 dungeon dungeon.lvl - -\n";
    w["world.txt"] = desc;
    w["legend.txt"] = kLegend;
    w["monsters.spr"] = sprites_text();
    w["plains.map"] = Grid(',').text();
    w["town.map"] = town_map().text();
    w["town.mon"] = kTownCreatures;
    w["town.tlk"] = "# texts\n1: HELLO.\n2: THE ROAD|RUNS EAST.\n";
    w["tower.lvl"] = levels_text(true);
    w["dungeon.lvl"] = levels_text(false);
    return w;
}

// Keeps the outcome of one run after the diagnostics object is gone.
struct GenResult {
    // 0 when the world was written, 1 when the sources had faults.
    int rc;
    // One entry a reported fault, with the source path, position and message in the same string.
    std::vector<std::string> faults;
};

GenResult generate(const std::map<std::string, std::string> &files, const std::string &src,
                   const std::string &out) {
    // Only the source directory is made here. The output directory is left to the generator, so
    // that a test can take its absence as proof that nothing was written.
    std::filesystem::create_directories(src);
    for (const auto &[name, body] : files)
        write_file(src + "/" + name, body);
    kr_wg_diag d;
    int rc = kr_wg_generate(src, out, &d);
    return {rc, d.lines};
}

// Replaces line `line` (1-based) of a text.
std::string with_line(const std::string &text, int line, const std::string &replacement) {
    // The line must exist, since the index is not checked. An empty replacement blanks the line
    // but keeps its place, so the numbers of later lines hold; a replacement with a newline inside
    // adds a line and pushes the rest down.
    std::vector<std::string> lines = kr_test::split_lines(text);
    lines[line - 1] = replacement;
    std::string t;
    for (const auto &l : lines)
        t += l + "\n";
    return t;
}

TEST(WorldGen, TheSmallestWorldPasses) {
    // The unedited base world has to pass on its own, or the fault cases could not tell their own
    // fault from one that was there before.
    TempDir dir;
    GenResult r = generate(base_world(), dir.file("src"), dir.file("out"));
    EXPECT_EQ(r.rc, 0);
    for (const auto &f : r.faults)
        ADD_FAILURE() << f;
    // 17 sectors of three files each, the stroke table, the cell list and the manifest.
    int files = 0;
    // The sectors are 5 eras, 9 planets and 3 sites, so 54 files are expected. Only the top level
    // of the directory is counted.
    for (auto &e : std::filesystem::directory_iterator(dir.file("out")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 17 * 3 + 3);
}

using Edit = std::function<void(std::map<std::string, std::string> &)>;

// One way to break the base world, and the report it must bring.
struct Fault {
    const char *what;
    // Applied to a fresh copy of the base world before it is written to disk.
    Edit edit;
    // Matched with a slash put before it, so the file name must be whole. Line and column count
    // from 1.
    const char *at;     // "FILE:LINE:COL: "
    const char *phrase; // part of the message
};

Edit set_cell(const char *file, int col, int row, char ch, Grid base = Grid(',')) {
    // The file is rebuilt from `base`, not edited, so whatever it held before is lost. The
    // captured grid is const inside the lambda, hence the copy before set(). The file name is
    // captured as a pointer and must outlive the edit, as a literal does.
    return [=](auto &w) { w[file] = Grid(base).set(col, row, ch).text(); };
}

Edit append(const char *file, const std::string &text) {
    // A file that is not in the world yet starts out empty and is thereby created.
    return [=](auto &w) { w[file] += text; };
}

Edit replace_line(const char *file, int line, const std::string &text) {
    // Counts lines in the file as it stands when the edit runs, so an earlier edit that adds lines
    // shifts the target.
    return [=](auto &w) { w[file] = with_line(w[file], line, text); };
}

Edit use_era3_map(const Grid &g, const char *creatures = "-") {
    return [=](auto &w) {
        w["world.txt"] = with_line(w["world.txt"], 6,
                                   std::string("earth 3 surface era3.map ") + creatures + " -");
        w["era3.map"] = g.text();
    };
}

// Level f of a levels text, row y (0..15), replaced.
Edit level_row(const char *file, int f, int y, const std::string &row) {
    // 18 lines for each earlier level, then 2 because lines count from 1 and the header comes
    // first. Level 4, row 0 gives 4 * 18 + 2 + 0 = 74, the line expected by the open edge case.
    return replace_line(file, f * 18 + 2 + y, row);
}

TEST(WorldGen, EveryFaultNamesItsFileLineAndColumnAndNothingIsWritten) {
    // A closed ring of force fields, 5 cells a side, around a town entrance at 40, 40. The cells
    // just inside stay plains, so the entrance itself is open and only the ring cuts it off.
    Grid fenced(',');
    for (int c = 38; c <= 42; ++c)
        fenced.set(c, 38, '*').set(c, 42, '*');
    for (int r = 38; r <= 42; ++r)
        fenced.set(38, r, '*').set(42, r, '*');
    fenced.set(40, 40, '2');

    const Fault cases[] = {
        // The world description.
        {"unknown keyword", append("world.txt", "forest 3\n"),
         "world.txt:20:1: ", "a line starts with legend"},
        {"sector made twice", append("world.txt", "earth 0 surface plains.map - -\n"),
         "world.txt:20:1: ", "already made on line 3"},
        {"era without a surface", replace_line("world.txt", 7, ""),
         "world.txt:20:1: ", "no surface for Earth era 4"},
        {"pilot named twice", append("world.txt", "pilot ANN 3 1 1 9\npilot BOB 3 2 2 9\n"),
         "world.txt:21:1: ", "the pilot is already named on line 20"},
        {"pilot without fuel", append("world.txt", "pilot ANN 3 1 1 0\n"),
         "world.txt:20:17: ", "the pilot's TRI-LITHIUM is 1..99"},
        {"pilot on a mountain",
         [](auto &f) {
             // The pilot line gives name, era, column, row and fuel. The cell 5, 6 of era 3 is
             // turned into a mountain as well, and the report is expected at that cell of the map,
             // not at the pilot line.
             f["world.txt"] += "pilot ANN 3 5 6 9\n";
             use_era3_map(Grid(',').set(5, 6, '^'))(f);
         },
         "era3.map:7:6: ", "the pilot's cell is at 5, 6 and must be open ground"},
        {"missing source", replace_line("world.txt", 3, "earth 0 surface none.map - -"),
         "world.txt:3:17: ", "none.map cannot be opened"},
        // The legend.
        {"character defined twice", append("legend.txt", "'.' 0x00 again\n"),
         "legend.txt:23:1: ", "'.' is already defined on line 16"},
        {"no such level cell", append("legend.txt", "'x' 0x41 odd\n"),
         "legend.txt:23:5: ", "0x41 is no level cell"},
        // Maps.
        {"unknown map character", set_cell("plains.map", 9, 4, 'Q'),
         "plains.map:5:10: ", "'Q' is not in the [map] section"},
        {"short map line", replace_line("plains.map", 8, std::string(63, ',')),
         "plains.map:8:64: ", "line is 63 characters long; it needs 64"},
        {"map of 63 lines", replace_line("plains.map", 64, ""),
         "plains.map:64:1: ", "this one has 63 lines"},
        // Creatures.
        {"creature on a cell without its code",
         replace_line("town.mon", 2, " 0 21 20 60 'G' - wander"),
         "town.mon:2:4: ", "shows '.' (floor, 0x70) at 21, 20"},
        {"creature mark without its row", replace_line("town.mon", 2, ""),
         "town.map:21:21: ", "'G' (guard, 0x60) marks a creature's start cell"},
        {"slot used twice", replace_line("town.mon", 3, " 0 10  9 40 'M'  - still"),
         "town.mon:3:2: ", "slot 0 is already used on line 2"},
        {"zero hit points", replace_line("town.mon", 2, " 0 20 20 0 'G' - wander"),
         "town.mon:2:10: ", "expected hit points 1..255"},
        {"talk text that is not there", replace_line("town.mon", 7, "12 30 30 40 'c' - talk:3"),
         "town.mon:7:19: ", "talk:3 needs text 3, but"},
        // Talk texts.
        {"texts out of order", replace_line("town.tlk", 3, "3: THE ROAD."),
         "town.tlk:3:1: ", "expected \"2: TEXT\""},
        {"text not in plain ASCII", replace_line("town.tlk", 2, "1: HI\tTHERE"),
         "town.tlk:2:6: ", "a talk text holds printable ASCII"},
        {"texts beyond 256 bytes",
         append("town.tlk", "3: " + std::string(120, 'A') + "\n4: " + std::string(120, 'B') + "\n"),
         "town.tlk:5:4: ", "text 4 does not fit"},
        // Surfaces.
        {"time gate on water", use_era3_map(Grid(',').set(28, 12, '~')),
         "era3.map:13:29: ", "time gate slot 1 of era 3 is at 28, 12 and must be open ground"},
        {"fresh start on a mountain", use_era3_map(Grid(',').set(33, 23, '^')),
         "era3.map:24:34: ", "the fresh start is at 33, 23"},
        {"descent over a mountain", set_cell("plains.map", 1, 8, '^'),
         "plains.map:9:2: ", "the rocket's descent passes 1, 8 at step 4"},
        {"entrance to no sector", set_cell("plains.map", 40, 40, '2'),
         "plains.map:41:41: ", "this entrance leads to era 0 town, which the world does not make"},
        {"entrance behind a force field", use_era3_map(fenced),
         "era3.map:41:41: ", "the town's entrance at 40, 40 cannot be reached on foot"},
        {"frigate on dry land", set_cell("plains.map", 30, 40, 'F'),
         "plains.map:41:31: ", "the frigate at 30, 40 has no water beside it"},
        // Towns.
        {"a quarter without a shop",
         [](auto &w) { w["town.map"] = town_map().set(50, 50, '.').text(); },
         "world.txt:17:14: ", "no shop in the south-east (horses) quarter"},
        {"counter without a merchant",
         [](auto &w) { w["town.map"] = town_map().set(20, 40, '|').text(); },
         "town.map:41:21: ", "this counter has no merchant"},
        {"merchant that would turn hostile",
         replace_line("town.mon", 3, " 3 10  9 40 'M'  - still"),
         "town.mon:3:2: ", "the merchant behind the counter at 10, 10 must stay put"},
        {"door only reachable from the north",
         [](auto &w) {
             // A wall across the whole of row 40 puts wall to the west and east of the door at 30,
             // 40, which leaves only its north and south sides open.
             Grid g = town_map();
             for (int c = 0; c < 64; ++c)
                 g.set(c, 40, '#');
             w["town.map"] = g.set(30, 40, 'L').text();
         },
         "town.map:41:31: ", "a locked door is unlocked from the cell west or east"},
        {"entry cell in a wall",
         [](auto &w) { w["town.map"] = town_map().set(31, 62, '#').text(); },
         "town.map:63:32: ", "the entry cell is at 31, 62 and must be open ground"},
        // Towers and dungeons.
        {"ladder without its partner", level_row("dungeon.lvl", 3, 10, "#........v.....#"),
         "dungeon.lvl:48:4: ",
         "this ladder down needs its partner: a ladder up at 3, 10 of level 3"},
        {"open edge", level_row("tower.lvl", 4, 0, "#......#.......#"),
         "tower.lvl:74:2: ", "the edge of a level must be wall"},
        {"entry cell not floor", level_row("tower.lvl", 0, 5, "#..v.$.........#"),
         "tower.lvl:7:6: ", "the entry cell 5, 5 of level 0 must be plain floor"},
        {"no way out", level_row("dungeon.lvl", 0, 5, "#..............#"),
         "world.txt:19:17: ", "the dungeon of era 3 dungeon has no way out"},
        {"level out of reach",
         [](auto &w) {
             w["tower.lvl"] = with_line(w["tower.lvl"], 2 * 18 + 2 + 10, "#........v.....#");
             w["tower.lvl"] = with_line(w["tower.lvl"], 3 * 18 + 2 + 10, "#........^.....#");
         },
         "tower.lvl:55:1: ", "level 3 cannot be reached from the entry cell"},
        {"creatures listed in a tower",
         [](auto &w) {
             w["world.txt"] = with_line(w["world.txt"], 18, "earth 3 tower tower.lvl t.mon -");
             w["t.mon"] = "1 5 5 20 8 0 0\n";
         },
         "t.mon:1:1: ", "a tower makes its own creatures"},
        {"levels out of order", replace_line("tower.lvl", 37, "level 3"),
         "tower.lvl:37:1: ", "expected the header \"level 2\""},
        // Sprites.
        {"stroke outside the view", replace_line("monsters.spr", 2, "page 1 at 63 12\n.#"),
         "monsters.spr:3:2: ", "outside the view"},
        {"too many strokes", replace_line("monsters.spr", 36, "####"),
         "monsters.spr:36:4: ", "too many strokes: depth 6 holds 3"},
        {"block missing", replace_line("monsters.spr", 20, ""),
         "monsters.spr:", "page 7 is not drawn"},
    };
    for (const Fault &c : cases) {
        // A new directory for each case, so that no output of an earlier case can upset the check
        // that nothing was written.
        TempDir dir;
        auto files = base_world();
        c.edit(files);
        std::string out = dir.file("out");
        GenResult r = generate(files, dir.file("src"), out);
        EXPECT_EQ(r.rc, 1) << c.what;
        bool found = false;
        // Place and phrase must occur in the same report. Further reports are tolerated, because
        // one edit can break several rules at once.
        for (const auto &f : r.faults)
            found |= f.find(std::string("/") + c.at) != std::string::npos &&
                     f.find(c.phrase) != std::string::npos;
        // Gathered so that a failed case shows what was reported in place of the expected fault.
        std::string all;
        for (const auto &f : r.faults)
            all += "\n  " + f;
        EXPECT_TRUE(found) << c.what << ": expected " << c.at << "... " << c.phrase << all;
        // The directory itself must be absent, which also rules out a partly written world.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what << ": something was written";
    }
}
std::vector<uint8_t> bytes_of(const std::string &path) {
    // Goes through unsigned bytes so that values from 0x80 up compare as 128..255 whatever the
    // sign of char.
    std::string b = read_file(path);
    return std::vector<uint8_t>(b.begin(), b.end());
}

TEST(WorldGen, WritesTheSectorFileLayouts) {
    TempDir dir;
    auto w = base_world();
    // A picture whose first cells are white, cyan, then black.
    w["world.txt"] += "pilot VEGA 2 40 41 12\n";
    std::string pic;
    // The drawing is 80 by 50 characters for a picture of 320 by 200 pixels, so a character covers
    // 4 pixels across, which is one byte, and 4 rows down. The bytes checked at the end of the
    // test rest on this scale.
    for (int r = 0; r < 50; ++r)
        pic += (r == 0 ? std::string("wc") + std::string(78, '.') : std::string(80, '.')) + "\n";
    w["world.txt"] += "picture picdra title.pic\n";
    w["title.pic"] = pic;
    w["monsters.spr"] = with_line(w["monsters.spr"], 24, "c#");
    GenResult r = generate(w, dir.file("src"), dir.file("out"));
    ASSERT_EQ(r.rc, 0);
    auto out = [&](const char *name) { return bytes_of(dir.file("out") + "/" + name); };

    // Creature file: six arrays of 32 bytes, one entry a slot; bytes 192..255 stay zero.
    std::vector<uint8_t> mon = out("monx32");
    ASSERT_EQ(mon.size(), 256u);
    const int merchant[6] = {50, 9, 40, 0x68, 0x70, 0}; // slot 9: column, row, hp, tile, kind, role
    // Array a holds its value for slot s at a * 32 + s, so the hit points of slot 9 are byte 2 *
    // 32 + 9 = 73. The '-' in the kind column of the source comes out as 0x70.
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(mon[a * 32 + 9], merchant[a]) << "array " << a;
    // A talk role is 0x80 plus the number of the text; slot 12 keeps its role in byte 5 * 32 + 12
    // = 172.
    EXPECT_EQ(mon[5 * 32 + 12], 0x82) << "talk:2 is role 0x82";
    for (int a = 0; a < 6; ++a)
        EXPECT_EQ(mon[a * 32 + 1], 0) << "slot 1 is free";
    for (int i = 192; i < 256; ++i)
        EXPECT_EQ(mon[i], 0);

    // Talk file: a zero byte, then each text and its zero; '|' is a carriage return.
    std::vector<uint8_t> tlk = out("tlkx32");
    // The length is given because the string holds zeros, at which it would otherwise end: 1 + 6 +
    // 1 for the first text, then 8 + 1 + 10 + 1 for the second, 28 in all.
    const std::string want = std::string("\0HELLO.\0THE ROAD\rRUNS EAST.\0", 28);
    ASSERT_EQ(tlk.size(), 256u);
    EXPECT_EQ(std::string(tlk.begin(), tlk.begin() + 28), want);
    for (size_t i = 28; i < 256; ++i)
        EXPECT_EQ(tlk[i], 0);

    // Maps keep the creatures' codes on their start cells; the sector digits are era and site.
    std::vector<uint8_t> town = out("mapx32");
    // A map cell is at row * 64 + column. The counter is on row 10 and its merchant one row above,
    // in the same column.
    EXPECT_EQ(town[10 * 64 + 10], 0x7C);
    EXPECT_EQ(town[9 * 64 + 10], 0x68);
    EXPECT_EQ(town[0], 0x70);
    // The digits are planet 5 and site 0, the surface.
    EXPECT_EQ(out("mapg50").size(), 4096u) << "a planet's files use the 'g' spellings";

    // The pilot's PLAYER file: the record, then 0x1A and zeros as in a blank file.
    std::vector<uint8_t> pilot = out("pilot/PLAYER");
    // The offsets below are written as a number less 0x36, so 0x49 stands for byte 19 of the file
    // and 0xE5 for byte 175.
    ASSERT_EQ(pilot.size(), 384u);
    EXPECT_EQ(std::string(pilot.begin(), pilot.begin() + 5), std::string("VEGA\0", 5));
    EXPECT_EQ(pilot[0x49 - 0x36], 2) << "era";
    EXPECT_EQ(pilot[0x5A - 0x36], 40);
    EXPECT_EQ(pilot[0x5B - 0x36], 41);
    EXPECT_EQ(pilot[0xDD - 0x36], 0x01) << "an ANKH";
    // In BCD each decimal digit takes four bits, so a fuel of 12 is stored as 0x12 and not as
    // 0x0C.
    EXPECT_EQ(pilot[0xE5 - 0x36], 0x12) << "TRI-LITHIUM in BCD";
    EXPECT_EQ(pilot[256], 0x1A);

    // Levels: level f, row y, column x at f * 256 + y * 16 + x.
    std::vector<uint8_t> tower = out("mapx34");
    // Byte 5 * 16 + 3 = 83, the way out at 3, 5. The next two checks are the two ends of one
    // ladder: up from level 0 and down from level 1, both at 3, 10.
    EXPECT_EQ(tower[0 * 256 + 5 * 16 + 3], 0x20) << "the way out of a tower is a ladder down";
    EXPECT_EQ(tower[0 * 256 + 10 * 16 + 3], 0x10);
    EXPECT_EQ(tower[1 * 256 + 10 * 16 + 3], 0x20);
    EXPECT_EQ(tower[2 * 256 + 3 * 16 + 10], 0x40);
    // The corner wall of the last level is also the last byte of the file, 4095.
    EXPECT_EQ(tower[15 * 256 + 15 * 16 + 15], 0x80);

    // Stroke table: kind k's list at k * 256, the depth shapes at 128, 192, 224, 240, 248 of
    // page 0; each pair is a column cell, then pattern << 5 | row cell; a column 0 ends it.
    std::vector<uint8_t> st = out("monsters");
    ASSERT_EQ(st.size(), 2048u);
    // A page drawn with a single '#' is one pair and its end mark. '#' is pattern 0, so the second
    // byte is the bare row cell 12.
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(st[k * 256], 30) << "page " << k;
        EXPECT_EQ(st[k * 256 + 1], 12);
        EXPECT_EQ(st[k * 256 + 2], 0);
    }
    EXPECT_EQ(st[128], 31);
    // Depth 2 now reads 31, 47, 32, 15, 0: 'c' at column 31 gives 1 << 5 | 15 = 47, and '#' one
    // column on gives 15.
    EXPECT_EQ(st[129], 1 << 5 | 15) << "'c' is pattern 1";
    EXPECT_EQ(st[130], 32);
    EXPECT_EQ(st[131], 15);
    EXPECT_EQ(st[132], 0);
    // Depths 3 to 6. The last list has only the 8 bytes from 248 to 255, which hold 3 pairs and
    // the end mark; this is the limit that the too many strokes case runs into.
    for (int o : {192, 224, 240, 248})
        EXPECT_EQ(st[o], 31) << o;

    // Picture: the CGA banks, even rows from byte 0 and odd rows from byte 8000.
    std::vector<uint8_t> p = out("picdra");
    ASSERT_EQ(p.size(), 16000u);
    // Two bits a pixel: four times 3 is 0xFF, four times 1 is 0x55.
    EXPECT_EQ(p[0], 0xFF);    // row 0, pixels 0..3: white
    EXPECT_EQ(p[1], 0x55);    // row 0, pixels 4..7: cyan
    EXPECT_EQ(p[8000], 0xFF); // row 1
    // Even rows follow each other in the first bank at 80 bytes each, so row 2 starts at 80 and
    // row 4 at 160. Rows 0 to 3 repeat the drawing's first row, hence white at the start of rows 1
    // and 2.
    EXPECT_EQ(p[80], 0xFF);   // row 2
    EXPECT_EQ(p[160], 0x00);  // row 4 lies in the drawing's second row
}

TEST(WorldGen, TheManifestListsEveryFileAndStaleFilesGo) {
    TempDir dir;
    std::string out = dir.file("out");
    // The output directory exists beforehand here, with two names in the pattern of sector files,
    // one of them in capitals, and one that is no world file.
    std::filesystem::create_directories(out);
    for (const char *name : {"mapx99", "MONX12", "notes.txt"})
        write_file(out + "/" + name, "x");
    ASSERT_EQ(generate(base_world(), dir.file("src"), out).rc, 0);
    EXPECT_FALSE(kr_test::file_exists(out + "/mapx99"));
    EXPECT_FALSE(kr_test::file_exists(out + "/MONX12"));
    EXPECT_TRUE(kr_test::file_exists(out + "/notes.txt")) << "only world files are cleared";

    std::set<std::string> listed;
    for (const std::string &line : kr_test::split_lines(read_file(out + "/MANIFEST.txt"))) {
        // Blank lines and '#' lines carry no entry. In the others the name runs to the first space
        // and the size follows; the conversion stops at the first character that is not a digit,
        // so more text may come after it.
        if (line.empty() || line[0] == '#') continue;
        std::string name = line.substr(0, line.find(' '));
        size_t size = std::stoul(line.substr(name.size() + 1));
        listed.insert(name);
        EXPECT_EQ(read_file(out + "/" + name).size(), size) << name;
    }
    // The loop above proves that what is listed exists with its stated size; this one proves the
    // reverse, that no file was written without being listed.
    for (auto &e : std::filesystem::directory_iterator(out)) {
        std::string name = e.path().filename().string();
        if (name != "notes.txt" && name != "MANIFEST.txt") {
            EXPECT_TRUE(listed.count(name)) << name << " is not listed";
        }
    }
}

std::map<std::string, std::string> tree(const std::string &dir) {
    // Sorted by bare file name, so comparing two trees does not depend on the order in which the
    // directories are read. Subdirectories are not walked.
    std::map<std::string, std::string> files;
    for (auto &e : std::filesystem::directory_iterator(dir))
        files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

TEST(WorldGen, TheSameSourcesGiveTheSameBytes) {
    TempDir a, b;
    const std::string src = KR_SOURCE_DIR "/engine/assets/world";
    // Runs the built program rather than calling the generator, into two separate directories, so
    // output that depended on the run or its destination would show.
    kr_test::RunResult ra = kr_test::run_program(KR_WORLDGEN, {src, a.path()});
    kr_test::RunResult rb = kr_test::run_program(KR_WORLDGEN, {src, b.path()}, "/");
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    EXPECT_EQ(ra.err + rb.err, "");
    auto ta = tree(a.path()), tb = tree(b.path()), built = tree(KR_WORLD_DIR);
    // Keeps the comparisons below from passing on empty or nearly empty trees.
    EXPECT_GT(ta.size(), 100u);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both maps, binary contents
    // included, on a failure.
    EXPECT_TRUE(ta == tb) << "two runs differ";
    EXPECT_TRUE(ta == built) << "the build's world differs from its sources";
}

TEST(WorldGen, TheProgramReportsFaultsOnStandardErrorAndFails) {
    TempDir dir;
    auto w = base_world();
    w["plains.map"] = Grid(',').set(9, 4, 'Q').text();
    std::string src = dir.file("src");
    // The sources are written here because generate() would call the library directly, and this
    // test is about the program's messages and exit status.
    std::filesystem::create_directories(src);
    for (const auto &[name, body] : w)
        write_file(src + "/" + name, body);
    kr_test::RunResult r = kr_test::run_program(KR_WORLDGEN, {src, dir.file("out")});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> lines = kr_test::split_lines(r.err);
    // One line for the fault and one for the summary. Fourteen sectors use plains.map, yet its
    // fault is expected just once.
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], "kr: " + src + "/plains.map:5:10: 'Q' is not in the [map] section of " +
                            src + "/legend.txt");
    EXPECT_EQ(lines[1], "kr: world: 1 fault in " + src + "; nothing written");
    EXPECT_FALSE(kr_test::file_exists(dir.file("out")));
    // Leaving out the output directory is a usage error, with a status of its own apart from the 1
    // for faulty sources.
    EXPECT_EQ(kr_test::run_program(KR_WORLDGEN, {src}).status, 2);
}

// What the game needs of the project's own world, as the build wrote it.
TEST(WorldGen, TheDemonstrationWorldHasWhatTheGameNeeds) {
    auto has = [](const std::vector<uint8_t> &b, uint8_t v) {
        return std::find(b.begin(), b.end(), v) != b.end();
    };
    auto file = [](const std::string &name) { return bytes_of(KR_WORLD_DIR "/" + name); };
    // Each era must be complete by itself: every check in this loop is made on that era's own
    // files, named by era digit and then site digit.
    for (int era = 0; era <= 4; ++era) {
        std::string e = std::to_string(era);
        std::vector<uint8_t> surface = file("mapx" + e + "0");
        // water, swamp, plains, woods, mountains; the five entrances; horse, frigate, plane,
        // rocket; bridge and force field
        for (uint8_t v : {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x44, 0x48,
                          0x4C, 0x50, 0x54, 0x5C})
            EXPECT_TRUE(has(surface, v)) << "era " << era << " surface lacks 0x" << std::hex << +v;
        std::vector<uint8_t> mon = file("monx" + e + "2"), town = file("mapx" + e + "2");
        // Arrays 3 and 5 of the creature file, the tiles at 3 * 32 = 96 and the roles at 5 * 32 =
        // 160. Searching just these ranges keeps a column or hit point value from passing for a
        // tile.
        std::vector<uint8_t> tiles(mon.begin() + 96, mon.begin() + 128);
        std::vector<uint8_t> roles(mon.begin() + 160, mon.begin() + 192);
        for (uint8_t v : {0x60, 0x64, 0x68, 0x6C}) // guard, jester, merchant, tax collector
            EXPECT_TRUE(has(tiles, v)) << "era " << era << " town lacks 0x" << std::hex << +v;
        // Strictly above 0x80, since texts are numbered from 1 and the first speaking role is
        // 0x81.
        EXPECT_TRUE(std::any_of(roles.begin(), roles.end(), [](uint8_t r) { return r > 0x80; }))
            << "era " << era << " town has no speaker";
        EXPECT_TRUE(has(town, 0xA0)) << "era " << era << " town has no locked door";
        for (const char *site : {"1", "3"})
            EXPECT_EQ(file("mapx" + e + site).size(), 4096u);
        // Sites 4 and 5 are the tower and the dungeon. The codes sought are floor, ladder up,
        // ladder down, chest, wall and door, and they may be on different levels, as the whole
        // file is searched.
        for (const char *site : {"4", "5"}) {
            std::vector<uint8_t> lv = file("mapx" + e + site);
            for (uint8_t v : {0x00, 0x10, 0x20, 0x40, 0x80, 0xC0})
                EXPECT_TRUE(has(lv, v)) << "mapx" << e << site << " lacks 0x" << std::hex << +v;
        }
        // Asked of the dungeon alone; a tower may do without rock.
        EXPECT_TRUE(has(file("mapx" + e + "5"), 0xFF)) << "a dungeon is cut into rock";
    }
    for (int p = 1; p <= 9; ++p)
        EXPECT_EQ(file("mapg" + std::to_string(p) + "0").size(), 4096u);
    // Eight pages of 256 bytes: page 0 with the depth shapes, then one for each of the kinds 1 to
    // 7.
    EXPECT_EQ(file("monsters").size(), 2048u);
}

} // namespace
