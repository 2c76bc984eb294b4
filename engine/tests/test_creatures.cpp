#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/creatures.h"
#include "game/overworld.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/rng.h"
#include "machine/state.h"

namespace {

struct Creatures : ::testing::Test {
    kr_ctx ctx;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    void SetUp() override {
        kr_ctx_reset(&ctx);
        kr_state_init(ctx.ds);
        std::memset(ow.get(), 0, sizeof *ow);
        std::memset(ow->map_base, 0x08, sizeof ow->map_base);
        std::memcpy(ow->map, ow->map_base, sizeof ow->map);
        ow->map_loaded = 1;
        ow->monx_loaded = 1;
    }
    // Slot s of the creature file image: the six stored arrays.
    void file_slot(int s, int x, int y, int hp, int type, int kind, int role) {
        int v[6] = {x, y, hp, type, kind, role};
        for (int a = 0; a < 6; ++a)
            ow->monx[a * 32 + s] = static_cast<uint8_t>(v[a]);
    }
    uint8_t &ds(int off) { return ctx.ds[off]; }
};

TEST_F(Creatures, SpawnStampsPlacedCreaturesAndClearLeavesPlainCode) {
    file_slot(0, 10, 12, 20, 0x40, 0x08, 0x81);
    file_slot(5, 0, 0, 9, 0x34, 0, 0); // not placed: (0, 0) is no position
    file_slot(7, 3, 0, 0, 0, 0, 0);    // placed but free
    ds(KR_DS_WANDER_X + 3) = 1;
    EXPECT_EQ(kr_monsters_spawn(&ctx, ow.get()), 2);
    EXPECT_EQ(ds(KR_DS_WANDER_X + 3), 0);
    EXPECT_EQ(ds(KR_DS_MON_ROLE), 0x81);
    EXPECT_EQ(ow->map[12 * 64 + 10], 0x40);
    EXPECT_EQ(ow->map[0], 0x08); // slot 5 is not stamped
    kr_monsters_clear_spawn_cells(&ctx, ow.get());
    EXPECT_EQ(ow->map[12 * 64 + 10], 0x70);
    EXPECT_EQ(ow->map_base[12 * 64 + 10], 0x70);
    EXPECT_EQ(ow->map[0], 0x70); // occupied counts, placed or not
    EXPECT_EQ(ow->map_base[0], 0x70);
    EXPECT_EQ(ow->map[3], 0x08);
    kr_monsters_restamp(&ctx, ow.get());
    EXPECT_EQ(ow->map[12 * 64 + 10], 0x40);
    EXPECT_EQ(kr_monsters_unstamped_cells(&ctx, ow.get()), 0);
    EXPECT_EQ(kr_monsters_ghost_cells(&ctx, ow.get()), 0);
    ow->map[100] = 0x44; // a change no creature explains
    ow->map[12 * 64 + 10] = 0x08;
    EXPECT_EQ(kr_monsters_ghost_cells(&ctx, ow.get()), 1);
    EXPECT_EQ(kr_monsters_unstamped_cells(&ctx, ow.get()), 1);

    ow->monx_loaded = 0;
    EXPECT_EQ(kr_monsters_spawn(&ctx, ow.get()), 0);
    ow->map_loaded = 0;
    EXPECT_EQ(kr_monsters_ghost_cells(&ctx, ow.get()), 0);
    EXPECT_EQ(kr_monsters_spawn(nullptr, ow.get()), 0);
}

// Slot 1 far beyond the map, slot 2 at (0, 64), the first cell past its end: neither is stamped
// anywhere, nor counted as unstamped.
TEST_F(Creatures, DamagedSlotsBeyondTheMapAreSkipped) {
    file_slot(1, 200, 200, 5, 0x40, 0, 0);
    file_slot(2, 0, 64, 5, 0x40, 0, 0);
    ow->map[0] = ow->map_base[0] = 0x11;
    EXPECT_EQ(kr_monsters_spawn(&ctx, ow.get()), 2);
    kr_monsters_clear_spawn_cells(&ctx, ow.get());
    kr_monsters_restamp(&ctx, ow.get());
    EXPECT_EQ(kr_monsters_unstamped_cells(&ctx, ow.get()), 0);
    EXPECT_EQ(ow->map[0], 0x11);
    EXPECT_EQ(ow->map_base[0], 0x11);
}

TEST_F(Creatures, DungeonRestampOrsIntoTheCreaturesLevel) {
    ds(KR_DS_SITE) = 5;
    ds(KR_DS_MON_X + 2) = 5;
    ds(KR_DS_MON_Y + 2) = 2;
    ds(KR_DS_MON_TYPE + 2) = 0x40;
    ds(KR_DS_MON_KIND + 2) = 3;
    ow->map_base[3 * 256 + 37] = 0x01;
    kr_monsters_restamp(&ctx, ow.get());
    EXPECT_EQ(ow->map[3 * 256 + 37], 0x41);
    EXPECT_EQ(ow->map_dirty, 1);
}

TEST_F(Creatures, StoreWritesTheSixArraysBack) {
    ds(KR_DS_MON_X + 4) = 9;
    ds(KR_DS_MON_ROLE + 31) = 0x83;
    ds(KR_DS_WANDER_X) = 1;
    ow->monx[200] = 0xAB;
    kr_monsters_store(&ctx, ow.get());
    EXPECT_EQ(ow->monx[4], 9);
    EXPECT_EQ(ow->monx[5 * 32 + 31], 0x83);
    EXPECT_EQ(ow->monx[192], 0);    // wander steps are not stored (0 there before)
    EXPECT_EQ(ow->monx[200], 0xAB); // bytes 192..255 untouched
    EXPECT_EQ(ow->monx_dirty, 1);
}

TEST_F(Creatures, LookupsFollowTheirOwnRules) {
    ds(KR_DS_MON_X + 1) = 4; // slot 1: at (4, 4), no hit points
    ds(KR_DS_MON_Y + 1) = 4;
    ds(KR_DS_MON_TYPE + 1) = 0x40;
    ds(KR_DS_MON_X + 6) = 4; // slot 6: at (4, 4), alive
    ds(KR_DS_MON_Y + 6) = 4;
    ds(KR_DS_MON_HP + 6) = 7;
    ds(KR_DS_MON_X + 9) = 6; // slot 9: free but placed, nearer to (7, 4)
    ds(KR_DS_MON_Y + 9) = 4;
    EXPECT_EQ(kr_monsters_at(&ctx, 4, 4), 6);
    EXPECT_EQ(kr_monsters_at(&ctx, 4 + 256, 4), 6); // compared as bytes
    EXPECT_EQ(kr_monsters_at(&ctx, 5, 4), -1);
    // Slots in later groups of eight; the column alone, or the row alone, is not the cell.
    ds(KR_DS_MON_X + 27) = 5;
    ds(KR_DS_MON_Y + 27) = 9;
    ds(KR_DS_MON_HP + 27) = 1;
    ds(KR_DS_MON_X + 30) = 5; // same cell, higher slot
    ds(KR_DS_MON_Y + 30) = 9;
    ds(KR_DS_MON_HP + 30) = 1;
    ds(KR_DS_MON_X + 17) = 4; // row 9 in an earlier group, another column
    ds(KR_DS_MON_Y + 17) = 9;
    ds(KR_DS_MON_HP + 17) = 1;
    EXPECT_EQ(kr_monsters_at(&ctx, 5, 9), 27);
    EXPECT_EQ(kr_monsters_at(&ctx, 4, 9), 17);
    EXPECT_EQ(kr_monsters_at(&ctx, 5, 4), -1);
    EXPECT_EQ(kr_monsters_at(&ctx, 0, 0), -1); // an unplaced slot is at no cell
    EXPECT_EQ(kr_monsters_nearest(&ctx, 7, 4), 9);
    EXPECT_EQ(kr_monsters_nearest(&ctx, 4, 4), 1); // tie at distance 0: lower slot
    kr_state_init(ctx.ds);
    EXPECT_EQ(kr_monsters_nearest(&ctx, 4, 4), -1);
}

TEST(SpawnArms, LowestSetBitChoosesTheRow) {
    struct {
        uint8_t bits, tile, hp, code;
    } cases[] = {{1, 0x30, 16, 8},  {2, 0xFC, 32, 8},     {3, 0x30, 16, 8},
                 {8, 0x2C, 64, 0},  {0x20, 0x48, 160, 0}, {0x80, 0xF8, 224, 8},
                 {0, 0x3C, 255, 8}, {0x40, 0x38, 192, 8}};
    for (auto c : cases) {
        kr_spawn_arm a = kr_spawn_arm_for(c.bits);
        EXPECT_EQ(a.tile, c.tile) << int(c.bits);
        EXPECT_EQ(a.hp, c.hp) << int(c.bits);
        EXPECT_EQ(a.map_code, c.code) << int(c.bits);
    }
}

// Arrivals, with the register loaded so that the draws are known.
struct Wander : Creatures {
    void draws(uint8_t first, uint8_t second) {
        // With r1 = r4 = 0 and no carry, a draw is r5 + 1; the second draw then adds the first.
        uint8_t reg[6] = {0, 0, 0, 0, 0, static_cast<uint8_t>(first - 1)};
        reg[4] = 0;
        reg[3] = static_cast<uint8_t>(second - first - 1); // becomes r5 of the second draw
        kr_rng_load(&ctx, reg);
    }
};

TEST_F(Wander, ArrivalOnTheRequiredCodeTakesTheHighestFreeSlot) {
    draws(10, 75); // column 10, row 75 mod 64 = 11
    ds(KR_DS_SPAWN_COUNT) = 0;
    ds(KR_DS_MON_TYPE + 31) = 0x40;
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), 30);
    EXPECT_EQ(kr_rng_rolls(&ctx), 2u);
    EXPECT_EQ(ds(KR_DS_MON_X + 30), 10);
    EXPECT_EQ(ds(KR_DS_MON_Y + 30), 11);
    EXPECT_EQ(ds(KR_DS_MON_KIND + 30), 0x08);
    EXPECT_EQ(ds(KR_DS_MON_TYPE + 30), 0x30); // spawn_count 1: row 0
    EXPECT_EQ(ds(KR_DS_MON_HP + 30), 16);
    EXPECT_EQ(ds(KR_DS_SPAWN_COUNT), 1);
    EXPECT_EQ(ow->map[11 * 64 + 10], 0x30);
}

TEST_F(Wander, FailedAttemptsCostOneOrTwoDrawsAndRestoreTheCount) {
    draws(63, 1);
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), -1);
    EXPECT_EQ(kr_rng_rolls(&ctx), 1u);
    draws(5, 128);
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), -1);
    EXPECT_EQ(kr_rng_rolls(&ctx), 2u);

    ds(KR_DS_SPAWN_COUNT) = 1;
    ow->map[9 * 64 + 7] = 0x00; // water: row 1 needs 0x08
    draws(7, 9);
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), -1);
    EXPECT_EQ(ds(KR_DS_SPAWN_COUNT), 1);
    EXPECT_EQ(ds(KR_DS_MON_X + 31), 7); // the slot keeps its cell but stays free
    EXPECT_EQ(ds(KR_DS_MON_KIND + 31), 0x00);
    EXPECT_EQ(ds(KR_DS_MON_TYPE + 31), 0);

    ds(KR_DS_SPAWN_COUNT) = 255; // wraps to 0: row 8
    draws(20, 21);
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), 31);
    EXPECT_EQ(ds(KR_DS_MON_TYPE + 31), 0x3C);
    EXPECT_EQ(ds(KR_DS_SPAWN_COUNT), 0);
}

// The free slots in one group of eight, in two, in the lowest with slot 0 not counted.
TEST_F(Wander, TheHighestFreeSlotIsTakenWhereverTheFreeOnesAre) {
    struct Case {
        std::vector<int> free;
        int taken;
    } cases[] = {{{9, 4}, 9}, {{4}, 4}, {{1}, 1}, {{24, 31}, 31}, {{7, 8}, 8}, {{16, 23}, 23}};
    for (const Case &c : cases) {
        for (int s = 1; s < 32; ++s)
            ds(KR_DS_MON_TYPE + s) = 0x40;
        for (int s : c.free)
            ds(KR_DS_MON_TYPE + s) = 0;
        ds(KR_DS_SPAWN_COUNT) = 0;
        ow->map[11 * 64 + 10] = 0x08;
        draws(10, 75);
        EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), c.taken) << c.free[0];
    }
}

TEST_F(Wander, NoFreeSlotOrNoMapDrawsNothing) {
    for (int s = 1; s < 32; ++s)
        ds(KR_DS_MON_TYPE + s) = 0x40;
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), -1);
    EXPECT_EQ(kr_rng_rolls(&ctx), 0u);
    ds(KR_DS_MON_TYPE + 4) = 0;
    ow->map_loaded = 0;
    EXPECT_EQ(kr_monsters_wander(&ctx, ow.get()), -1);
    EXPECT_EQ(kr_rng_rolls(&ctx), 0u);
}

} // namespace
