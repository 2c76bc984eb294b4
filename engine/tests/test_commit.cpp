// The save command and the commit step it runs: refusals by policy, then the position, the
// dirty sector files and PLAYER written.
#include <gtest/gtest.h>

#include <memory>

#include "files/save.h"
#include "files/world.h"
#include "game/commit.h"
#include "game/overworld.h"
#include "game_support.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

namespace {

using kr_test::file_exists;
using kr_test::GameCtx;
using kr_test::read_bytes;

// The fixture loads both sector files from known fill bytes, 0x11 for the map and 0x22 for monx,
// so a byte that differs afterwards shows that a store took place.
struct Commit : ::testing::Test {
    GameCtx g;
    kr_ctx &ctx = g.ctx;
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
    std::string player() { return g.saves() + "/PLAYER"; }
    void SetUp() override {
        g.saves();
        kr_test::write_bytes(g.data() + "/mapx30", std::vector<uint8_t>(4096, 0x11));
        kr_test::write_bytes(g.data() + "/monx30", std::vector<uint8_t>(256, 0x22));
        // The third argument picks the file: 1 loads mapx30 and 0 loads monx30.
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0003), 0);
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, 0x0003), 0);
        ctx.ds[KR_DS_PLAYER_NAME] = 'R';
        // Era and position are set only in the overworld struct; they reach ctx.ds, and from there
        // PLAYER, through the commit step.
        ow->cur_era = 3;
        ow->x = 12;
        ow->y = 34;
        seam_goto(&ctx, 0, 20);
    }
};

TEST_F(Commit, OriginalModeRefusesARider) {
    ctx.ds[KR_DS_TRANSPORT] = 0x0A; // a horse
    ow->map_dirty = 1;
    kr_overworld_save(&ctx, ow.get(), kr_save_policy_for(&ctx));
    EXPECT_EQ(g.row(20), "QUIT OR SAVE GAME.");
    EXPECT_EQ(g.row(21), "CMD: ONLY ON FOOT!");
    EXPECT_EQ(g.row(22), "CMD:");
    EXPECT_FALSE(file_exists(player()));
    EXPECT_EQ(read_bytes(g.data() + "/mapx30")[0], 0x11);
    // The overworld holds x = 12, so a zero here shows that the refusal came before the position
    // was copied.
    EXPECT_EQ(ctx.ds[KR_DS_PLAYER_XY], 0) << "a refused save commits nothing";
}

TEST_F(Commit, EnhancedModeSavesAnywhere) {
    // Transport is the same 0x0A that is refused above, so this option alone changes the outcome.
    ctx.opt.enhanced = 1;
    ctx.ds[KR_DS_TRANSPORT] = 0x0A;
    ctx.ds[KR_DS_PLANET] = 2;
    ow->map[5] = ow->map_base[5] = 0x99; // a change of the terrain
    ow->map_dirty = 1;
    kr_overworld_save(&ctx, ow.get(), kr_save_policy_for(&ctx));
    EXPECT_EQ(g.row(21), "CMD: ONE MOMENT PLEASE!");
    EXPECT_EQ(g.row(22), "CMD:");
    auto file = read_bytes(player());
    ASSERT_EQ(file.size(), 384u);
    EXPECT_EQ(file[0], 'R');
    // KR_DS_ constants are offsets into ctx.ds while the file begins at the player record, hence
    // the subtraction; x and y are adjacent bytes, 12 then 34.
    EXPECT_EQ(file[KR_DS_PLAYER_XY - KR_DS_PLAYER_RECORD], 12);
    EXPECT_EQ(file[KR_DS_PLAYER_XY + 1 - KR_DS_PLAYER_RECORD], 34);
    EXPECT_EQ(file[KR_DS_ERA - KR_DS_PLAYER_RECORD], 3);
    EXPECT_EQ(read_bytes(g.data() + "/mapx30")[5], 0x99);
    EXPECT_EQ(ow->map_dirty, 0);
}

TEST_F(Commit, OnlyDirtyFilesAreWrittenAndPlayerFailureIsReported) {
    // The flag decides, not a comparison of contents, so monx30 keeps its 0x22.
    ow->monx[0] = 0x33; // changed but not marked dirty: not written
    ow->map[0] = ow->map_base[0] = 0x44;
    ow->map_dirty = 1;
    std::string gone = g.dir.file("gone");
    // The option holds a bare pointer into the string, so gone must outlive the autosave call.
    ctx.opt.save_dir = gone.c_str();
    EXPECT_EQ(kr_overworld_autosave(&ctx, ow.get()), 1) << "PLAYER could not be stored";
    EXPECT_EQ(read_bytes(g.data() + "/monx30")[0], 0x22);
    EXPECT_EQ(read_bytes(g.data() + "/mapx30")[0], 0x44) << "sector stores do not depend on it";
}

} // namespace
