// kr --check-data on folders the tests build: the line of each item, the summary and the exit
// status of the real kr; and the pointer to it after a start-up failure about the game folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_exe.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using kr_test::run_kr;
using kr_test::run_program;
using kr_test::TempDir;
using kr_test::write_file;

bool contains(const std::string &s, const std::string &part) {
    return s.find(part) != std::string::npos;
}

// The report's line for an item ("mapx30"), or "" when there is none.
std::string line_of(const std::string &out, const std::string &item) {
    // A report line holds a status word padded to six columns, then the item name padded to
    // fifteen, so the text begins at column 21. The length test keeps compare from starting beyond
    // the end of a short line, which would throw. The space after the item stops "mapx3" from
    // matching "mapx30", and case counts, so mapx40 and MAPX40 are different items.
    for (const std::string &l : kr_test::split_lines(out))
        if (l.size() > 20 && l.compare(6, item.size() + 1, item + " ") == 0) return l;
    return "";
}

// A complete game folder: the demonstration world with a synthetic executable.
void make_world(const std::string &dir, bool with_exe = true) {
    // The copy creates dir itself but throws if a file it would write already exists, so call this
    // before putting files into the game folder.
    fs::copy(KR_WORLD_DIR, dir, fs::copy_options::recursive);
    if (with_exe) write_file(dir + "/MORVANIA.EXE", kr_test::fake_exe());
}

// Both paths are just names inside tmp: a test creates the folders it wants, and a missing one is
// a case too. tmp must stay the first member, because the initialisers of game and saves call it.
// check() starts a new run over whatever is on disk at that moment, so a test can change files and
// call it again.
struct Folder {
    TempDir tmp;
    std::string game = tmp.file("game");
    std::string saves = tmp.file("saves");
    kr_test::RunResult check(const std::vector<std::string> &extra = {}) const {
        std::vector<std::string> args = {"--check-data", "--data-dir", game, "--save-dir", saves};
        args.insert(args.end(), extra.begin(), extra.end());
        return run_kr(args);
    }
};

TEST(DataCheck, CompleteFolderPassesWithOneLineAnItem) {
    Folder f;
    make_world(f.game);
    auto r = f.check();
    // Status 0 goes together with three missing items in the summary below: what turns the status
    // to 1 in these tests is a FIX line, not the count of missing items.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match at the start of the string and nowhere else, so the result
    // is 0 for a matching prefix and npos otherwise. The other prefix checks here work the same
    // way.
    EXPECT_EQ(line_of(r.out, "executable")
                  .rfind("ok    executable     present: MORVANIA.EXE, 36032 bytes", 0),
              0u)
        << r.out;
    EXPECT_TRUE(contains(line_of(r.out, "tile table"), "where the engine expects them"));
    EXPECT_TRUE(
        contains(line_of(r.out, "tile cache"), "is made from the executable on the first run"));
    // 30 Earth sectors and 9 planets, three files each, all present.
    for (const char *item : {"mapx00", "mapx45", "mapg90", "monx33", "mong50", "tlkx21", "tlkg10",
                             "monsters", "picspa", "picvor", "picdra"})
        EXPECT_EQ(line_of(r.out, item).rfind("ok ", 0), 0u) << item << "\n" << r.out;
    EXPECT_TRUE(contains(r.out, "summary: 127 items: 124 present, 3 missing\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\neverything the game needs is there\n"));
    EXPECT_FALSE(contains(r.out, "the game will lack"));
}

TEST(DataCheck, DamagedFilesAreNamedWithWhatToDo) {
    Folder f;
    make_world(f.game);
    const std::string g = f.game + "/";
    // The engine reads 4096 bytes of a map, so 4000 is a FIX, while the 5000 of the next file pass
    // as "long".
    write_file(g + "mapx32", std::string(4000, 'x')); // short
    write_file(g + "mapx31", std::string(5000, 'x')); // long: read, and fine
    // Neither mapx33 nor MAPX33 exists after this, which are the two spellings looked for. The
    // renames test the hint: the mixed spellings Mapx33, MapX30 and Morvania.EXE are answered with
    // a lower-case name, the all-capital MAPX34.DAT with MAPX34.
    fs::rename(g + "mapx33", g + "Mapx33");           // another case
    fs::rename(g + "mapx30", g + "MapX30");           // planet 3's mapg30 stays apart
    fs::rename(g + "mapx34", g + "MAPX34.DAT");       // with an extension
    fs::remove(g + "monx12");                         // missing, the game goes on
    fs::remove(g + "mapx40");                         // only the upper-case spelling
    write_file(g + "MAPX40", std::string(4096, 'x'));
    fs::remove(g + "tlkx13");
    // The plain file has to go first, since mkfifo fails on an existing path. Opening a pipe for
    // reading waits for a writer, so a check that opened this one would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo((g + "tlkx13").c_str(), 0644), 0); // would block a reader for ever
    fs::remove(g + "monsters");
    fs::create_directory(g + "monsters"); // a folder in its place
    fs::rename(g + "MORVANIA.EXE", g + "Morvania.EXE");
    auto r = f.check();
    EXPECT_EQ(r.status, 1);
    // item picks the report line, start must be its beginning with status and padding, and part
    // may stand anywhere in it.
    struct Want {
        const char *item, *start, *part;
    } wants[] = {
        {"mapx32", "FIX   mapx32         short: 4000 bytes, the engine reads 4096",
         "Earth era 3 town fails to load"},
        {"mapx31", "ok    mapx31         long: 5000 bytes",
         "the first 4096 are read, the rest is kept"},
        {"mapx33", "FIX   mapx33         missing:",
         "found 'Mapx33', which the engine does not read: rename it to mapx33"},
        {"mapx34", "FIX   mapx34         missing:",
         "found 'MAPX34.DAT', which the engine does not read: rename it to MAPX34"},
        {"monx12",
         "lack  monx12         missing:", "looked for monx12, MONX12): no creatures there"},
        {"mapx30", "FIX   mapx30         missing:",
         "found 'MapX30', which the engine does not read: rename it to mapx30"},
        {"MAPX40", "ok    MAPX40         present: 4096 bytes", "Earth era 4 surface"},
        {"tlkx13", "FIX   tlkx13         not a regular file: a named pipe",
         "the engine would wait on it for ever"},
        {"monsters", "FIX   monsters       not a regular file: a folder", "stroke table"},
        {"executable", "FIX   executable     missing:",
         "found 'Morvania.EXE', which the engine does not read: rename it to morvania.exe"},
    };
    for (const Want &w : wants) {
        std::string l = line_of(r.out, w.item);
        EXPECT_EQ(l.rfind(w.start, 0), 0u) << w.item << ": " << l;
        EXPECT_TRUE(contains(l, w.part)) << w.item << ": " << l;
    }
    // The 8 missing are mapx30, mapx33, mapx34, monx12 and the executable, plus the three that a
    // complete folder lacks as well. mapx40 stays among the present ones under its upper-case
    // name. The total is 126, one less than for the complete folder.
    EXPECT_TRUE(contains(
        r.out,
        "summary: 126 items: 114 present, 1 long, 8 missing, 1 short, 2 not a regular file\n"))
        << r.out;
    // The list groups the losses by kind and takes in monx12, which is marked "lack", next to the
    // FIX items. mapx31 is absent because a long file loses nothing.
    EXPECT_TRUE(contains(
        r.out, "the game will lack: terrain of mapx30, mapx32, mapx33, mapx34; creatures of "
               "monx12; talk of tlkx13; creature sprites (monsters)\n"))
        << r.out;
    // The seven are mapx30, mapx32, mapx33, mapx34, tlkx13, monsters and the executable; monx12 is
    // "lack" and does not count.
    EXPECT_TRUE(
        contains(r.out, "\n7 items marked FIX must be put right before the game can use them\n"))
        << r.out;
}

TEST(DataCheck, MissingOptionalFilesStillPass) {
    Folder f;
    // No executable is written, which the --cleanroom run below accepts; without that option its
    // absence is a FIX, as the empty folder shows.
    make_world(f.game, false);
    fs::remove(f.game + "/picvor");
    fs::remove(f.game + "/mong90");
    auto r = f.check({"--cleanroom"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(line_of(r.out, "executable"), "not needed with --cleanroom"));
    EXPECT_TRUE(contains(line_of(r.out, "picvor"),
                         "lack  picvor         missing: no title picture picvor"));
    EXPECT_TRUE(contains(r.out, "the game will lack: creatures of mong90; title picture picvor\n"))
        << r.out;
    EXPECT_TRUE(contains(
        r.out, "everything the game needs is there (it plays without the items marked lack)\n"));
}

TEST(DataCheck, ExecutableWithoutTheTileTableAndBrokenSaves) {
    Folder f;
    make_world(f.game);
    // One byte inside the table is changed and the file is made longer than usual. Offset 0x7BC0
    // is 31680, well within 40000 bytes, so the refusal comes from the content and not from a file
    // that ends too early.
    write_file(f.game + "/MORVANIA.EXE",
               kr_test::fake_exe(40000).replace(KR_EXE_TILE_TABLE + 2, 1, "\x01"));
    fs::create_directory(f.saves);
    write_file(f.saves + "/PLAYER", std::string(100, 'A'));
    auto r = f.check();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(line_of(r.out, "tile table"),
                         "FIX   tile table     unusable: no tile table at "
                         "offset 0x7BC0 of MORVANIA.EXE (40000 bytes)"))
        << r.out;
    EXPECT_TRUE(contains(line_of(r.out, "save folder"), "present: " + f.saves + ", writable"));
    EXPECT_TRUE(contains(line_of(r.out, "PLAYER"), "FIX   PLAYER         short: 100 bytes"));

    // The zero fill ends the name after ASTRA and leaves the other numbers at valid decimal zeros.
    // The record starts at DS:0036, so offset 0x10 is DS:0046 and offset 0x1B is DS:0051.
    std::string rec(384, '\0');
    rec.replace(0, 5, "ASTRA");
    rec[0x10] = 'F';  // DS:0046, the sex
    rec[0x1B] = 0x04; // DS:0051, 400 hit points
    write_file(f.saves + "/PLAYER", rec);
    // The good executable is put back so that the status of the runs below depends on PLAYER
    // alone.
    write_file(f.game + "/MORVANIA.EXE", kr_test::fake_exe());
    r = f.check();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(line_of(r.out, "PLAYER"),
              "ok    PLAYER         present: 384 bytes, the character ASTRA");

    // A dead character, and records no character of the game could be.
    std::string noise(384, '\0');
    // A fixed pattern keeps the test repeatable. Because 151 is odd, the first 256 bytes take
    // every value once, beginning 7, 158, 53, so the name field gets bytes that are no letters.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 151 + 7) % 256);
    std::string odd_name = rec, bad_digits = rec, dead = rec;
    odd_name[5] = 'x';
    odd_name[3] = '\0'; // a byte after the name's end
    // The numbers are packed decimal, two digits a byte, and the low half of 0x5A is ten, which is
    // no digit.
    bad_digits[0x1C] = 0x5A;
    // This was the one non-zero hit point byte, so the total falls from 400 to 0. A dead character
    // is reported but still passes with status 0.
    dead[0x1B] = 0;
    struct Case {
        std::string bytes, line;
        int status;
    } cases[] = {
        {dead, "ok    PLAYER         present: 384 bytes, the character ASTRA, dead (0 hit points)",
         0},
        {noise,
         "FIX   PLAYER         present: 384 bytes, damaged: its name holds bytes no name has", 1},
        {odd_name,
         "FIX   PLAYER         present: 384 bytes, damaged: its name holds bytes no name has", 1},
        {bad_digits,
         "FIX   PLAYER         present: 384 bytes, damaged: its numbers are not decimal", 1},
    };
    // Each round overwrites PLAYER and leaves the rest of the folder alone, so a changed status
    // can be traced to that record.
    for (const Case &c : cases) {
        write_file(f.saves + "/PLAYER", c.bytes);
        r = f.check();
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(contains(line_of(r.out, "PLAYER"), c.line)) << line_of(r.out, "PLAYER");
    }
}

TEST(DataCheck, EmptyAndMissingFolders) {
    Folder f;
    fs::create_directory(f.game);
    auto r = f.check();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "ok    game folder    present: " + f.game + "\n")) << r.out;
    EXPECT_TRUE(contains(line_of(r.out, "mapx30"),
                         "FIX   mapx30         missing: no terrain map of Earth era 3 "
                         "surface (looked for mapx30, MAPX30): this era cannot be played"));
    // For a planet's map the upper-case name is listed first, the reverse of the order for mapx30
    // above.
    EXPECT_TRUE(contains(line_of(r.out, "mapg40"), "looked for MAPG40, mapg40 and updated/"));
    EXPECT_TRUE(contains(r.out, "summary: 126 items: 1 present, 125 missing\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n40 items marked FIX")) << r.out; // 39 maps and the executable
    // Six names are written out and the others counted: 6 and 33 make the 39 maps.
    EXPECT_TRUE(contains(r.out, "\nthe game will lack: terrain of mapx00, mapx01, mapx02, mapx03, "
                                "mapx04, mapx05 and 33 more; creatures of monx00"))
        << r.out;

    // This calls run_kr directly because Folder::check would pass the existing game folder.
    r = run_kr({"--check-data", "--data-dir", f.tmp.file("nowhere")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, "FIX   game folder    missing: " + f.tmp.file("nowhere") +
                                    " does not exist: point --data-dir at your Morvania folder\n"))
        << r.out;
}

// As root every file is readable, so the unreadable case runs as the user nobody.
TEST(DataCheck, UnreadableFiles) {
    Folder f;
    make_world(f.game);
    // The temporary folder must be open to the other user, or the whole game folder would be out
    // of reach and not just the three files below.
    fs::permissions(f.tmp.path(), fs::perms::all);
    fs::create_directory(f.saves);
    fs::permissions(f.saves, fs::perms::all);
    // The readable twin is made before mapx01 loses its permissions, since an ordinary user could
    // not copy it afterwards. It shows that an unreadable lower-case file is reported and not
    // passed over for MAPX01.
    fs::copy_file(f.game + "/mapx01", f.game + "/MAPX01");
    fs::permissions(f.game + "/mapx01", fs::perms::none);
    fs::permissions(f.game + "/monx02", fs::perms::none);
    fs::permissions(f.game + "/picdra", fs::perms::none);
    kr_test::RunResult r;
    std::vector<std::string> args = {"--check-data", "--data-dir", f.game, "--save-dir", f.saves};
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0)
            GTEST_SKIP() << "setpriv is needed to run as nobody";
        // setpriv takes its own options up to the program name, so these four go in front and the
        // arguments already in the list reach kr unchanged.
        args.insert(args.begin(),
                    {"--reuid=nobody", "--regid=nogroup", "--clear-groups", KR_BINARY});
        r = run_program("/usr/bin/setpriv", args, "", {kr_test::without_leak_check()});
    } else {
        r = run_kr(args);
    }
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(contains(line_of(r.out, "mapx01"),
                         "FIX   mapx01         unreadable: Permission denied, terrain map of "
                         "Earth era 0 plain site: the engine cannot open it"))
        << r.out << "the engine's search stops there: MAPX01 is not read";
    // An unreadable file weighs more than an absent one: monx12 and picvor are "lack" when missing
    // in the tests above, while monx02 and picdra are FIX here.
    EXPECT_TRUE(
        contains(line_of(r.out, "monx02"), "FIX   monx02         unreadable: Permission denied"))
        << r.out;
    EXPECT_TRUE(
        contains(line_of(r.out, "picdra"),
                 "FIX   picdra         unreadable: the title picture picdra cannot be opened"))
        << r.out;
}

// A start-up failure about the game folder keeps its line and adds the pointer to the check.
TEST(DataCheck, StartUpFailuresPointToTheCheck) {
    TempDir tmp;
    std::string keys = tmp.file("keys.txt");
    write_file(keys, "Q\n");
    // The space in the name makes the quotes around the folder in the suggested command matter.
    std::string game = tmp.file("my game");
    fs::create_directory(game);
    fs::create_directory(tmp.file("saves"));
    std::string player(384, '\0'); // --play-map needs a saved character
    player[0] = 'R';
    player[256] = 0x1A;
    write_file(tmp.file("saves/PLAYER"), player);
    auto r = run_kr({"--headless", "--script", keys, "--play-map", "--data-dir", game, "--save-dir",
                     tmp.file("saves")});
    EXPECT_EQ(r.status, 1);
    auto lines = kr_test::split_lines(r.err);
    size_t at = 0;
    // Other lines may come before the failure, so it is searched for. If it is not found, at
    // equals the line count and the assertion below stops the test before lines[at + 1] is read.
    while (at < lines.size() &&
           lines[at].rfind("overworld: tiles: no game executable in '" + game + "'", 0) != 0)
        ++at;
    ASSERT_LT(at + 1, lines.size()) << r.err;
    EXPECT_EQ(lines[at + 1], "kr: to see what the game folder has and lacks, run: kr --check-data "
                             "--data-dir '" +
                                 game + "' --save-dir " + tmp.file("saves"))
        << r.err;

    // The suggested command repeats --cleanroom and the data folder but not --dump-map, and has no
    // --save-dir because none was given.
    r = run_kr({"--cleanroom", "--dump-map", tmp.file("m.ppm"), "--data-dir", game});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "overworld: content directory: ") ||
                contains(r.err, "overworld: sector 30: no such sector file"))
        << r.err;
    EXPECT_TRUE(
        contains(r.err, "\nkr: to see what the game folder has and lacks, run: kr --check-data "
                        "--data-dir '" +
                            game + "' --cleanroom\n"))
        << r.err;

    // This refusal ends with status 2 instead of 1, and the pointer must follow it all the same.
    r = run_kr({"--ega", "--data-dir", game});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "kr: --ega refused: theme 'default' not found"));
    EXPECT_TRUE(
        contains(r.err, "\nkr: to see what the game folder has and lacks, run: kr --check-data "
                        "--data-dir '" +
                            game + "' --ega\n"))
        << r.err;
}

} // namespace
