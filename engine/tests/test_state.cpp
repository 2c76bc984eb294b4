/*
 * Checks how the DS mirror gets its first contents, either from the fixed start state or from a
 * hex text checkpoint, and how its addresses are turned into names. The checkpoint tests share a
 * fixture that writes the text to a temporary file, loads it into a prefilled buffer and keeps the
 * return code and the standard error text. A refused load can still have changed the buffer, so
 * the tests look at the bytes as well as the result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/state.h"
#include "support.h"

namespace {

using kr_test::TempDir;
using kr_test::write_file;

// Bytes count up from start and wrap at 256, two digits each with no separator: hex_bytes(3, 255)
// gives "ff0001".
std::string hex_bytes(int count, int start = 0) {
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < count; ++i) {
        int b = (start + i) & 0xFF;
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

struct Checkpoint : ::testing::Test {
    TempDir dir;
    uint8_t ds[KR_DS_SIZE];
    std::string err;
    // The fill value marks bytes that a load did not touch; it is set once per test, so a second
    // load sees what the first one left.
    void SetUp() override { std::memset(ds, 0xEE, sizeof ds); }
    int load(const std::string &text) {
        std::string path = dir.file("ds.hex");
        write_file(path, text);
        ::testing::internal::CaptureStderr();
        int rc = kr_state_load_ds(ds, path.c_str());
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    std::string path() const { return dir.file("ds.hex"); }
};

TEST(StateInit, OnlyMarginAndAttributeStartNonZero) {
    uint8_t ds[KR_DS_SIZE];
    // A nonzero fill, so a byte that the init skips shows up as 0xAB.
    std::memset(ds, 0xAB, sizeof ds);
    kr_state_init(ds);
    for (int i = 0; i < KR_DS_SIZE; ++i) {
        if (i == KR_DS_RIGHT_MARGIN)
            EXPECT_EQ(ds[i], 0x28);
        else if (i == KR_DS_TEXT_ATTR)
            EXPECT_EQ(ds[i], 0x0F);
        else
            ASSERT_EQ(ds[i], 0) << "DS:" << std::hex << i;
    }
}

TEST_F(Checkpoint, DumpOutputLoadsItsSixHundredFortyBytes) {
    ASSERT_EQ(load(hex_bytes(640, 1)), 0);
    EXPECT_EQ(err, "kr: resumed DS from checkpoint '" + path() + "': 640 bytes at DS:0000\n");
    EXPECT_EQ(ds[0], 1);
    EXPECT_EQ(ds[639], (640) & 0xFF);
    EXPECT_EQ(ds[640], 0xEE); // bytes beyond the checkpoint keep their values
}

TEST_F(Checkpoint, SpacedAndPackedDigitsReadAlike) {
    ASSERT_EQ(load("0f 28\n00\t7"), 0);
    EXPECT_EQ(ds[0], 0x0F);
    EXPECT_EQ(ds[1], 0x28);
    EXPECT_EQ(ds[2], 0x00);
    EXPECT_EQ(ds[3], 0x07);
    ASSERT_EQ(load("0f2"), 0); // an odd run: 0f, then 2
    EXPECT_EQ(ds[0], 0x0F);
    EXPECT_EQ(ds[1], 0x02);
}

TEST_F(Checkpoint, WholeMirrorLoadsAndOneMoreByteIsRefused) {
    ASSERT_EQ(load(hex_bytes(KR_DS_SIZE)), 0);
    EXPECT_EQ(ds[KR_DS_SIZE - 1], (KR_DS_SIZE - 1) & 0xFF);
    // Filled again, and the next text starts at 3, so the last byte tells the loads apart: 1615
    // AND 0xFF is 0x4F from the first, 1618 AND 0xFF is 0x52 from the second.
    std::memset(ds, 0xEE, sizeof ds);
    EXPECT_EQ(load(hex_bytes(KR_DS_SIZE + 1, 3)), -1);
    EXPECT_EQ(err, "kr: checkpoint '" + path() + "' is larger than the DS mirror (1616 bytes)\n");
    EXPECT_EQ(ds[KR_DS_SIZE - 1], (KR_DS_SIZE - 1 + 3) & 0xFF); // stored as read
}

TEST_F(Checkpoint, EmptyBlankOrNonHexIsRefused) {
    for (const char *text : {"", "  \n\t ", "0f zz", "0x0f", "\x01\xff\x80garbage"}) {
        EXPECT_EQ(load(text), -1) << text;
        EXPECT_EQ(err,
                  "kr: checkpoint '" + path() + "' is empty or not whitespace-separated hex\n");
    }
    load("0f zz");
    EXPECT_EQ(ds[0], 0x0F); // read before the refusal
}

TEST_F(Checkpoint, MissingFileAndNullArgumentsAreRefused) {
    std::string missing = dir.file("nope");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kr_state_load_ds(ds, missing.c_str()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "kr: cannot open checkpoint '" + missing + "'\n");
    ::testing::internal::CaptureStderr();
    // Null arguments give -1 without a message, unlike a file that cannot be opened.
    EXPECT_EQ(kr_state_load_ds(nullptr, missing.c_str()), -1);
    EXPECT_EQ(kr_state_load_ds(ds, nullptr), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(DsMap, DescribesBytesByTheirNames) {
    char buf[48];
    EXPECT_STREQ(kr_ds_describe(0x0051, buf, sizeof buf), "DS:0051 hp");
    EXPECT_STREQ(kr_ds_describe(0x0052, buf, sizeof buf), "DS:0052 hp+1");
    EXPECT_STREQ(kr_ds_describe(0x0046, buf, sizeof buf), "DS:0046 player_sex");
    // An offset inside a wider entry is shown as name+distance, so mon_x starts at 0x0137; one
    // that no entry covers gets the address alone.
    EXPECT_STREQ(kr_ds_describe(0x0140, buf, sizeof buf), "DS:0140 mon_x+9");
    EXPECT_STREQ(kr_ds_describe(0x0300, buf, sizeof buf), "DS:0300");
    for (size_t i = 0; i < KR_DS_MAP_COUNT; ++i)
        EXPECT_LE(KR_DS_MAP[i].offset + KR_DS_MAP[i].width, KR_DS_SIZE) << KR_DS_MAP[i].name;
}

} // namespace
