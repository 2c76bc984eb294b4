/*
 * Checks the recorder behind the playthrough report: the key list read from a script, the steps
 * stored as the screen changes, and the JSON written at the end. The fixture prepares a context
 * with null renderer and audio and seed 0, then opens the recorder, and the tests read its results
 * through ctx.replay. Presents add steps, digests are filled in afterwards, and the writer needs a
 * recorder that is still open.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/out_file.h"
#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/replay.h"
#include "machine/rng.h"
#include "machine/seams.h"
#include "machine/sha256.h"
#include "machine/state.h"
#include "machine/vram.h"
#include "support.h"

namespace {

using kr_test::read_file;
using kr_test::TempDir;
using kr_test::write_file;

struct Replay : ::testing::Test {
    TempDir dir;
    kr_ctx ctx;
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_vram_init(&ctx.vram);
        kr_state_init(ctx.ds);
        kr_rng_seed(&ctx, 0);
        ctx.renderer = &kr_renderer_null;
        ctx.audio = &kr_audio_null;
        kr_replay_begin(&ctx);
        ASSERT_NE(ctx.replay, nullptr);
    }
    // One test ends the replay itself, so this may be the second kr_replay_end on the same
    // context.
    void TearDown() override { kr_replay_end(&ctx); }
    std::vector<std::string> keys(const std::string &script) {
        kr_replay_set_keys(&ctx, script.data(), script.size());
        std::vector<std::string> v;
        for (int i = 0; i < ctx.replay->key_count; ++i)
            v.emplace_back(ctx.replay->key_tokens[i]);
        return v;
    }
};

// Of "A B" the A is kept, a line with only a comment gives no key, WAIT counts as a token, and
// twenty x are cut to fifteen. Cutting a token does not set truncated.
TEST_F(Replay, KeyListIsTheFirstTokenOfEachLine) {
    EXPECT_EQ(keys("Q # quit\n# only a comment\nA B\nWAIT\n" + std::string(20, 'x') + "\nEOF\nZ\n"),
              (std::vector<std::string>{"Q", "A", "WAIT", std::string(15, 'x')}))
        << "nothing from EOF on";
    EXPECT_EQ(ctx.replay->truncated, 0);
}

TEST_F(Replay, MoreThanAThousandTwentyFourKeysTruncates) {
    std::string script;
    for (int i = 0; i < 1025; ++i)
        script += "k\n";
    EXPECT_EQ(keys(script).size(), 1024u);
    EXPECT_EQ(ctx.replay->truncated, 1);
}

TEST_F(Replay, OnlyChangedPresentsRecordAndDigestsMatchTheTexts) {
    // The first present has no earlier screen to match, so it becomes step 0. The text written
    // below makes the third present step 1.
    seam_present(&ctx);
    seam_present(&ctx); // unchanged: no step
    seam_str_out_at(&ctx, 0, 0, "HELLO");
    kr_rand_byte_at(&ctx, "t");
    ctx.script_pos = 3;
    seam_present(&ctx);
    ASSERT_EQ(ctx.replay->step_count, 2);
    // Nothing touches the context after the last present, so the texts built here are those step 1
    // was taken from.
    kr_replay_digests(&ctx);
    char screen[KR_SCREEN_TEXT_MAX + 1], json[KR_JSON_BUF], want[65];
    int n = kr_screen_text(&ctx, screen, sizeof screen);
    sha256_hex(screen, static_cast<size_t>(n), want);
    EXPECT_STREQ(ctx.replay->screen_digest[1], want);
    n = kr_state_digest_json(&ctx, json, sizeof json);
    sha256_hex(json, static_cast<size_t>(n), want);
    EXPECT_STREQ(ctx.replay->state_digest[1], want);
    EXPECT_EQ(ctx.replay->at_key[1], 3);
    EXPECT_EQ(ctx.replay->step_rolls[1], 1u);
    EXPECT_EQ(ctx.replay->at_key[0], 0);
}

TEST_F(Replay, StepLimitSetsTruncated) {
    // Setting the count by hand reaches the limit without recording that many steps. One more
    // record must leave the count alone and only raise the flag.
    ctx.replay->step_count = KR_REPLAY_MAX_STEPS;
    kr_replay_record(&ctx);
    EXPECT_EQ(ctx.replay->step_count, KR_REPLAY_MAX_STEPS);
    EXPECT_EQ(ctx.replay->truncated, 1);
}

TEST_F(Replay, ReportLinesAndStringEscapes) {
    ctx.opt.seed = 7;
    ctx.content_source = "a\"b\\c\x01";
    keys("Q\n");
    seam_present(&ctx);
    std::string path = dir.file("report.json");
    ASSERT_EQ(kr_replay_write(&ctx, path.c_str()), 0);
    std::string r = read_file(path);
    char state[KR_JSON_BUF];
    kr_state_json(&ctx, state, sizeof state);
    std::string head =
        "{\n  \"report\": \"kr-playthrough\",\n  \"version\": 1,\n  \"digest_version\": 1,\n"
        "  \"engine_version\": \"0.1-cp2\",\n  \"content_source\": \"a\\\"b\\\\c\\u0001\",\n"
        "  \"seed\": 7,\n  \"save_dir\": \"fresh\",\n  \"keys\": [\"Q\"],\n  \"steps\": [\n"
        "    {\"at_key\": 0, \"screen\": \"";
    EXPECT_EQ(r.substr(0, head.size()), head);
    std::string tail = "\"rolls\": 0}\n  ],\n  \"steps_truncated\": false,\n  \"final_state\": " +
                       std::string(state) + "\n}\n";
    // Start and end are compared exactly, while the step's digests between them are left open.
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail);

    // Writing fails with -1 both for a folder that does not exist and, below, after the replay has
    // ended.
    EXPECT_EQ(kr_replay_write(&ctx, (dir.path() + "/missing/r.json").c_str()), -1);
    kr_replay_end(&ctx);
    EXPECT_EQ(kr_replay_write(&ctx, path.c_str()), -1);
}

TEST_F(Replay, EmptyKeyListIsAnEmptyPair) {
    std::string path = dir.file("report.json");
    ASSERT_EQ(kr_replay_write(&ctx, path.c_str()), 0);
    std::string r = read_file(path);
    EXPECT_NE(r.find("  \"keys\": [],\n  \"steps\": [\n  ],\n"), std::string::npos) << r;
    EXPECT_NE(r.find("\"content_source\": \"none\""), std::string::npos);
}

} // namespace
