// kr-tilesheet: contact sheets of every kind of tile set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_exe.h"
#include "files/tiles_cache.h"
#include "machine/tiles.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::run_program;
using kr_test::TempDir;
using kr_test::write_file;

struct Sheet {
    int side = 0;
    std::string rgb;
    // Pixels are three bytes each, row after row: with a side of 135, at(1, 2) starts at byte (2 *
    // 135 + 1) * 3 = 813.
    std::string at(int x, int y) const { return rgb.substr((y * side + x) * 3, 3); }
};

// Runs the tool on the source words (at the given scale) and reads the sheet back.
Sheet make_sheet(const TempDir &dir, const std::vector<std::string> &source, int scale = 1) {
    std::string out = dir.file("sheet.ppm");
    std::vector<std::string> args{"--scale", std::to_string(scale), out};
    args.insert(args.end(), source.begin(), source.end());
    auto r = run_program(KR_TILESHEET, args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string ppm = read_file(out);
    Sheet s;
    size_t header_end = ppm.find("\n255\n");
    // Without a header the sheet keeps side 0, so the caller's check of side fails instead of stoi
    // throwing on text that is no number.
    if (header_end == std::string::npos) return s;
    // Skips "P6" and its newline; stoi then stops at the space after the width. The width is used
    // for both dimensions below, so a sheet that is not square fails the header comparison.
    s.side = std::stoi(ppm.substr(3));
    EXPECT_EQ(ppm.substr(0, header_end),
              "P6\n" + std::to_string(s.side) + " " + std::to_string(s.side));
    s.rgb = ppm.substr(header_end + 5);
    EXPECT_EQ(s.rgb.size(), static_cast<size_t>(s.side * s.side * 3));
    return s;
}

// The lengths are given because the literals hold zero bytes: without the 3, BLACK would end at
// its first byte and be empty.
const std::string GREY("\x80\x80\x80", 3), BLACK("\0\0\0", 3), CYAN("\0\xAA\xAA", 3),
    MAGENTA("\xAA\0\xAA", 3), WHITE("\xFF\xFF\xFF", 3);

TEST(Tilesheet, LaysOutEightByEightTilesWithAOnePixelGap) {
    TempDir dir;
    Sheet s = make_sheet(dir, {"cleanroom"});
    // Eight tiles of 16 pixels and seven gaps of one: 128 + 7 = 135.
    ASSERT_EQ(s.side, 135);
    const std::string colours[] = {BLACK, CYAN, MAGENTA, WHITE};
    for (int t : {0, 9, 60, 63}) { // tile t's top-left pixel, and the gaps beside it
        // A tile and its gap take 17 pixels. Tile 60 is in column 4 and row 7, so it starts at x =
        // 68, y = 119.
        int x = t % 8 * 17, y = t / 8 * 17;
        // A tile is 64 bytes with four two-bit pixels in each. The first pixel is in the top two
        // bits of byte 0, the last in the low two bits of byte 63.
        EXPECT_EQ(s.at(x, y), colours[kr_tiles_cleanroom[t * 64] >> 6]) << t;
        EXPECT_EQ(s.at(x + 15, y + 15), colours[kr_tiles_cleanroom[t * 64 + 63] & 3]) << t;
        // The last column ends at the edge of the sheet and has no gap beside it; the last row
        // likewise has none below.
        if (x + 16 < 135) {
            EXPECT_EQ(s.at(x + 16, y), GREY);
        }
        if (y + 16 < 135) {
            EXPECT_EQ(s.at(x, y + 16), GREY);
        }
    }
    Sheet big = make_sheet(dir, {"cleanroom"}, 3);
    ASSERT_EQ(big.side, 405);
    // At scale 3 each pixel becomes a 3 by 3 block, so (2, 2) still shows pixel (0, 0), and x = 48
    // is the first column of the gap at 16.
    EXPECT_EQ(big.at(2, 2), s.at(0, 0));
    EXPECT_EQ(big.at(48, 0), GREY);
}

TEST(Tilesheet, ReadsCachesEgaFilesAndExecutables) {
    TempDir dir;
    auto set = std::make_unique<kr_tileset>();
    kr_tiles_builtin(set.get());
    set->bitmaps[9 * 64] = 0x9C; // tile 9 begins with the pixels 2 1 3 0
    ASSERT_EQ(kr_tiles_cache_store(dir.file("tiles.krtl").c_str(), set.get()), 0);
    Sheet cache = make_sheet(dir, {"cache", dir.file("tiles.krtl")});
    EXPECT_EQ(cache.at(17, 17) + cache.at(18, 17) + cache.at(19, 17) + cache.at(20, 17),
              MAGENTA + CYAN + WHITE + BLACK);

    std::string ega(8192, '\0');
    // An EGA tile takes 128 bytes, two pixels to a byte with the high half first: 0xC3 gives
    // colour 12, light red, and then colour 3, cyan.
    ega[9 * 128] = '\xC3';
    write_file(dir.file("EGATILES"), ega);
    Sheet e = make_sheet(dir, {"ega", dir.file("EGATILES")});
    EXPECT_EQ(e.at(17, 17), std::string("\xFF\x55\x55", 3));
    EXPECT_EQ(e.at(18, 17), std::string("\x00\xAA\xAA", 3));

    write_file(dir.file("GAME.EXE"), kr_test::fake_exe(50000, 1));
    Sheet x = make_sheet(dir, {"exe", dir.file("GAME.EXE")});
    EXPECT_EQ(x.at(0, 0), std::string("\x00\x00\x00", 3)); // fake tile 0 begins 0x01: 0 0 0 1
    EXPECT_EQ(x.at(3, 0), CYAN);
}

TEST(Tilesheet, RefusesBadArgumentsAndFiles) {
    TempDir dir;
    std::string out = dir.file("s.ppm");
    write_file(dir.file("short"), "abc");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 2, "usage: kr-tilesheet"},
        {{out}, 2, "usage: kr-tilesheet"},
        {{out, "tiles"}, 2, "usage: kr-tilesheet"},
        {{out, "cache"}, 2, "usage: kr-tilesheet"},
        {{"--scale", "0", out, "cleanroom"}, 2, "usage: kr-tilesheet"},
        {{out, "cache", dir.file("none")}, 1, "kr: tilesheet: cannot read: " + dir.file("none")},
        {{out, "cache", dir.file("short")},
         1,
         "kr: tilesheet: tile cache is corrupt or from another executable: " + dir.file("short")},
        {{out, "ega", dir.file("short")},
         1,
         "kr: tilesheet: EGATILES present but wrong size: " + dir.file("short")},
        {{out, "exe", dir.file("short")}, 1, "kr: tilesheet: executable does not match"},
        {{dir.file("no/such/dir.ppm"), "cleanroom"}, 1, "kr: tilesheet: cannot write"},
    };
    // Status 2 goes with wrong arguments and 1 with a file that cannot be used or written.
    for (const Case &c : cases) {
        auto r = run_program(KR_TILESHEET, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A search backwards from position 0 can only match at the start, so this checks the
        // beginning of the message and leaves the rest open.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    EXPECT_FALSE(kr_test::file_exists(out));
}

} // namespace

namespace {

// A name ending .png gives the same sheet as a PNG file, as netpbm's pngtopnm reads it back.
TEST(Tilesheet, WritesPngWhenTheNameEndsSo) {
    if (!kr_test::file_exists("/usr/bin/pngtopnm")) GTEST_SKIP() << "pngtopnm (netpbm) is missing";
    TempDir dir;
    ASSERT_EQ(run_program(KR_TILESHEET, {"--scale", "2", dir.file("s.ppm"), "cleanroom"}).status,
              0);
    // The ending is given in upper case here, and it still selects PNG.
    auto r = run_program(KR_TILESHEET, {"--scale", "2", dir.file("s.PNG"), "cleanroom"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("s.PNG")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    r = run_program("/bin/sh", {"-c", "pngtopnm '" + dir.file("s.PNG") + "'"});
    EXPECT_EQ(r.status, 0);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary images.
    EXPECT_TRUE(r.out == read_file(dir.file("s.ppm")));
}

} // namespace
