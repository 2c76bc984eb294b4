// The engine's own substitute tiles: the generated table, its fingerprints, and the generator.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "machine/tiles.h"
#include "support.h"

namespace {

using kr_test::run_program;
using kr_test::TempDir;
using kr_test::write_file;

// Four pixels share a byte, the leftmost in the top two bits. For i = 5 (row 0, column 5) that is
// byte 1 of the tile, shifted right by 2 * (3 - 1) = 4 bits, giving a colour from 0 to 3.
int pixel(int tile, int i) { // i = row * 16 + column
    uint8_t b = kr_tiles_cleanroom[tile * KR_TILE_BYTES + i / 4];
    return (b >> (2 * (3 - i % 4))) & 3;
}

// Hashes 256 separate bytes, one colour value per pixel in row order, rather than the 64 packed
// bytes. Hashing the packed table directly would give other numbers than the fingerprints. The
// multiplication is meant to wrap at 32 bits.
uint32_t fnv1a_of_pixels(int tile) {
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < 256; ++i) {
        h ^= static_cast<uint8_t>(pixel(tile, i));
        h *= 0x01000193u;
    }
    return h;
}

TEST(TilesBuiltin, EveryFingerprintIsTheHashOfItsPicture) {
    std::set<uint32_t> seen;
    for (int t = 0; t < KR_TILE_COUNT; ++t) {
        EXPECT_EQ(kr_tiles_builtin_hash(t), fnv1a_of_pixels(t)) << "tile " << t;
        // Collected from the generated array while the line above goes through the accessor, so a
        // set of 64 distinct values also shows that no two tiles share a picture.
        seen.insert(kr_tiles_cleanroom_hash[t]);
    }
    EXPECT_EQ(seen.size(), 64u) << "every tile is a picture of its own";
    // Tile numbers just outside 0 to 63 give 0 at both ends instead of an array read.
    EXPECT_EQ(kr_tiles_builtin_hash(64), 0u);
    EXPECT_EQ(kr_tiles_builtin_hash(-1), 0u);
}

TEST(TilesBuiltin, TheTableHoldsTheDrawingsPixelForPixel) {
    const std::string dir = KR_SOURCE_DIR "/engine/assets/tiles/cleanroom";
    int files = 0;
    for (auto &e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        // The two leading digits of the file name are the tile number, so the order in which the
        // directory is listed does not matter.
        int t = std::stoi(name.substr(0, 2));
        int row = 0;
        for (const std::string &line : kr_test::split_lines(kr_test::read_file(e.path()))) {
            if (line.empty() || line[0] == '#') continue;
            // Stops before a seventeenth row could index pixels of the next tile.
            ASSERT_LT(row, 16) << name;
            // The position of a character in ".cmw" is its colour value: '.' is 0, 'c' 1, 'm' 2
            // and 'w' 3. Another character gives npos, which equals no pixel.
            for (int c = 0; c < 16; ++c)
                EXPECT_EQ(pixel(t, row * 16 + c), std::string(".cmw").find(line[c]))
                    << name << " row " << row << " column " << c;
            ++row;
        }
        EXPECT_EQ(row, 16) << name;
        ++files;
    }
    EXPECT_EQ(files, 64);
}

TEST(TilesBuiltin, FillsASetInTheExtractedLayout) {
    auto set = std::make_unique<kr_tileset>();
    // Filled with a non-zero pattern first, so that a field the call leaves unwritten fails the
    // checks below instead of passing as zero.
    std::memset(set.get(), 0x55, sizeof *set);
    ASSERT_EQ(kr_tiles_builtin(set.get()), 0);
    EXPECT_STREQ(set->source, "builtin:cleanroom");
    EXPECT_EQ(set->from_cache, 0);
    EXPECT_EQ(set->unverified, 1);
    for (uint8_t b : set->exe_sha256)
        EXPECT_EQ(b, 0);
    for (auto &h : set->headers)
        EXPECT_EQ(h[0] << 8 | h[1], 0x0410);
    EXPECT_EQ(std::memcmp(set->bitmaps, kr_tiles_cleanroom, sizeof set->bitmaps), 0);
    // Tile t's bitmap sits at byte 128 + 64 t of the record, where the blitter reads it.
    EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t *>(set.get()) + 128 + 64 * 60,
                          kr_tiles_cleanroom + 64 * 60, 64),
              0);
    EXPECT_EQ(kr_tiles_builtin(nullptr), 4);
}

// The build step refuses a bad drawing and says where the fault is.
TEST(TilesGenerator, NamesTheFileLineAndColumnOfAFault) {
    TempDir dir;
    const std::string row = "....ccccmmmmwwww";
    auto drawing = [&](int rows) {
        std::string s = "# a tile\n";
        for (int i = 0; i < rows; ++i)
            s += row + "\n";
        return s;
    };
    std::vector<std::string> files;
    for (int t = 0; t < 64; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d-tile.txt", t);
        files.push_back(dir.file(name));
        write_file(files.back(), drawing(16));
    }
    // Takes the list by value, so putting the output path in front leaves the caller's list of
    // drawings alone.
    auto generate = [&](std::vector<std::string> inputs) {
        inputs.insert(inputs.begin(), dir.file("out.cpp"));
        return run_program(KR_GEN_TILES, inputs);
    };
    // The complete set must pass first; otherwise the failures below could come from something
    // other than the fault under test.
    ASSERT_EQ(generate(files).status, 0);

    std::string bad_char = drawing(16);
    // The comment takes 9 bytes with its newline and each row 17, so the index is 9 + 34 + 4 = 47.
    bad_char[9 + 17 * 2 + 4] = 'x'; // after the comment and two rows: line 4, column 5
    struct Case {
        const char *what;
        std::string text;
        std::string where;
    } cases[] = {
        {"bad character", bad_char, "07-tile.txt:4:5: error:"},
        {"short row", "# a tile\n" + row + "\n....\n", "07-tile.txt:3:5: error:"},
        {"long row", "# a tile\n" + row + ".\n", "07-tile.txt:2:17: error:"},
        {"15 rows", drawing(15), "07-tile.txt:17:1: error:"},
        {"17 rows", drawing(17), "07-tile.txt:18:1: error:"},
    };
    // A short row is reported at the first missing column, a long one at the first extra column.
    // Missing rows are reported one line past the end: 15 rows and the comment make 16 lines,
    // hence 17:1.
    for (const Case &c : cases) {
        write_file(files[7], c.text);
        auto r = generate(files);
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.err.find(c.where), std::string::npos) << c.what << ": " << r.err;
    }
    // Tile 7 is made good again so that the remaining failures come from the list of files alone.
    write_file(files[7], drawing(16));

    // The files were added in tile order, so index 12 is tile 12. Faults of the list itself,
    // unlike those in a drawing, have no place in a text; the two below that name a file give it
    // as 0:0.
    auto missing = files;
    missing.erase(missing.begin() + 12);
    EXPECT_NE(generate(missing).err.find("no drawing of tile 12"), std::string::npos);
    auto twice = files;
    twice.push_back(dir.file("12-again.txt"));
    write_file(twice.back(), drawing(16));
    EXPECT_NE(generate(twice).err.find("12-again.txt:0:0: error: tile also drawn in"),
              std::string::npos);
    write_file(dir.file("notes.txt"), drawing(16));
    files.push_back(dir.file("notes.txt"));
    EXPECT_NE(generate(files).err.find("notes.txt:0:0: error: name must be"), std::string::npos);
}

} // namespace
