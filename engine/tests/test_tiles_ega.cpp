// EGA themes on real directory trees: listing, loading, validation and the --ega refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/tiles_ega.h"
#include "machine/ctx.h"
#include "machine/tiles.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using kr_test::run_kr;
using kr_test::TempDir;
using kr_test::write_file;

// An EGATILES image of n bytes whose byte i is i * 3 + salt.
std::string tiles_file(size_t n, int salt = 0) {
    std::string b(n, '\0');
    // The sum is narrowed to one byte, so the pattern starts again after 256 bytes, and byte 0 is
    // salt itself. With salt 7 the file begins 7, 10, 13. Tests that give files different salts
    // read pixels[0] to tell which file was loaded.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>(i * 3 + salt);
    return b;
}

// Members are initialised in the order written: themes is built from root, so root has to stay
// above it.
struct Ega : ::testing::Test {
    TempDir root;
    std::string themes = root.file("themes");
    std::unique_ptr<kr_ctx> ctx = std::make_unique<kr_ctx>();
    std::unique_ptr<kr_ega_tiles> set = std::make_unique<kr_ega_tiles>();
    void SetUp() override {
        // The directory starts empty, so what a test lists is what it has added itself.
        fs::create_directory(themes);
        kr_ctx_reset(ctx.get());
    }
    // A theme subdirectory (or, for "", the top level) holding a tile file of n bytes.
    std::string add(const std::string &sub, size_t n = 8192, int salt = 0,
                    const std::string &file = "EGATILES") {
        std::string dir = sub.empty() ? themes : themes + "/" + sub;
        // Existing directories are accepted, so a test can call add again for the same theme to
        // replace its file with one of another size. The returned path is spelled as it was
        // created, ready to compare with set->path.
        fs::create_directories(dir);
        write_file(dir + "/" + file, tiles_file(n, salt));
        return dir + "/" + file;
    }
    // The buffer starts as "?", which shows when a call wrote no name at all. The number returned
    // by kr_tiles_ega_next_theme is the count of themes listed, handed on through count when the
    // caller wants it.
    std::string next(const char *current, int *count = nullptr) {
        char name[32] = "?";
        int n = kr_tiles_ega_next_theme(themes.c_str(), current, name, sizeof name);
        if (count) *count = n;
        return name;
    }
    std::string validate(int expect) {
        char msg[512] = "";
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void.
        EXPECT_EQ(kr_tiles_ega_validate(ctx.get(), msg, sizeof msg), expect) << msg;
        return msg;
    }
};

TEST_F(Ega, ThemesAreListedInByteOrderAndCycle) {
    add("");
    add("EGATHEME.ALT");
    add("EGATHEME.C64");
    int count = 0;
    // Sorted by lower-case name the list is alt, c64, default, so default is last and wraps round
    // to alt. A current name that is unlisted or null gives the first entry, which is alt as well.
    EXPECT_EQ(next("default", &count), "alt");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(next("alt"), "c64");
    EXPECT_EQ(next("c64"), "default");
    EXPECT_EQ(next("not-listed"), "alt");
    EXPECT_EQ(next(nullptr), "alt");

    // Entries match in any case and give lower-case names; what cannot be a theme is left out.
    add("egatheme.Dusk");
    write_file(themes + "/EGATHEME.X", tiles_file(8192)); // a plain file, not a directory
    fs::create_directories(themes + "/EGATHEME.EMPTY");   // no tile file inside
    add("EGATHEME.SHORT", 100);
    add("EGATHEME.ABCDEFGHIJKLMNOPQRST"); // longer than a theme name can be
    add("EGATHEME.Alt");                  // alt again in another spelling
    fs::create_directories(themes + "/other");
    // The list is now alt, c64, default, dusk. A count of 4 shows that the five unusable entries
    // and the second spelling of alt added nothing, and default now leads to dusk instead of
    // wrapping.
    EXPECT_EQ(next("c64", &count), "default");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(next("alt"), "c64");
    EXPECT_EQ(next("default"), "dusk");
    EXPECT_EQ(next("dusk"), "alt");
}

TEST_F(Ega, ListingEdgeCases) {
    int count = -1;
    // With nothing to list the buffer is left as it was, and 0 replaces the -1 set above.
    EXPECT_EQ(next("default", &count), "?");
    EXPECT_EQ(count, 0);
    add("EGATHEME.ONLY");
    EXPECT_EQ(next("only", &count), "only");
    EXPECT_EQ(count, 1);
    fs::create_directories(themes + "/EGATILES.d");
    fs::create_directories(themes + "/sub/EGATILES"); // a directory named EGATILES is no theme
    EXPECT_EQ(next("only", &count), "only");
    EXPECT_EQ(count, 1);
    char name[4];
    // The four-byte buffer has room for three characters and the terminator, so "only" comes back
    // as "onl"; the count is still returned.
    EXPECT_EQ(kr_tiles_ega_next_theme(themes.c_str(), nullptr, name, sizeof name), 1);
    EXPECT_STREQ(name, "onl");
    EXPECT_EQ(kr_tiles_ega_next_theme(root.file("none").c_str(), nullptr, name, sizeof name), 0);
    EXPECT_EQ(kr_tiles_ega_next_theme(nullptr, nullptr, name, sizeof name), 0);
    // Without a buffer the answer is 0, even though this directory does hold a theme.
    EXPECT_EQ(kr_tiles_ega_next_theme(themes.c_str(), nullptr, nullptr, 0), 0);
}

TEST_F(Ega, ThemeNamesFormUpperCasePathsCutTo15) {
    std::string top = add("", 8192, 1), alt = add("EGATHEME.ALT", 8192, 2);
    // This name carries exactly 15 letters, A to O, so the 20-letter request abcdefghijklmnopqrst
    // reaches it once it is cut.
    std::string longer = add("EGATHEME.ABCDEFGHIJKLMNO", 8192, 3);
    std::string capital = add("EGATHEME.DEFAULT", 8192, 4);
    // Null and the exact word "default" mean the file at the top level, while "DEFAULT" is taken
    // as an ordinary theme name and leads to the EGATHEME.DEFAULT directory.
    struct Case {
        const char *theme;
        std::string path;
        int salt;
    } cases[] = {
        {nullptr, top, 1},   {"", top, 1},
        {"default", top, 1}, {"DEFAULT", capital, 4},
        {"alt", alt, 2},     {"ALT", alt, 2},
        {"aLt", alt, 2},     {"abcdefghijklmnopqrst", longer, 3},
    };
    for (const Case &c : cases) {
        // Cleared in each round, so the 1 checked below has to come from this call and not from
        // the one before.
        set->loaded = 0;
        ASSERT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), c.theme), 0)
            << (c.theme ? c.theme : "(null)");
        EXPECT_EQ(set->loaded, 1);
        EXPECT_EQ(std::string(set->path), c.path);
        EXPECT_EQ(std::string(set->dir), themes);
        EXPECT_EQ(set->pixels[0], c.salt);
    }
    // On disk in lower case: still found.
    std::string lower = add("egatheme.low", 8192, 5, "egatiles");
    ASSERT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), "low"), 0);
    // The path gives the spelling found on disk, not the upper-case one formed from the name.
    EXPECT_EQ(std::string(set->path), lower);
}

TEST_F(Ega, ReadingOneFile) {
    // One byte more than needed: the load succeeds and the first 8192 bytes are used.
    add("EGATHEME.BIG", 8193, 7);
    ASSERT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), "big"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(set->pixels), 8192), tiles_file(8192, 7));

    // A failed load leaves the set that was there.
    add("EGATHEME.SMALL", 8191);
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), "small"), 2);
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), "none"), 1);
    fs::create_directories(themes + "/EGATHEME.DIR/EGATILES");
    // A directory where the tile file should be counts as a missing file, 1, not as an I/O error,
    // 3.
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), themes.c_str(), "dir"), 1);
    EXPECT_EQ(set->loaded, 1);
    EXPECT_EQ(std::string(set->path), themes + "/EGATHEME.BIG/EGATILES");

    std::string deep = root.path() + "/" + std::string(560, 'd');
    // Neither this directory nor a theme in it exists, yet the answer is 3 and not 1: a path of
    // more than 560 characters is refused. A null directory or a null set gives the same 3.
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), deep.c_str(), "alt"), 3);
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), set.get(), nullptr, "alt"), 3);
    EXPECT_EQ(kr_tiles_ega_open_in(ctx.get(), nullptr, themes.c_str(), "alt"), 3);
    EXPECT_STREQ(kr_tiles_ega_result_text(0), "ok");
    EXPECT_STREQ(kr_tiles_ega_result_text(1), "no EGATILES in any themes dir");
    EXPECT_STREQ(kr_tiles_ega_result_text(2), "EGATILES present but wrong size");
    EXPECT_STREQ(kr_tiles_ega_result_text(3), "I/O error");
    EXPECT_STREQ(kr_tiles_ega_result_text(9), "unknown");
}

TEST_F(Ega, OpenSearchesTheThemesDirectoriesInOrder) {
    std::string data = root.file("data");
    fs::create_directories(data + "/EGATHEME.ALT");
    write_file(data + "/EGATHEME.ALT/EGATILES", tiles_file(8192, 9));
    ctx->opt.data_dir = data.c_str();
    // No themes directory is named yet, so the data directory is searched, and set->dir reports
    // where the theme was found.
    ASSERT_EQ(kr_tiles_ega_open(ctx.get(), set.get(), "alt"), 0);
    EXPECT_EQ(std::string(set->dir), data);
    EXPECT_EQ(set->pixels[0], 9);

    // The named themes directory is the only one looked at.
    ctx->opt.ega_theme_dir = themes.c_str();
    // The good theme in data is now passed over. Unlike kr_tiles_ega_open_in, a failed
    // kr_tiles_ega_open clears loaded and path, so the tiles read before no longer count as
    // present.
    EXPECT_EQ(kr_tiles_ega_open(ctx.get(), set.get(), "alt"), 1);
    EXPECT_EQ(set->loaded, 0);
    EXPECT_STREQ(set->path, "");
    add("EGATHEME.ALT", 4000);
    EXPECT_EQ(kr_tiles_ega_open(ctx.get(), set.get(), "alt"), 2);
    EXPECT_EQ(kr_tiles_ega_open(ctx.get(), nullptr, "alt"), 3);
}

TEST_F(Ega, ValidationSaysWhatIsWrongAndWhere) {
    ctx->opt.ega_theme_dir = themes.c_str();
    EXPECT_EQ(validate(1), "theme 'default' not found (looked in: " + themes + ")");
    std::string path = add("", 8191);
    EXPECT_EQ(validate(2), "EGATILES present but wrong size (8191 B): " + path);
    add("", 8192);
    EXPECT_EQ(validate(0), "");
    add("", 8193);
    EXPECT_EQ(validate(0), "");
    ctx->opt.ega_theme = "dusk";
    EXPECT_EQ(validate(1), "theme 'dusk' not found (looked in: " + themes + ")");
    add("egatheme.dusk");
    EXPECT_EQ(validate(0), "");

    std::string missing = root.file("missing");
    ctx->opt.ega_theme_dir = missing.c_str();
    EXPECT_EQ(validate(1), "themes dir does not exist: " + missing);
    ctx->opt.ega_theme_dir = "";
    ctx->opt.data_dir = missing.c_str();
    // Only this beginning is compared, because the list goes on after these two directories.
    std::string prefix = "(looked in: " + missing + ", ../references/krupgrade, ";
    EXPECT_NE(validate(1).find(prefix), std::string::npos);
    EXPECT_EQ(kr_tiles_ega_validate(ctx.get(), nullptr, 0), 1);

    // The list of directories looked in stops at 255 characters.
    std::string deep = root.path() + "/" + std::string(240, 'q');
    ctx->opt.data_dir = deep.c_str();
    std::string msg = validate(1);
    // 12 is the length of "(looked in: ", so list holds the directories and the closing bracket.
    std::string list = msg.substr(msg.find("(looked in: ") + 12);
    // The data directory and the first fallback together are longer than 255 characters, so the
    // cut falls inside this text; the bracket still follows it.
    EXPECT_EQ(list, (deep + ", ../references/krupgrade").substr(0, 255) + ")");
}

// The entry refuses --ega before anything starts; the fallback directories are relative to
// the directory the engine runs in.
TEST(EgaCli, RefusalsEndWithStatus2AndTheReason) {
    TempDir root;
    std::string run = root.file("run");
    fs::create_directories(run);
    // Despite its name the helper also serves the last run below, which is accepted.
    auto refused = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--ega", "--rng-sequence", "1"});
        // Started in run, the engine finds ../references/krupgrade directly under root, where the
        // steps below build it up.
        return run_kr(args, run);
    };
    auto r = refused({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kr: --ega refused: no EGA themes directory found (looked in: "
                     "../references/krupgrade, references/krupgrade)\n"
                     "kr: to see what the game folder has and lacks, run: kr --check-data --ega\n");
    EXPECT_EQ(r.out, "");

    // The directory now exists but holds no theme, so the reason changes from a missing directory
    // to a missing theme.
    fs::create_directories(root.file("references/krupgrade"));
    r = refused({"--ega-theme", "night"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kr: --ega refused: theme 'night' not found (looked in: "
                     "../references/krupgrade, references/krupgrade)\n"
                     "kr: to see what the game folder has and lacks, run: kr --check-data --ega "
                     "--ega-theme night\n");

    // A named directory is the only one reported; the fallback, which exists by now, is not tried.
    // The hint repeats the EGA options given but leaves out --rng-sequence.
    r = refused({"--ega-theme-dir", "/nonexistent/themes"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kr: --ega refused: themes dir does not exist: /nonexistent/themes\n"
                     "kr: to see what the game folder has and lacks, run: kr --check-data --ega "
                     "--ega-theme-dir /nonexistent/themes\n");

    write_file(root.file("references/krupgrade/EGATILES"), tiles_file(100));
    r = refused({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kr: --ega refused: EGATILES present but wrong size (100 B): "
                     "../references/krupgrade/EGATILES\n"
                     "kr: to see what the game folder has and lacks, run: kr --check-data --ega\n");

    write_file(root.file("references/krupgrade/EGATILES"), tiles_file(8192));
    r = refused({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("refused"), std::string::npos);
}

} // namespace
