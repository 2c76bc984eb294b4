/*
 * Pins the random generator byte for byte: its seeding, its draws, its roll count and its trace.
 * The six-byte register lives in the data segment at KR_DS_RNG_STATE, so the tests compare both
 * the drawn bytes and the register they leave. Seeding or loading the register starts the count
 * again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/state.h"

namespace {

struct RngTest : ::testing::Test {
    kr_ctx ctx;
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_state_init(ctx.ds);
    }
    std::vector<unsigned> draw(int n) {
        std::vector<unsigned> v;
        for (int i = 0; i < n; ++i)
            v.push_back(kr_rand_byte_at(&ctx, "t"));
        return v;
    }
    std::vector<unsigned> reg() const {
        return {ctx.ds + KR_DS_RNG_STATE, ctx.ds + KR_DS_RNG_STATE + 6};
    }
};

TEST_F(RngTest, SeededSequencesMatchTheDosGenerator) {
    // Seeding puts the seed in the last four bytes and the seed plus one in the first two,
    // wrapping at a byte: 42 gives 0x2b, 255 gives 0.
    struct Case {
        int seed;
        std::vector<unsigned> register_after_seed, draws;
    } cases[] = {
        {0, {1, 1, 0, 0, 0, 0}, {2, 3, 4, 6, 10, 16, 24, 35, 52, 79, 120, 180}},
        {42,
         {0x2b, 0x2b, 0x2a, 0x2a, 0x2a, 0x2a},
         {128, 213, 43, 129, 46, 133, 134, 52, 228, 153, 166, 97}},
        {255, {0, 0, 0xff, 0xff, 0xff, 0xff}, {0, 0, 0, 0, 1, 2, 3, 4, 6, 10, 16, 24}},
    };
    for (const Case &c : cases) {
        kr_rng_seed(&ctx, static_cast<uint8_t>(c.seed));
        EXPECT_EQ(reg(), c.register_after_seed) << "seed " << c.seed;
        EXPECT_EQ(draw(12), c.draws) << "seed " << c.seed;
        EXPECT_EQ(kr_rng_rolls(&ctx), 12u);
    }
    kr_rng_seed(&ctx, 0);
    draw(12);
    // The first two bytes hold the latest draw, 180 or 0xb4, and the other four the draws before
    // it, newest first: 120, 79, 52, 35.
    EXPECT_EQ(reg(), (std::vector<unsigned>{0xb4, 0xb4, 0x78, 0x4f, 0x34, 0x23}));
}

TEST_F(RngTest, LoadedRegisterResumesAndResetsTheCount) {
    kr_rng_seed(&ctx, 9);
    draw(100);
    const uint8_t bytes[6] = {0x82, 0x82, 0xff, 0xc7, 0xcd, 0xa4};
    kr_rng_load(&ctx, bytes);
    EXPECT_EQ(kr_rng_rolls(&ctx), 0u);
    EXPECT_EQ(draw(8), (std::vector<unsigned>{245, 139, 83, 213, 78, 207, 175, 217}));
    EXPECT_EQ(reg(), (std::vector<unsigned>{0xd9, 0xd9, 0xaf, 0xcf, 0x4e, 0xd5}));
}

TEST_F(RngTest, CarryOfTheFirstAdditionReachesTheSecond) {
    // A draw starts from one: 1 + 0xFF + 0x00 is 0x100, which leaves 0 and a carry, and 0x10 plus
    // that carry is 0x11. With the carry lost it would be 0x10.
    const uint8_t bytes[6] = {0, 0xFF, 0, 0, 0x00, 0x10};
    kr_rng_load(&ctx, bytes);
    EXPECT_EQ(kr_rand_byte_at(&ctx, "t"), 0x11u);
}

TEST_F(RngTest, RollTraceNamesEverySiteAndCountsFromOne) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ctx.roll_trace = f;
    kr_rng_seed(&ctx, 0);
    kr_rand_byte_at(&ctx, "main");
    kr_rand_byte_at(&ctx, nullptr);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    kr_rng_load(&ctx, bytes);
    kr_rand_byte_at(&ctx, "kr_combat_attack");
    // A stream must be repositioned between writing and reading, and this also brings it back to
    // the first line.
    std::rewind(f);
    char text[128] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    text[n] = 0;
    std::fclose(f);
    EXPECT_STREQ(text, "1 main\n2 ?\n1 kr_combat_attack\n");
}

} // namespace
