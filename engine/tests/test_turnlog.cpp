/*
 * Calls the per-turn debug log directly and checks the files it leaves and what it says on
 * standard error. The fixture prepares a context and a blank frame and points the debug path at a
 * directory that does not exist yet. Calls within a test build on each other: a message said once
 * depends on the turns logged before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/turnlog.h"
#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/frame.h"
#include "machine/state.h"
#include "machine/vram.h"
#include "support.h"

namespace {

using kr_test::file_exists;
using kr_test::read_file;
using kr_test::TempDir;

struct TurnLog : ::testing::Test {
    TempDir dir;
    kr_ctx ctx;
    std::unique_ptr<kr_frame> frame = std::make_unique<kr_frame>();
    std::string run_dir = dir.file("runs/2026-12-31T00:00:00Z");
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        kr_state_init(ctx.ds);
        kr_frame_clear(frame.get(), 1);
        ctx.opt.debug_cli = 1;
        ctx.opt.debug_path = run_dir.c_str();
    }
    std::string log(unsigned turn) {
        ::testing::internal::CaptureStderr();
        kr_turnlog(&ctx, frame.get(), turn);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(TurnLog, WritesPictureAndStateUpToTheLimitThenSaysSoOnce) {
    ctx.opt.debug_limit = 2;
    EXPECT_EQ(log(1), "");
    EXPECT_EQ(log(2), "");
    // 192015 bytes are a 15-byte PPM header and 320 by 200 pixels of three bytes.
    EXPECT_EQ(read_file(run_dir + "/turn-00001.ppm").size(), 192015u);
    char json[KR_JSON_BUF];
    kr_state_json(&ctx, json, sizeof json);
    EXPECT_EQ(read_file(run_dir + "/turn-00002.json"), json); // no newline after it
    EXPECT_EQ(log(3), "kr: --debug stopped after 2 turns (--debug-limit, 0 lifts the cap)\n");
    EXPECT_EQ(log(4), "");
    EXPECT_FALSE(file_exists(run_dir + "/turn-00003.ppm"));
}

TEST_F(TurnLog, NoLimitAndWideTurnNumbers) {
    ctx.opt.debug_limit = 0;
    // Numbers are padded to five digits; a sixth digit widens the name instead of being cut.
    EXPECT_EQ(log(100000), "");
    EXPECT_TRUE(file_exists(run_dir + "/turn-100000.ppm"));
    EXPECT_TRUE(file_exists(run_dir + "/turn-100000.json"));
}

TEST_F(TurnLog, PathWithoutSlashCreatesOnlyItself) {
    std::string cwd_dir = "kr-turnlog-here";
    ctx.opt.debug_path = cwd_dir.c_str();
    std::string old = std::filesystem::current_path();
    // The relative path now lands in the temporary directory. The working directory belongs to the
    // whole process, so it is put back at the end.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(log(1), "");
    EXPECT_TRUE(file_exists(dir.file("kr-turnlog-here/turn-00001.ppm")));
    std::filesystem::current_path(old);
}

TEST_F(TurnLog, UnwritableDirectoryIsReportedOnce) {
    // A plain file in the parent's place makes it impossible to create run_dir.
    kr_test::write_file(dir.file("runs"), "a file where the parent should be");
    std::string first = log(1);
    EXPECT_EQ(first.rfind("kr: --debug cannot write into " + run_dir + " (", 0), 0u) << first;
    EXPECT_NE(first.find("); logging disabled\n"), std::string::npos);
    EXPECT_EQ(log(2), "");
}

TEST_F(TurnLog, OffOrWithoutFrameDoesNothing) {
    ctx.opt.debug_cli = 0;
    log(1);
    ctx.opt.debug_cli = 1;
    kr_turnlog(&ctx, nullptr, 1);
    // Not even the parent directory was made.
    EXPECT_FALSE(file_exists(dir.file("runs")));
}

} // namespace
