// The CGA tiles: extraction from synthetic executables, the tile cache and the opener.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_exe.h"
#include "machine/ctx.h"
#include "machine/sha256.h"
#include "machine/tiles.h"
#include "support.h"

namespace {

using kr_test::fake_exe;
using kr_test::fake_tile_byte;
using kr_test::read_file;
using kr_test::TempDir;
using kr_test::write_file;

// Returns the 32 raw digest bytes, not hex text, so that the result compares directly with bytes
// 16 to 47 of a cache file.
std::string sha256_bytes(const std::string &data) {
    kr_sha256 s;
    uint8_t digest[32];
    kr_sha256_init(&s);
    kr_sha256_update(&s, data.data(), data.size());
    kr_sha256_final(&s, digest);
    return std::string(reinterpret_cast<char *>(digest), 32);
}

// The salt tells synthetic executables apart: a match shows not only that the tiles are well
// formed but which executable they came from. Each header must be 0x04 0x10, as in the images the
// extractor accepts.
bool holds_salted_tiles(const kr_tileset &set, uint8_t salt) {
    for (int t = 0; t < KR_TILE_COUNT; ++t) {
        if (set.headers[t][0] != 0x04 || set.headers[t][1] != 0x10) return false;
        for (int j = 0; j < KR_TILE_BYTES; ++j)
            if (set.bitmaps[t * KR_TILE_BYTES + j] != fake_tile_byte(t, j, salt)) return false;
    }
    return true;
}

// Counts the files a cache store left under a temporary name. The directory must exist, since the
// iterator throws otherwise.
int count_temporaries(const std::string &dir) {
    int n = 0;
    for (auto &e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().find(".tmp.") != std::string::npos;
    return n;
}

TEST(TilesExtract, AcceptsTheLayoutAndRejectsEveryFault) {
    auto set = std::make_unique<kr_tileset>();
    std::string good = fake_exe();
    ASSERT_EQ(kr_tiles_extract_from_memory(reinterpret_cast<const uint8_t *>(good.data()),
                                           good.size(), set.get()),
              0);
    EXPECT_TRUE(holds_salted_tiles(*set, 0));

    // Applies one change to a fresh copy of the good executable, so each case has a single fault.
    // An image takes 66 bytes, 2 of header and 64 of bitmap, so 66 * 63 + 1 is the second header
    // byte of the last image. Adding 2 to table entry 40 makes the step into it 68 instead of 66.
    auto with = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    struct Case {
        const char *what;
        std::string exe;
        int expect;
    } cases[] = {
        {"36031 bytes", fake_exe(KR_EXE_TILES_END - 1), -1},
        {"longer file", fake_exe(40000), 0},
        {"first address 0x7C40", fake_exe(KR_EXE_TILES_END, 0, 0x7C40), 0},
        {"first address 0", fake_exe(KR_EXE_TILES_END, 0, 0), 0},
        {"first address past 0x7C40", fake_exe(KR_EXE_TILES_END, 0, 0x7C42), -1},
        {"one step of 68", with([](std::string &b) { b[KR_EXE_TILE_TABLE + 2 * 40] += 2; }), -1},
        {"image header 0x05", with([](std::string &b) { b[KR_EXE_TILE_IMAGES] = 0x05; }), -1},
        {"image height 0x11",
         with([](std::string &b) { b[KR_EXE_TILE_IMAGES + 66 * 63 + 1] = 0x11; }), -1},
        {"empty file", std::string(), -1},
    };
    // The empty case passes a valid pointer with size 0, so it tests the length check; the null
    // pointer is tested separately below with a size that would otherwise do.
    for (const Case &c : cases) {
        auto out = std::make_unique<kr_tileset>();
        EXPECT_EQ(kr_tiles_extract_from_memory(reinterpret_cast<const uint8_t *>(c.exe.data()),
                                               c.exe.size(), out.get()),
                  c.expect)
            << c.what;
    }
    EXPECT_EQ(kr_tiles_extract_from_memory(nullptr, 40000, set.get()), -1);
    EXPECT_EQ(kr_tiles_extract_from_memory(reinterpret_cast<const uint8_t *>(good.data()),
                                           good.size(), nullptr),
              -1);
}

// A data directory, a save directory and a context pointing at them.
struct Tiles : ::testing::Test {
    // Must stay the first member: the paths below are built from it in declaration order, and it
    // is destroyed after them.
    TempDir root;
    // SetUp creates only the game directory. The save directory is left missing so that a first
    // store has to make it.
    std::string data = root.file("game"), saves = root.file("saves");
    std::string exe = data + "/MORVANIA.EXE", cache = saves + "/tiles.krtl";
    std::unique_ptr<kr_ctx> ctx = std::make_unique<kr_ctx>();
    std::unique_ptr<kr_tileset> set = std::make_unique<kr_tileset>();
    void SetUp() override {
        std::filesystem::create_directory(data);
        kr_ctx_reset(ctx.get());
        // The options hold pointers into the fixture's strings, so data and saves must not be
        // changed while the context is in use.
        ctx->opt.data_dir = data.c_str();
        ctx->opt.save_dir = saves.c_str();
    }
    // Null path buffers leave the choice of both paths to the search in the context's directories.
    // The result is 0 for tiles, 1 for neither executable nor usable cache, and 2 for an
    // executable of the wrong layout.
    int open() { return kr_tiles_open(ctx.get(), set.get(), nullptr, 0, nullptr, 0); }
};

TEST_F(Tiles, FirstRunExtractsAndCachesLaterRunsReadTheCache) {
    // Longer than the tile area needs, so the digest check below also shows that the hash covers
    // the whole file and not just the tiles.
    std::string game = fake_exe(40000, 3);
    write_file(exe, game);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 0);
    EXPECT_EQ(set->unverified, 0);
    EXPECT_EQ(std::string(set->source), exe);
    EXPECT_TRUE(holds_salted_tiles(*set, 3));

    // The cache directory was created; the file is exactly the documented image.
    std::string bytes = read_file(cache);
    // 16 bytes of header, 32 of digest, 64 * 2 of image headers and 64 * 64 of bitmaps: 16 + 32 +
    // 128 + 4096 = 4272.
    ASSERT_EQ(bytes.size(), 4272u);
    // After the magic come version 1, 64 tiles, width 16, height 16, then 64 bytes a tile as four
    // bytes with the lowest first, and four reserved bytes. The explicit length 16 is needed
    // because the text contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 16), std::string("KRTL\x01\x40\x10\x10\x40\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(bytes.substr(16, 32), sha256_bytes(game));
    for (int t = 0; t < KR_TILE_COUNT; ++t)
        EXPECT_EQ(bytes.substr(48 + 2 * t, 2), "\x04\x10");
    // The bitmaps start after the image headers, at 48 + 128 = 176.
    EXPECT_EQ(bytes.substr(176), std::string(reinterpret_cast<char *>(set->bitmaps), 4096));
    EXPECT_EQ(count_temporaries(saves), 0);

    // A copy is needed because the next open() fills the same set again.
    auto first = std::make_unique<kr_tileset>(*set);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 1);
    EXPECT_EQ(set->unverified, 0);
    EXPECT_EQ(std::string(set->source), cache);
    EXPECT_EQ(std::memcmp(set->bitmaps, first->bitmaps, sizeof set->bitmaps), 0);
    EXPECT_EQ(std::memcmp(set->exe_sha256, first->exe_sha256, 32), 0);
}

TEST_F(Tiles, TheCacheIsTrustedByTheExecutablesDigest) {
    write_file(exe, fake_exe(KR_EXE_TILES_END, 1));
    ASSERT_EQ(open(), 0);
    // A cache carrying this executable's digest is used as it stands, without extracting.
    std::string bytes = read_file(cache);
    // Changes the first bitmap byte and leaves the digest alone. Reading 0x5A back proves that the
    // tiles came from the cache, since a new extraction would have restored the original byte.
    bytes[176] = '\x5A';
    write_file(cache, bytes);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 1);
    EXPECT_EQ(set->bitmaps[0], 0x5A);

    // Another valid executable: extracted again and the cache rewritten for it.
    std::string other = fake_exe(KR_EXE_TILES_END, 9);
    write_file(exe, other);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 0);
    EXPECT_TRUE(holds_salted_tiles(*set, 9));
    EXPECT_EQ(read_file(cache).substr(16, 32), sha256_bytes(other));
    // The second run shows that the rewritten cache is accepted for the new executable, not merely
    // written.
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 1);
    EXPECT_TRUE(holds_salted_tiles(*set, 9));
}

TEST_F(Tiles, WithoutTheExecutableTheCacheIsUsedUnverified) {
    write_file(exe, fake_exe(KR_EXE_TILES_END, 4));
    ASSERT_EQ(open(), 0);
    // With no executable there is no digest to compare with, so the cached tiles are still used
    // but marked unverified.
    std::filesystem::remove(exe);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 1);
    EXPECT_EQ(set->unverified, 1);
    EXPECT_EQ(std::string(set->source), cache);
    EXPECT_TRUE(holds_salted_tiles(*set, 4));
    std::filesystem::remove(cache);
    // With both sources gone the result is 1, as on a machine that has had neither.
    EXPECT_EQ(open(), 1);
}

TEST_F(Tiles, ACorruptCacheIsNoCache) {
    write_file(exe, fake_exe(KR_EXE_TILES_END, 2));
    ASSERT_EQ(open(), 0);
    const std::string good = read_file(cache);
    // Replaces one byte of the good cache and keeps its length, so a rejection comes from that
    // field and not from the size check.
    auto poke = [&](size_t at, char v) {
        std::string b = good;
        b[at] = v;
        return b;
    };
    struct Case {
        const char *what;
        std::string bytes;
        int load; // kr_tiles_cache_load's answer
    } cases[] = {
        {"4271 bytes", good.substr(0, 4271), 3},
        {"4273 bytes", good + "x", 3},
        {"empty", "", 1},
        {"magic", poke(0, 'k'), 3},
        {"version 2", poke(4, 2), 3},
        {"63 tiles", poke(5, 63), 3},
        {"width 8", poke(6, 8), 3},
        {"height 8", poke(7, 8), 3},
        {"65 bytes a tile", poke(8, 65), 3},
        {"bytes a tile high", poke(11, 1), 3},
    };
    // An empty file loads as 1, the same answer as a missing one, while the other damaged files
    // give 3. Through open() the difference disappears: each case is replaced when the executable
    // is there and gives 1 when it is not.
    for (const Case &c : cases) {
        // Loaded directly first, because open() overwrites the damaged file with a good one.
        write_file(cache, c.bytes);
        auto probe = std::make_unique<kr_tileset>();
        EXPECT_EQ(kr_tiles_cache_load(cache.c_str(), probe.get()), c.load) << c.what;
        // With the executable: silently re-extracted and replaced by a good cache.
        ASSERT_EQ(open(), 0) << c.what;
        EXPECT_EQ(set->from_cache, 0) << c.what;
        // Extraction and storing are deterministic, so the new cache equals the first one byte for
        // byte.
        EXPECT_EQ(read_file(cache), good) << c.what;
        // Without it: no tiles at all.
        write_file(cache, c.bytes);
        // Moved aside rather than deleted, so the next case finds the same executable, whose
        // digest matches the good cache.
        std::filesystem::rename(exe, exe + ".away");
        EXPECT_EQ(open(), 1) << c.what;
        std::filesystem::rename(exe + ".away", exe);
    }
    // The reserved field is ignored on reading.
    write_file(cache, poke(12, 7));
    auto probe = std::make_unique<kr_tileset>();
    EXPECT_EQ(kr_tiles_cache_load(cache.c_str(), probe.get()), 0);
    EXPECT_EQ(kr_tiles_cache_load(root.file("none").c_str(), probe.get()), 1);
    EXPECT_EQ(kr_tiles_cache_load(nullptr, probe.get()), 4);
    EXPECT_EQ(kr_tiles_cache_load(cache.c_str(), nullptr), 4);
}

TEST_F(Tiles, AnExecutableOfTheWrongLayoutIsRefused) {
    std::string b = fake_exe();
    // The first header byte of the first image, which must be 0x04.
    b[KR_EXE_TILE_IMAGES] = 0x05;
    write_file(exe, b);
    EXPECT_EQ(open(), 2);
    // A refused executable must not leave a cache, or a later run could load tiles from it.
    EXPECT_FALSE(kr_test::file_exists(cache));
    // Only two bytes long, so it ends far before the tile area.
    write_file(exe, "MZ");
    EXPECT_EQ(open(), 2);
}

TEST_F(Tiles, AStoreThatCannotBeWrittenLeavesNothingBehind) {
    write_file(exe, fake_exe());
    // The save directory's parent is a file: the directory cannot be created. The run goes
    // on with the extracted tiles.
    std::string blocker = root.file("blocker");
    write_file(blocker, "x");
    std::string unmakeable = blocker + "/saves";
    ctx->opt.save_dir = unmakeable.c_str();
    // Storing the cache is optional for the caller: its failure does not turn a successful
    // extraction into an error.
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(set->from_cache, 0);
    EXPECT_TRUE(holds_salted_tiles(*set, 0));

    // The cache path is a directory: the rename fails and the temporary file is removed.
    std::filesystem::create_directories(cache);
    EXPECT_EQ(kr_tiles_cache_store(cache.c_str(), set.get()), 4);
    EXPECT_EQ(count_temporaries(saves), 0);
    // A single name of 590 characters exceeds the usual 255-byte limit for a file name, so this
    // store must fail with 4 too.
    std::string long_path = root.path() + "/" + std::string(590, 'a');
    EXPECT_EQ(kr_tiles_cache_store(long_path.c_str(), set.get()), 4);
    EXPECT_EQ(kr_tiles_cache_store(nullptr, set.get()), 4);
}

TEST_F(Tiles, FindsTheExecutableByItsThreeSpellings) {
    char path[512];
    // On failure the buffer becomes an empty string, so a caller cannot pick up a stale or partial
    // path.
    EXPECT_EQ(kr_tiles_find_exe(path, sizeof path, ctx.get()), 1);
    EXPECT_STREQ(path, "");
    // Written from the lowest priority to the highest, so each new file must win over those
    // already there. This needs a file system that distinguishes case, where the three names are
    // separate files.
    for (const char *name : {"Morvania.exe", "MORVANIA.EXE", "morvania.exe"}) {
        write_file(data + "/" + name, fake_exe());
        ASSERT_EQ(kr_tiles_find_exe(path, sizeof path, ctx.get()), 0);
        EXPECT_EQ(std::string(path), data + "/" + name) << "the latest spelling comes first";
    }
    char small[8];
    // The path does not fit in 8 bytes: the answer is an error with an empty string, not a
    // shortened path that might name another file.
    EXPECT_EQ(kr_tiles_find_exe(small, sizeof small, ctx.get()), 4);
    EXPECT_STREQ(small, "");
    // A directory of that name is no executable.
    std::filesystem::remove(data + "/morvania.exe");
    // The search passes over the directory and goes on to the next spelling, MORVANIA.EXE, which
    // is still there from the loop.
    std::filesystem::create_directory(data + "/morvania.exe");
    ASSERT_EQ(kr_tiles_find_exe(path, sizeof path, ctx.get()), 0);
    EXPECT_EQ(std::string(path), data + "/MORVANIA.EXE");
}

TEST_F(Tiles, CallersPathsOverrideTheSearchAndReceiveThePathsUsed) {
    std::string elsewhere = root.file("copy.exe"), other_cache = root.file("t.krtl");
    write_file(elsewhere, fake_exe(KR_EXE_TILES_END, 6));
    // Both buffers work in two directions: a path in them on entry is used as it stands, and an
    // empty one is filled with the path that was chosen.
    char exe_buf[512], cache_buf[512];
    std::snprintf(exe_buf, sizeof exe_buf, "%s", elsewhere.c_str());
    std::snprintf(cache_buf, sizeof cache_buf, "%s", other_cache.c_str());
    // The game directory holds no executable yet, so success here can only come from the path in
    // exe_buf.
    ASSERT_EQ(
        kr_tiles_open(ctx.get(), set.get(), exe_buf, sizeof exe_buf, cache_buf, sizeof cache_buf),
        0);
    EXPECT_TRUE(holds_salted_tiles(*set, 6));
    EXPECT_EQ(read_file(other_cache).size(), 4272u);

    // Empty buffers receive the paths the search chose.
    write_file(exe, fake_exe());
    // Emptied because the paths left from the first call would override the search again.
    exe_buf[0] = cache_buf[0] = 0;
    ASSERT_EQ(
        kr_tiles_open(ctx.get(), set.get(), exe_buf, sizeof exe_buf, cache_buf, sizeof cache_buf),
        0);
    EXPECT_EQ(std::string(exe_buf), exe);
    EXPECT_EQ(std::string(cache_buf), cache);

    // Without a save directory (or with an empty one) the cache lives in the current one.
    for (const char *dir : {static_cast<const char *>(nullptr), ""}) {
        ctx->opt.save_dir = dir;
        // Must be cleared on each pass, since the path from the pass before would count as the
        // caller's own choice. Only the reported path is checked, not the result of the open.
        cache_buf[0] = 0;
        kr_tiles_open(ctx.get(), set.get(), nullptr, 0, cache_buf, sizeof cache_buf);
        EXPECT_STREQ(cache_buf, "./tiles.krtl");
    }
}

TEST_F(Tiles, FailuresHaveFixedTextsAndAnExplanation) {
    EXPECT_STREQ(kr_tiles_result_text(0), "ok");
    EXPECT_STREQ(kr_tiles_result_text(1),
                 "no executable and no cached tiles: point --data-dir at your Morvania directory");
    EXPECT_STREQ(kr_tiles_result_text(2), "executable does not match the expected tile layout: "
                                          "not a supported Morvania binary");
    EXPECT_STREQ(kr_tiles_result_text(3), "tile cache is corrupt or from another executable");
    EXPECT_STREQ(kr_tiles_result_text(4), "tile I/O error");
    EXPECT_STREQ(kr_tiles_result_text(-1), "unknown");

    char text[1024];
    ASSERT_EQ(open(), 1);
    // The explanation is built from the context and the result code passed in. For code 1 it names
    // the directory, the spellings tried and the cache path, so the user sees where the search
    // looked.
    kr_tiles_explain(ctx.get(), 1, text, sizeof text);
    EXPECT_EQ(std::string(text),
              "no game executable in '" + data +
                  "' (looked for morvania.exe, MORVANIA.EXE and Morvania.exe) and no tile cache "
                  "at '" +
                  cache + "': point --data-dir at your Morvania directory");
    write_file(exe, "MZ");
    // For code 2 the text is the path of the executable found, followed by the fixed text, so the
    // file must exist when the explanation is made.
    kr_tiles_explain(ctx.get(), 2, text, sizeof text);
    EXPECT_EQ(std::string(text), exe + ": " + kr_tiles_result_text(2));
}

} // namespace
