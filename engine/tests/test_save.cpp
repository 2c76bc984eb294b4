// The PLAYER file on real files: ensure, load and store with their result codes, the tail rule,
// the blank template, and stores that cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include "files/save.h"
#include "game_support.h"
#include "machine/ds_map.h"

namespace {

using kr_test::file_exists;
using kr_test::GameCtx;
using kr_test::read_bytes;
using kr_test::write_bytes;

// The buffer is sized before the call because the template function gets just a pointer, no
// length.
std::vector<uint8_t> blank() {
    std::vector<uint8_t> b(KR_SAVE_FILE_SIZE);
    kr_save_blank_template(b.data());
    return b;
}

// A fixed seed gives the same bytes on every run, so a failure can be repeated. Tests take
// different seeds to tell the bytes in DS from those in the file.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> b(n);
    for (auto &x : b)
        x = static_cast<uint8_t>(gen());
    return b;
}

// ctx is a reference into g, so an option set through it is the one the save calls read. The
// PLAYER record lives in ctx.ds, and the tests compare that range with the bytes on disk.
struct Save : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::string player() { return g.saves() + "/PLAYER"; }
    std::vector<uint8_t> record() const {
        return {ctx.ds + KR_DS_PLAYER_RECORD, ctx.ds + KR_DS_PLAYER_RECORD + KR_PLAYER_RECORD_SIZE};
    }
    // The first byte is forced to a letter, since a random zero there could make the record look
    // like one without a character, which load answers with 1 instead of 0.
    void fill_record(unsigned seed) {
        auto r = random_bytes(KR_PLAYER_RECORD_SIZE, seed);
        r[0] = 'A';
        std::memcpy(ctx.ds + KR_DS_PLAYER_RECORD, r.data(), r.size());
    }
};

TEST_F(Save, BlankTemplate) {
    auto b = blank();
    // Byte 256 is the first one after the 256-byte record. The blank file is thus an empty record,
    // one 0x1A, and 127 zeros, 384 bytes together.
    for (int i = 0; i < KR_SAVE_FILE_SIZE; ++i)
        EXPECT_EQ(b[i], i == 256 ? 0x1A : 0) << i;
}

TEST_F(Save, EnsureCreatesTheDirectoryAndABlankFile) {
    // Just the parent "new" is made here, so ensure has to create the last directory itself before
    // it can put a file there.
    std::string dir = g.dir.file("new/saves");
    std::filesystem::create_directories(g.dir.file("new"));
    ctx.opt.save_dir = dir.c_str();
    EXPECT_EQ(kr_save_ensure(&ctx), 1);
    EXPECT_EQ(ctx.save_created, 1);
    EXPECT_EQ(read_bytes(dir + "/PLAYER"), blank());
    EXPECT_FALSE(file_exists(dir + "/PLAYER.krtmp"));
    // Cleared by hand so that the second ensure, which finds the file and answers 0, can be seen
    // to leave the flag alone.
    ctx.save_created = 0;
    EXPECT_EQ(kr_save_ensure(&ctx), 0); // present now; save_created is only set by a creation
    EXPECT_EQ(ctx.save_created, 0);
}

TEST_F(Save, EmptySaveDirMeansSaves) {
    // An empty save_dir gives a path relative to the working directory, so the test moves into its
    // temporary directory. The working directory belongs to the whole process and has to be put
    // back for later tests; the checks between are EXPECTs, which do not return early.
    std::string here = std::filesystem::current_path();
    std::filesystem::current_path(g.dir.path());
    ctx.opt.save_dir = "";
    char path[64];
    // The answer is the length of the path without its terminator: 5 for "saves", 1 for the slash
    // and 6 for "PLAYER" make 12.
    EXPECT_EQ(kr_save_path(&ctx, path, sizeof path), 12);
    EXPECT_STREQ(path, "saves/PLAYER");
    EXPECT_EQ(kr_save_ensure(&ctx), 1);
    EXPECT_TRUE(file_exists(g.dir.file("saves/PLAYER")));
    std::filesystem::current_path(here);
}

TEST_F(Save, EnsureRefusesWhatCannotHoldARecord) {
    // The save directory names a regular file, so no PLAYER can exist or be made below it.
    std::string file = g.dir.file("not-a-dir");
    kr_test::write_file(file, "x");
    ctx.opt.save_dir = file.c_str();
    EXPECT_EQ(kr_save_ensure(&ctx), 2);

    // save_dir still points at the regular file. The cases below expect 0 for some sizes, which
    // needs this call to turn the option back to the fixture's own directory.
    g.saves();
    std::filesystem::create_directory(player()); // a directory named PLAYER
    EXPECT_EQ(kr_save_ensure(&ctx), 2);
    std::filesystem::remove(player());
    // The limit for ensure is one whole record: 255 bytes is one short and gives 2, 256 passes.
    // There is no upper limit here, so 400 passes although load refuses that size.
    struct Case {
        size_t size;
        int ensure;
    } cases[] = {{0, 2}, {255, 2}, {256, 0}, {384, 0}, {400, 0}};
    for (const Case &c : cases) {
        write_bytes(player(), random_bytes(c.size, 1));
        EXPECT_EQ(kr_save_ensure(&ctx), c.ensure) << c.size;
        EXPECT_EQ(read_bytes(player()).size(), c.size) << "ensure never touches an existing file";
    }
}

// Load and store on files of the sizes that matter: what Load answers, and the 384 bytes that
// Store then writes (the record followed by the tail the file's size gives it).
TEST_F(Save, LoadAndStoreBySize) {
    // Load takes 256 to 384 bytes among these sizes. Store has its own rule for the tail: with 300
    // bytes, the 44 at 256 to 299 are kept and 84 zeros follow; with 400, the whole tail is
    // replaced by the blank one; with 255 or 256 there is nothing to keep and it is zero.
    struct Case {
        size_t size;
        int load;
        const char *tail; // "zero", "kept" (the file's own bytes, zero-padded) or "blank"
    } cases[] = {
        {255, 2, "zero"}, {256, 0, "zero"}, {300, 0, "kept"}, {384, 0, "kept"}, {400, 2, "blank"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        auto file = random_bytes(c.size, static_cast<unsigned>(c.size));
        if (!file.empty()) file[0] = 'Z';
        write_bytes(player(), file);
        // DS gets contents unlike the file's, so a failed load that copied even part of the file
        // would show up against the copy in before.
        fill_record(7);
        auto before = record();
        EXPECT_EQ(kr_save_load(&ctx), c.load);
        if (c.load == 2) {
            EXPECT_EQ(record(), before) << "a failed load leaves the DS mirror untouched";
        } else {
            EXPECT_EQ(record(), std::vector<uint8_t>(file.begin(), file.begin() + 256));
        }
        // A third set of bytes replaces what load may have put in DS. The stored record must then
        // come from DS as it is now, while a kept tail must come from the file.
        fill_record(9);
        EXPECT_EQ(kr_save_store(&ctx), 0);
        std::vector<uint8_t> want = record();
        // 128 is the 384 bytes of a full file less the 256 of the record. Zero is the starting
        // point, so a short kept tail is padded without a further step.
        std::vector<uint8_t> tail(128, 0);
        if (std::strcmp(c.tail, "blank") == 0) tail[0] = 0x1A;
        if (std::strcmp(c.tail, "kept") == 0)
            for (size_t i = 256; i < c.size && i < 384; ++i)
                tail[i - 256] = file[i];
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(read_bytes(player()), want);
        EXPECT_FALSE(file_exists(player() + ".krtmp"));
    }
}

TEST_F(Save, BlankFileHoldsNoCharacter) {
    write_bytes(player(), blank());
    // DS is filled first, so the 0 from kr_save_record_present has to come from the load: answer 1
    // still copies the empty record over the old one, unlike answer 2, which leaves DS as it was.
    fill_record(3);
    EXPECT_EQ(kr_save_load(&ctx), 1);
    EXPECT_EQ(kr_save_record_present(&ctx), 0);
    ctx.ds[KR_DS_PLAYER_NAME] = 'B';
    EXPECT_EQ(kr_save_record_present(&ctx), 1);
}

// The record passes through DS and the tail is taken over from the file on disk, so this round
// trip covers both halves. The steps are ASSERTs because a store after a failed load would compare
// unrelated bytes.
TEST_F(Save, LoadThenStoreIsByteForByte) {
    auto file = random_bytes(KR_SAVE_FILE_SIZE, 42);
    file[0] = 'Q';
    write_bytes(player(), file);
    ASSERT_EQ(kr_save_load(&ctx), 0);
    ASSERT_EQ(kr_save_store(&ctx), 0);
    EXPECT_EQ(read_bytes(player()), file);
}

TEST_F(Save, StoreWithoutAFileWritesTheRecordAndTheBlankTail) {
    // Makes the directory but no PLAYER in it. Store can do without the file, not without the
    // directory.
    g.saves();
    fill_record(5);
    EXPECT_EQ(kr_save_store(&ctx), 0);
    auto want = record();
    auto b = blank();
    // With no file to take a tail from, the template supplies it, starting with 0x1A. A 256-byte
    // file, by contrast, gets a tail of zeros.
    want.insert(want.end(), b.begin() + 256, b.end());
    EXPECT_EQ(read_bytes(player()), want);
}

// Ensure is the call that makes a missing directory. Load and store both answer 2 here and leave
// the disk as it is.
TEST_F(Save, MissingFileOrDirectory) {
    std::string gone = g.dir.file("gone");
    ctx.opt.save_dir = gone.c_str();
    EXPECT_EQ(kr_save_load(&ctx), 2);
    EXPECT_EQ(kr_save_store(&ctx), 2);
    EXPECT_FALSE(file_exists(gone)) << "store never creates the directory";
}

// A store that is refused leaves the old PLAYER exactly as it was and no temporary behind.
TEST_F(Save, RefusedStoresLeaveTheOldFile) {
    auto old = random_bytes(KR_SAVE_FILE_SIZE, 11);
    write_bytes(player(), old);
    // DS must differ from the old file, or a store that went through by mistake would not be
    // noticed.
    fill_record(12);

    // Made read-only by its mode: refused for root as for anyone.
    std::filesystem::permissions(player(), std::filesystem::perms(0444));
    EXPECT_EQ(kr_save_store(&ctx), 2);
    EXPECT_EQ(read_bytes(player()), old);
    EXPECT_EQ(kr_test::temporaries_in(g.saves()), 0);

    // Writable by its mode, but not by this user.
    std::filesystem::permissions(g.dir.path(), std::filesystem::perms(0755));
    // The file belongs to the user running the test and grants others read access alone. The
    // directory is opened to everyone, so a temporary could be made and renamed over PLAYER; the
    // refusal must therefore come from the permissions of PLAYER itself.
    std::filesystem::permissions(player(), std::filesystem::perms(0644));
    std::filesystem::permissions(g.saves(), std::filesystem::perms(0777));
    int r = kr_test::run_unprivileged([&] { return kr_save_store(&ctx); });
    // A negative answer means the call could not be run as another user. The read-only half above
    // has been checked by then.
    if (r < 0) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(r, 2);
    EXPECT_EQ(read_bytes(player()), old);
    EXPECT_EQ(kr_test::temporaries_in(g.saves()), 0);
}

// The directory takes no temporary but PLAYER may be written: it is rewritten in place.
TEST_F(Save, ADirectoryWithoutRoomForATemporaryStillSaves) {
    write_bytes(player(), random_bytes(KR_SAVE_FILE_SIZE, 11));
    fill_record(12);
    // The other user needs search permission on the outer directory to reach the saves at all.
    std::filesystem::permissions(g.dir.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(player(), std::filesystem::perms(0666));
    std::filesystem::permissions(g.saves(), std::filesystem::perms(0555));
    int r = kr_test::run_unprivileged([&] { return kr_save_store(&ctx); });
    // Write permission comes back before the skip below, so both ways out leave a directory whose
    // contents can be removed.
    std::filesystem::permissions(g.saves(), std::filesystem::perms(0755));
    if (r < 0) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(r, 0);
    auto now = read_bytes(player());
    // The size is asserted first because the comparison below walks 256 bytes into the vector and
    // must not run past its end.
    ASSERT_EQ(now.size(), static_cast<size_t>(KR_SAVE_FILE_SIZE));
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + KR_PLAYER_RECORD_SIZE, record().begin()));
    EXPECT_EQ(kr_test::temporaries_in(g.saves()), 0);
}

TEST_F(Save, WhatIsNoFileIsNeverReplaced) {
    // PLAYER is a directory with something in it. Store must answer 2 and leave it there, without
    // a temporary next to it.
    std::filesystem::create_directories(player() + "/inside");
    fill_record(13);
    EXPECT_EQ(kr_save_store(&ctx), 2);
    EXPECT_TRUE(std::filesystem::is_directory(player() + "/inside"));
    EXPECT_EQ(kr_test::temporaries_in(g.saves()), 0);
}

TEST_F(Save, PoliciesRefuseInOrder) {
    // The rows that break several rules fix the order: site, then planet, then transport. {2, 3,
    // 0x02} breaks all three and gets the outdoors text; {0, 3, 0x02} breaks two and gets the one
    // about Earth. With site and planet 0, the codes 0x78 and 0x7E pass and 0x02 does not.
    struct Case {
        uint8_t site, planet, transport;
        const char *original; // the refusal under the original policy, "" for none
    } cases[] = {
        {0, 0, 0x78, ""},
        {0, 0, 0x7E, ""},
        {0, 0, 0x02, "ONLY ON FOOT!"},
        {0, 3, 0x78, "ONLY ON EARTH!"},
        {2, 0, 0x78, "ONLY OUTDOORS!"},
        {2, 3, 0x02, "ONLY OUTDOORS!"}, // mounted inside a town on another world
        {0, 3, 0x02, "ONLY ON EARTH!"},
    };
    for (const Case &c : cases) {
        ctx.ds[KR_DS_SITE] = c.site;
        ctx.ds[KR_DS_PLANET] = c.planet;
        ctx.ds[KR_DS_TRANSPORT] = c.transport;
        const char *r = kr_save_refusal(&ctx, &KR_SAVE_POLICY_ORIGINAL);
        // No refusal is a null pointer, which EXPECT_STREQ holds to be different from "", so it is
        // turned into the table's empty string first.
        EXPECT_STREQ(r ? r : "", c.original) << int(c.site) << " " << int(c.planet);
        EXPECT_EQ(kr_save_refusal(&ctx, &KR_SAVE_POLICY_ENHANCED), nullptr);
    }
    EXPECT_EQ(kr_save_policy_for(&ctx), &KR_SAVE_POLICY_ORIGINAL);
    ctx.opt.enhanced = 1;
    EXPECT_EQ(kr_save_policy_for(&ctx), &KR_SAVE_POLICY_ENHANCED);
}

} // namespace

namespace {

// The extra block of an enhanced save: read back only for the record it was written with and
// only well formed; a store without one removes ours and keeps any other tail as it was.
TEST_F(Save, ExtraBlockBelongsToItsRecord) {
    player(); // the save directory
    fill_record(7);
    kr_save_extra ride{0x22, 1, 10, 63, 1, 7, 5, 0, -1}; // riding, and level 7 of a tower
    ASSERT_EQ(kr_save_store_extra(&ctx, &ride), 0);
    std::vector<uint8_t> file = read_bytes(player());
    ASSERT_EQ(file.size(), 384u);
    EXPECT_EQ(std::string(file.begin() + KR_SAVE_EXTRA_AT, file.begin() + KR_SAVE_EXTRA_AT + 4),
              "KRSX");
    kr_save_extra got{};
    ASSERT_EQ(kr_save_read_extra(&ctx, &got), 0);
    EXPECT_EQ(got.transport, 0x22);
    // Two fields are packed into one number: 10 * 100 + 63 is 1063. The next lines do the same,
    // with 1, 7 and 5 giving 175, and 0 and -1 giving -1.
    EXPECT_EQ(got.return_x * 100 + got.return_y, 1063);
    EXPECT_EQ(got.has_dungeon * 100 + got.floor * 10 + got.light, 175);
    EXPECT_EQ(got.facing_x * 10 + got.facing_y, -1);

    struct Damage {
        const char *what;
        int at; // byte of the file, -1 for the DS record
        uint8_t value;
    };
    // Each row changes one byte, either of the file or of the record in DS. The checksum row flips
    // a bit of the stored byte, so its value is sure to differ from the right one.
    const Damage damages[] = {
        {"another record", -1, 0},
        {"mark", KR_SAVE_EXTRA_AT, 'k'},
        {"version", KR_SAVE_EXTRA_AT + 4, 2},
        {"no conveyance code", KR_SAVE_EXTRA_AT + 5, 0x23},
        {"return flag", KR_SAVE_EXTRA_AT + 6, 2},
        {"column off the map", KR_SAVE_EXTRA_AT + 7, 64},
        {"checksum", KR_SAVE_EXTRA_AT + 9, static_cast<uint8_t>(file[KR_SAVE_EXTRA_AT + 9] ^ 1)},
        {"dungeon flag", KR_SAVE_EXTRA_AT + 11, 2},
        {"level past 15", KR_SAVE_EXTRA_AT + 12, 16},
        {"a diagonal facing", KR_SAVE_EXTRA_AT + 14, 1},
    };
    for (const Damage &d : damages) {
        // Starts again from the good file, so the damages do not add up and a refusal belongs to
        // the one named. The DS byte is put back at the end of the round for the same reason.
        std::vector<uint8_t> bad = file;
        uint8_t kept = ctx.ds[KR_DS_PLAYER_RECORD + 1];
        if (d.at < 0)
            ctx.ds[KR_DS_PLAYER_RECORD + 1] ^= 1;
        else
            bad[static_cast<size_t>(d.at)] = d.value;
        write_bytes(player(), bad);
        EXPECT_EQ(kr_save_read_extra(&ctx, &got), 1) << d.what;
        ctx.ds[KR_DS_PLAYER_RECORD + 1] = kept;
    }

    // The good file returns first, so the plain store meets a valid block. It must clear the tail
    // from the block's start to the end of the file, after which reading finds no block and
    // answers 1.
    write_bytes(player(), file);
    ASSERT_EQ(kr_save_store(&ctx), 0);
    std::vector<uint8_t> plain = read_bytes(player());
    EXPECT_TRUE(std::all_of(plain.begin() + KR_SAVE_EXTRA_AT, plain.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(kr_save_read_extra(&ctx, &got), 1);

    std::vector<uint8_t> other = random_bytes(KR_SAVE_FILE_SIZE, 9);
    write_bytes(player(), other);
    ASSERT_EQ(kr_save_store(&ctx), 0);
    EXPECT_TRUE(std::equal(other.begin() + 256, other.end(), read_bytes(player()).begin() + 256))
        << "a tail that holds no block of ours is kept";
}

} // namespace
