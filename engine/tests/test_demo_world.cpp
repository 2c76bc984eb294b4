// Every sector of the demonstration world opened through the engine's own loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "files/world.h"
#include "game/creatures.h"
#include "game/movement.h"
#include "game/overworld.h"
#include "game/terrain.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/state.h"
#include "support.h"

namespace {

// On Earth planet is 0; on a planet era and planet hold the same number. So mapx32 gives era 3,
// site 2, planet 0, and mapg40 gives era 4, site 0, planet 4.
struct Sector {
    int era, site, planet;
    std::string name;
};

// The sectors the manifest lists: "mapxES" on Earth, "mapgP0" on planet P.
std::vector<Sector> sectors() {
    std::vector<Sector> out;
    std::istringstream in(kr_test::read_file(KR_WORLD_DIR "/MANIFEST.txt"));
    for (std::string line; std::getline(in, line);) {
        // Lines under six characters are dropped before name[4] and name[5] are read, and text
        // after the sixth character is ignored.
        if (line.size() < 6 || line.rfind("map", 0) != 0) continue;
        std::string name = line.substr(0, 6);
        int a = name[4] - '0', b = name[5] - '0';
        if (name[3] == 'x')
            out.push_back({a, b, 0, name});
        else
            out.push_back({a, b, a, name});
    }
    return out;
}

TEST(DemoWorld, EverySectorLoadsWithCleanCreatureStamps) {
    std::vector<Sector> list = sectors();
    // 30 Earth sectors and 9 planets. Without this an empty or misread manifest would let the loop
    // below pass with nothing tested.
    ASSERT_EQ(list.size(), 39u);
    auto ow = std::make_unique<kr_overworld>();
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    ctx.opt.data_dir = KR_WORLD_DIR;
    ASSERT_EQ(kr_world_open(&ctx), 0);
    int towns_with_talk = 0;
    for (const Sector &s : list) {
        SCOPED_TRACE(s.name);
        // The same structure serves every sector, so it is cleared first; otherwise a loaded flag
        // left by the previous sector could satisfy the checks below.
        std::memset(ow.get(), 0, sizeof *ow);
        kr_state_init(ctx.ds);
        // Planet and site are set after kr_state_init, which would otherwise undo them.
        ctx.ds[KR_DS_PLANET] = static_cast<uint8_t>(s.planet);
        ctx.ds[KR_DS_SITE] = static_cast<uint8_t>(s.site);
        // The era is the low byte and the site the high byte: mapx32 becomes 3 + 512 = 515.
        auto sector = static_cast<uint16_t>(s.era + 256 * s.site);
        // The argument 1 loads the map and 0 the creatures, as the two flags checked below show.
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, sector), KR_WORLD_OK);
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, sector), KR_WORLD_OK);
        EXPECT_EQ(kr_world_load_tlkx(&ctx, ow.get(), sector), KR_WORLD_OK);
        EXPECT_EQ(ow->map_loaded, 1);
        EXPECT_EQ(ow->monx_loaded, 1);
        EXPECT_EQ(ow->tlkx_loaded, 1);
        EXPECT_EQ(ow->map_dirty, 0);
        kr_monsters_spawn(&ctx, ow.get());
        kr_monsters_clear_spawn_cells(&ctx, ow.get());
        kr_monsters_restamp(&ctx, ow.get());
        // Both counts are taken after spawning, clearing and restamping, so they judge the
        // finished map and not a state in between.
        EXPECT_EQ(kr_monsters_unstamped_cells(&ctx, ow.get()), 0);
        EXPECT_EQ(kr_monsters_ghost_cells(&ctx, ow.get()), 0);
        char text[256];
        // Sites 2 and 3 in five eras give the 10 expected below. Planets have site 0 and are not
        // asked, and the text itself is not compared: a positive result is enough.
        if ((s.site == 2 || s.site == 3) &&
            kr_world_tlkx_record(ow.get(), 1, text, sizeof text) > 0)
            ++towns_with_talk;
    }
    EXPECT_EQ(towns_with_talk, 10); // every town and castle of the five eras has speakers
    std::memset(ow.get(), 0, sizeof *ow);
    EXPECT_EQ(kr_world_load_strokes(&ctx, ow.get()), KR_WORLD_OK);
    EXPECT_EQ(ow->strokes_loaded, 1);
}

TEST(DemoWorld, TheFixedCellsAreOpenGround) {
    auto ow = std::make_unique<kr_overworld>();
    kr_ctx ctx;
    kr_ctx_reset(&ctx);
    kr_state_init(ctx.ds);
    ctx.opt.data_dir = KR_WORLD_DIR;
    ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 3), KR_WORLD_OK); // era 3 surface
    // The map is stored row by row, 64 cells to a row, so column 33 of row 23 is byte 1505.
    EXPECT_TRUE(kr_tile_walkable_byte(ow->map[23 * 64 + 33]))
        << "fresh start byte " << int(ow->map[23 * 64 + 33]);
    for (int site : {1, 2, 3}) {
        std::memset(ow.get(), 0, sizeof *ow);
        ctx.ds[KR_DS_SITE] = static_cast<uint8_t>(site);
        ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, static_cast<uint16_t>(3 + 256 * site)),
                  KR_WORLD_OK);
        // Column 31 of row 62 is byte 3999 of 4096, near the middle of the last row but one.
        EXPECT_TRUE(kr_tile_walkable_byte(ow->map[62 * 64 + 31])) << "site " << site;
    }
}

} // namespace

namespace {

// The README's headless walk: a character made on the title screen enters the world at once in
// enhanced fidelity, walks, and saves where it stands.
TEST(DemoWorld, NewCharacterReachesTheWorldAndSaves) {
    kr_test::TempDir dir;
    // The run gets its own copy, so whatever it writes stays out of the built world that the other
    // tests read.
    std::filesystem::copy(KR_WORLD_DIR, dir.file("world"),
                          std::filesystem::copy_options::recursive);
    auto r = kr_test::run_kr({"--headless", "--enhanced", "--cleanroom", "--data-dir",
                              dir.file("world"), "--save-dir", dir.file("saves"), "--script",
                              KR_SOURCE_DIR "/scripts/demo-walk.txt", "--dump-state"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"sector\":\"30\""), std::string::npos) << r.out; // era 3 surface
    EXPECT_NE(r.out.find("|CMD: QUIT OR SAVE GAME."), std::string::npos) << r.out;
    std::string player = kr_test::read_file(dir.file("saves/PLAYER"));
    // The size is asserted before the bytes are indexed. Subtracting the record's start turns a DS
    // address into an offset in the file; the walk adds 2 - 1 to column 33 and 2 to row 23, giving
    // 34 and 25.
    ASSERT_EQ(player.size(), 384u);
    // From the fresh start (33, 23): east, east, south, south, west.
    EXPECT_EQ(player[KR_DS_PLAYER_XY - KR_DS_PLAYER_RECORD], 34);
    EXPECT_EQ(player[KR_DS_PLAYER_XY + 1 - KR_DS_PLAYER_RECORD], 25);
    EXPECT_EQ(player[KR_DS_ERA - KR_DS_PLAYER_RECORD], 3);
    EXPECT_EQ(player[KR_DS_SITE - KR_DS_PLAYER_RECORD], 0);
}

} // namespace
