// The sector files on real files: the candidate spellings and their order, the updated/
// override, short and long files, safe stores, talk texts and the stroke table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "files/world.h"
#include "game/overworld.h"
#include "game_support.h"
#include "machine/ds_map.h"

namespace {

using kr_test::file_exists;
using kr_test::GameCtx;
using kr_test::read_bytes;
using kr_test::write_bytes;

// Writes real sector files into a scratch content directory, loads them through the kr_world
// functions into one kr_overworld, and checks the result codes, labels, flags and bytes that come
// back. Stores go the other way: a test edits the loaded buffer, stores it and rereads the file
// from disk. The planet byte in ctx.ds picks the family of file names a load searches, and the
// label found by that load decides where a later store writes. Results are 0 for success, 2 for no
// file, 3 for a file that is too short and 4 for a failed store.
constexpr uint16_t ERA3_SURFACE = 0x0003;

// Each byte is 7 more than the one before, wrapping at 256, so filled(3, 9) gives 9, 16, 23. Byte
// 0 equals first, which lets a test tell by one byte which file was read, and the changing values
// expose data that was shifted or cut.
std::vector<uint8_t> filled(size_t n, uint8_t first) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(first + i * 7);
    return b;
}

struct World : ::testing::Test {
    GameCtx g;
    // Bound to a member of g, so g has to stay declared above it.
    kr_ctx &ctx = g.ctx;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    void SetUp() override { g.data(); }
    std::string at(const std::string &name) { return g.data() + "/" + name; }
    // Creates the parent folder too, so a name such as updated/MAPG10 works without further setup.
    void put(const std::string &name, size_t n, uint8_t first) {
        std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
        write_bytes(at(name), filled(n, first));
    }
};

TEST_F(World, PathsEndInTheEraAndSiteDigits) {
    char buf[256];
    // A null prefix means mapx. The low byte of the sector gives the first digit and the high byte
    // the second, so 0x0203 ends in 32 and 0x0401 in 14.
    kr_world_path(buf, sizeof buf, &ctx, nullptr, 0x0203);
    EXPECT_EQ(std::string(buf), g.data() + "/mapx32");
    kr_world_path(buf, sizeof buf, &ctx, "MONG", 0x0401);
    EXPECT_EQ(std::string(buf), g.data() + "/MONG14");
    ctx.opt.data_dir = "";
    // An empty data directory becomes "./", and the return value is the length of the path:
    // "./tlkx00" has 8 characters.
    EXPECT_EQ(kr_world_path(buf, sizeof buf, &ctx, "tlkx", 0x0000), 8);
    EXPECT_STREQ(buf, "./tlkx00");
}

TEST_F(World, OpenNeedsAReadableDirectory) {
    EXPECT_EQ(kr_world_open(&ctx), 0);
    std::string missing = g.dir.file("missing"), file = g.dir.file("file");
    kr_test::write_file(file, "x");
    ctx.opt.data_dir = missing.c_str();
    EXPECT_EQ(kr_world_open(&ctx), 1);
    // A path that exists but is a regular file gets the same result as a missing one.
    ctx.opt.data_dir = file.c_str();
    EXPECT_EQ(kr_world_open(&ctx), 1);
    EXPECT_STREQ(kr_world_result_text(1), "content directory is missing or not writable");
    EXPECT_STREQ(kr_world_result_text(2), "no such sector file");
    EXPECT_STREQ(kr_world_result_text(3), "sector file is shorter than the original's read");
    EXPECT_STREQ(kr_world_result_text(4), "I/O error");
    EXPECT_STREQ(kr_world_result_text(0), "ok");
    EXPECT_STREQ(kr_world_result_text(9), "unknown");
}

// Which spelling is read, by the files present (each distinguishable by its first byte).
TEST_F(World, CandidateOrder) {
    struct Case {
        uint8_t planet;
        std::vector<std::string> files; // era 1 surface files
        const char *label;
        // The files are written with first bytes 1, 2, 3 and so on, so index 2 is recognised by a
        // map that starts with 3. The expected label never includes updated/, even where the file
        // read came from there.
        size_t read; // index into files of the one read
    } cases[] = {
        {0, {"mapx10", "MAPX10", "mapg10", "MAPG10"}, "mapx", 0},
        {0, {"MAPX10", "mapg10", "MAPG10"}, "MAPX", 0},
        {0, {"mapg10", "MAPG10", "updated/MAPG10"}, nullptr, 0}, // Earth never reads a planet's
        {10, {"mapx10", "MAPG10", "updated/MAPG10"}, "mapx", 0}, // deep space searches like Earth
        {4, {"mapx10", "MAPG10"}, "MAPG", 1},
        {4, {"mapx10", "mapg10", "updated/mapg10"}, "mapg", 2},
        {4, {"MAPG10", "updated/mapg10", "updated/MAPG10"}, "MAPG", 2},
        {4, {"mapx10", "MAPX10"}, nullptr, 0}, // nor a planet an Earth era's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files[0] + " planet " + std::to_string(c.planet));
        // Files left by the previous case would join the search, so every case starts from an
        // empty directory. The overworld is reset as well, or map_loaded could still be 1 from an
        // earlier success when a case expects no file.
        std::filesystem::remove_all(g.data());
        std::filesystem::create_directories(g.data());
        for (size_t i = 0; i < c.files.size(); ++i)
            put(c.files[i], 4096, static_cast<uint8_t>(i + 1));
        ctx.ds[KR_DS_PLANET] = c.planet;
        *ow = kr_overworld{};
        if (!c.label) {
            EXPECT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0001), 2);
            EXPECT_EQ(ow->map_loaded, 0);
            continue;
        }
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0001), 0);
        EXPECT_STREQ(ow->map_label, c.label);
        EXPECT_EQ(ow->map[0], c.read + 1);
        EXPECT_EQ(ow->map_sector, 0x0001);
        EXPECT_EQ(ow->map_loaded, 1);
        // A load fills map_base with the same bytes as map.
        EXPECT_EQ(std::memcmp(ow->map, ow->map_base, sizeof ow->map), 0);
    }
}

TEST_F(World, CreatureAndTalkFilesFollowTheSameOrder) {
    put("MONX32", 256, 1);
    // A decoy while the planet byte is 0: the load must take MONX32. Once the planet is 2, the
    // same sector has to give mong32 instead.
    put("mong32", 256, 2);
    put("TLKX32", 256, 3);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, 0x0203), 0);
    EXPECT_STREQ(ow->monx_label, "MONX");
    EXPECT_EQ(ow->monx[0], 1);
    EXPECT_EQ(ow->monx_loaded, 1);
    EXPECT_EQ(ow->monx_sector, 0x0203);
    EXPECT_EQ(ow->map_loaded, 0);
    ASSERT_EQ(kr_world_load_tlkx(&ctx, ow.get(), 0x0203), 0);
    EXPECT_EQ(ow->tlkx[0], 3);
    EXPECT_EQ(ow->tlkx_loaded, 1);
    ctx.ds[KR_DS_PLANET] = 2;
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, 0x0203), 0);
    EXPECT_STREQ(ow->monx_label, "mong");
    // The directory holds creature and talk files for this sector but no map, so only the map load
    // fails.
    EXPECT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0203), 2);
    EXPECT_EQ(kr_world_load_tlkx(&ctx, ow.get(), 0x0100), 2);
}

// The search ends at the first spelling that exists, even if that file is unusable: mapx30 has
// 4000 of the 4096 bytes needed, and the complete MAPX30 behind it is not tried.
TEST_F(World, ShortFileStopsTheSearch) {
    put("mapx30", 4000, 1);
    put("MAPX30", 4096, 2);
    std::memset(ow->map, 0xEE, sizeof ow->map);
    EXPECT_EQ(kr_world_load(&ctx, ow.get(), 1, ERA3_SURFACE), 3);
    EXPECT_EQ(ow->map_loaded, 0);
    EXPECT_EQ(ow->map[0], 0xEE) << "a short file leaves the buffer as it was";
    put("monx30", 255, 1);
    EXPECT_EQ(kr_world_load(&ctx, ow.get(), 0, ERA3_SURFACE), 3);
    // An empty file counts as short (3), not as absent (2).
    put("tlkx30", 0, 1);
    EXPECT_EQ(kr_world_load_tlkx(&ctx, ow.get(), ERA3_SURFACE), 3);
    EXPECT_EQ(ow->tlkx_loaded, 0);
}

TEST_F(World, LongFileKeepsItsTailThroughAStore) {
    // The load takes the first 4096 bytes. The other 904 never reach the buffer, so the store has
    // to carry them over from the file on disk.
    auto file = filled(5000, 9);
    write_bytes(at("mapx30"), file);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, ERA3_SURFACE), 0);
    EXPECT_EQ(std::vector<uint8_t>(ow->map, ow->map + 4096),
              std::vector<uint8_t>(file.begin(), file.begin() + 4096));
    ow->map[100] ^= 0xFF;
    ow->map_dirty = 1;
    ASSERT_EQ(kr_world_store(&ctx, ow.get(), 1), 0);
    EXPECT_EQ(ow->map_dirty, 0);
    file[100] ^= 0xFF;
    EXPECT_EQ(read_bytes(at("mapx30")), file);
    EXPECT_FALSE(file_exists(at("mapx30.krtmp")));
}

TEST_F(World, StoreWritesBackUnderTheLabelFound) {
    put("MAPX30", 4096, 1);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, ERA3_SURFACE), 0);
    // map_dirty is not set here, yet the store still writes: the flag is cleared by a store but
    // does not decide whether one happens.
    ow->map[0] = 0x77;
    ASSERT_EQ(kr_world_store(&ctx, ow.get(), 1), 0);
    EXPECT_EQ(read_bytes(at("MAPX30"))[0], 0x77);
    EXPECT_FALSE(file_exists(at("mapx30")));

    // On a planet the updated/ file is read, the store goes to the content directory itself,
    // and the next load still prefers the updated file.
    ctx.ds[KR_DS_PLANET] = 1;
    put("updated/MAPG10", 4096, 5);
    put("MAPG10", 4096, 6);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0001), 0);
    EXPECT_EQ(ow->map[0], 5);
    ow->map[0] = 0x42;
    ASSERT_EQ(kr_world_store(&ctx, ow.get(), 1), 0);
    EXPECT_EQ(read_bytes(at("MAPG10"))[0], 0x42);
    EXPECT_EQ(read_bytes(at("updated/MAPG10"))[0], 5);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0001), 0);
    EXPECT_EQ(ow->map[0], 5);

    // The creature file: 256 bytes, its tail bytes 192..255 written back as read.
    ctx.ds[KR_DS_PLANET] = 0;
    auto monx = filled(256, 3);
    write_bytes(at("monx30"), monx);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, ERA3_SURFACE), 0);
    ow->monx[0] = 0;
    monx[0] = 0;
    ASSERT_EQ(kr_world_store(&ctx, ow.get(), 0), 0);
    EXPECT_EQ(read_bytes(at("monx30")), monx);
}

TEST_F(World, StoresThatCannotBeMade) {
    put("mapx30", 4096, 1);
    auto old = read_bytes(at("mapx30"));
    EXPECT_EQ(kr_world_store(&ctx, ow.get(), 1), 4) << "nothing loaded";
    EXPECT_EQ(kr_world_store(&ctx, ow.get(), 0), 4);
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, ERA3_SURFACE), 0);
    // Makes the buffer differ from the file, so a store that wrongly went through would show up in
    // the comparison with old.
    ow->map[0] = 0x99;

    ow->map_label = "updated/MAPG";
    EXPECT_EQ(kr_world_store(&ctx, ow.get(), 1), 4) << "not a plain prefix";
    ow->map_label = nullptr; // null means mapx
    // Root may open a file whatever its mode, and a rename over it needs rights on the directory
    // only, so the store must look at the permission bits itself to refuse.
    std::filesystem::permissions(at("mapx30"), std::filesystem::perms(0444));
    EXPECT_EQ(kr_world_store(&ctx, ow.get(), 1), 4) << "a read-only file, even for root";
    EXPECT_EQ(read_bytes(at("mapx30")), old);
    EXPECT_EQ(kr_test::temporaries_in(g.data()), 0);

    // A directory that takes no temporary: the writable file is rewritten in place.
    std::filesystem::permissions(g.dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(at("mapx30"), std::filesystem::perms(0666));
    std::filesystem::permissions(g.data(), std::filesystem::perms(0555));
    int r = kr_test::run_unprivileged([&] { return kr_world_store(&ctx, ow.get(), 1); });
    // Restored before the skip below can leave the test, so the directory is writable again on
    // either path.
    std::filesystem::permissions(g.data(), std::filesystem::perms(0755));
    if (r < 0) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(r, 0);
    auto now = read_bytes(at("mapx30"));
    ASSERT_EQ(now.size(), 4096u);
    EXPECT_EQ(now[0], 0x99);
    EXPECT_TRUE(std::equal(now.begin() + 1, now.end(), old.begin() + 1));
    EXPECT_EQ(kr_test::temporaries_in(g.data()), 0);
}

TEST_F(World, TalkRecords) {
    char buf[300];
    ow->tlkx_loaded = 0;
    EXPECT_EQ(kr_world_tlkx_record(ow.get(), 1, buf, sizeof buf), -1);
    std::vector<uint8_t> block(256, 0);
    // A zero byte precedes each text, and text n starts after the nth zero. Bit 7 is cleared on
    // copying, so 0xC8 0xC9 reads as HI. The fourth zero is followed directly by another, which
    // makes text 4 empty with length 0, not an error.
    const uint8_t head[] = {0x00, 0xC8, 0xC9, 0x00, 'Y', 'O', 0x00, 'L', 'O', 'N', 'G'};
    std::memcpy(block.data(), head, sizeof head);
    write_bytes(at("tlkx30"), block);
    ASSERT_EQ(kr_world_load_tlkx(&ctx, ow.get(), ERA3_SURFACE), 0);
    struct Case {
        int n;
        size_t length;
        // The number of characters copied, or -1 for no such text. A buffer of 3 holds two
        // characters and the terminator, so LONG comes back as LO with result 2.
        int result;
        const char *text;
    } cases[] = {
        {1, sizeof buf, 2, "HI"},  {2, sizeof buf, 2, "YO"}, {3, sizeof buf, 4, "LONG"},
        {3, 3, 2, "LO"},           {4, sizeof buf, 0, ""},   {0, sizeof buf, -1, ""},
        {300, sizeof buf, -1, ""},
    };
    for (const Case &c : cases) {
        // Old content proves that a failed lookup empties the buffer too, since the expected text
        // for -1 is "".
        std::strcpy(buf, "stale");
        EXPECT_EQ(kr_world_tlkx_record(ow.get(), c.n, buf, c.length), c.result) << c.n;
        EXPECT_STREQ(buf, c.text) << c.n;
    }
    EXPECT_EQ(kr_world_tlkx_record(ow.get(), 1, buf, 0), -1);
    EXPECT_EQ(kr_world_tlkx_record(nullptr, 1, buf, sizeof buf), -1);
    // A text that would start beyond the last byte does not exist; one that runs to the end
    // stops there.
    std::memset(ow->tlkx, 'A', sizeof ow->tlkx);
    // The only zero is the last byte, so text 1 would start at offset 256, outside the block. With
    // the zero at 250 instead, the text is bytes 251 to 255, five letters with no terminator in
    // the block.
    ow->tlkx[255] = 0;
    EXPECT_EQ(kr_world_tlkx_record(ow.get(), 1, buf, sizeof buf), -1);
    ow->tlkx[255] = 'A';
    ow->tlkx[250] = 0;
    EXPECT_EQ(kr_world_tlkx_record(ow.get(), 1, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "AAAAA");
}

TEST_F(World, StrokeTable) {
    EXPECT_EQ(kr_world_load_strokes(&ctx, ow.get()), 2);
    put("monsters", 2047, 1);
    EXPECT_EQ(kr_world_load_strokes(&ctx, ow.get()), 3);
    EXPECT_EQ(ow->strokes_loaded, 0);
    put("monsters", 3000, 4);
    EXPECT_EQ(kr_world_load_strokes(&ctx, ow.get()), 0);
    EXPECT_EQ(ow->strokes_loaded, 1);
    // Index 2047 is the last byte of the 2048 required; the rest of the 3000-byte file is ignored.
    EXPECT_EQ(ow->strokes[2047], static_cast<uint8_t>(4 + 2047 * 7));
}

// Sector files of any size and content load without harm; only the size decides the result.
TEST_F(World, AnyFileLoadsSafely) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(5);
    char buf[64];
    // The sizes sit just below, at and just above the three limits of 256, 2048 and 4096 bytes.
    for (size_t size : {0u, 1u, 255u, 256u, 257u, 2047u, 2048u, 4095u, 4096u, 4097u, 9000u}) {
        std::vector<uint8_t> bytes(size);
        for (auto &b : bytes)
            b = static_cast<uint8_t>(gen());
        for (const char *name : {"mapx30", "monx30", "tlkx30", "monsters"})
            write_bytes(at(name), bytes);
        EXPECT_EQ(kr_world_load(&ctx, ow.get(), 1, ERA3_SURFACE), size >= 4096 ? 0 : 3);
        EXPECT_EQ(kr_world_load(&ctx, ow.get(), 0, ERA3_SURFACE), size >= 256 ? 0 : 3);
        EXPECT_EQ(kr_world_load_tlkx(&ctx, ow.get(), ERA3_SURFACE), size >= 256 ? 0 : 3);
        EXPECT_EQ(kr_world_load_strokes(&ctx, ow.get()), size >= 2048 ? 0 : 3);
        // A 256-byte block has at most 256 zeros, so numbers up to 259 also ask for texts that
        // cannot exist. The 64-byte buffer is smaller than the longest possible text, which
        // exercises truncation as well.
        for (int n = 1; n < 260; ++n) {
            int len = kr_world_tlkx_record(ow.get(), n, buf, sizeof buf);
            EXPECT_LT(len, static_cast<int>(sizeof buf));
            // A byte 0x80 copies as 0 (bit 7 cleared), so the text may end earlier than len.
            if (len >= 0) {
                EXPECT_EQ(buf[len], 0);
            }
        }
    }
}

} // namespace
