// Every store under a failing file system: the Nth open, write, fsync, close, rename or
// directory sync fails with ENOSPC or EIO, once or from N on, for every N the store reaches.
// Each case must end in the store's failure result, with the old file byte-identical (after a
// failed directory sync, the complete new one: the rename was made) and no temporary left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/out_file.h"
#include "files/save.h"
#include "files/tiles_cache.h"
#include "files/world.h"
#include "files/world_copy.h"
#include "fs_fault.h"
#include "game/commit.h"
#include "game/overworld.h"
#include "game_support.h"
#include "machine/ds_map.h"
#include "machine/frame.h"
#include "machine/replay.h"
#include "machine/state.h"
#include "machine/tiles.h"
#include "machine/trace.h"

namespace {

using kr_test::file_exists;
using kr_test::GameCtx;
using kr_test::read_bytes;
using kr_test::write_bytes;

using bytes = std::vector<uint8_t>;

// One store: put_old lays the file as it was (absent when old is empty), run makes the store
// and answers its result code.
struct StoreCase {
    const char *name;
    std::function<std::string(GameCtx &)> target;
    std::function<bytes(GameCtx &)> put_old; // the old file's bytes, empty for no file
    std::function<int(GameCtx &)> run;
    int ok;
    std::vector<int> failures; // the results a failed store may give
};

struct Tally {
    int cases = 0;
    int injected = 0;
    int documented = 0;
};

Tally &tally() {
    static Tally t;
    return t;
}

std::string dir_of(const std::string &path) {
    return path.substr(0, path.rfind('/'));
}

bytes pattern(size_t n, int seed) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

void lay(const std::string &path, const bytes &old) {
    std::remove(path.c_str());
    if (!old.empty()) write_bytes(path, old);
}

// The clean store first (how many calls of each kind it makes, and what it writes), then every
// fault at every N it reaches.
void run_under_faults(const StoreCase &c) {
    GameCtx g;
    std::string target = c.target(g);
    bytes old = c.put_old(g);
    lay(target, old);
    kr_fault::disarm();
    ASSERT_EQ(c.run(g), c.ok) << c.name << ": the store without faults";
    int reached[KR_FS_OP_COUNT];
    for (int op = 0; op < KR_FS_OP_COUNT; ++op)
        reached[op] = kr_fault::calls(kr_fs_op(op));
    bytes fresh = read_bytes(target);
    ASSERT_NE(fresh, old) << c.name << ": the store changes the file";
    for (int op = 0; op < KR_FS_OP_COUNT; ++op) {
        ASSERT_GT(reached[op], 0) << c.name << " makes no " << kr_fault::op_name(kr_fs_op(op));
        for (int n = 1; n <= reached[op]; ++n)
            for (int error : {ENOSPC, EIO})
                for (bool from_on : {false, true}) {
                    lay(target, old);
                    kr_fault::plan p{kr_fs_op(op), n, error, from_on};
                    testing::internal::CaptureStderr();
                    kr_fault::arm(&p, 1);
                    int r = c.run(g);
                    int hit = kr_fault::injected();
                    kr_fault::disarm();
                    testing::internal::GetCapturedStderr();
                    std::string what = std::string(c.name) + ": " +
                                       kr_fault::op_name(kr_fs_op(op)) + " #" + std::to_string(n) +
                                       (from_on ? " on" : " once") + " " + std::strerror(error);
                    tally().cases++;
                    tally().injected += hit;
                    bool result_ok =
                        std::find(c.failures.begin(), c.failures.end(), r) != c.failures.end();
                    bytes now = file_exists(target) ? read_bytes(target) : bytes{};
                    bool file_ok = now == (op == KR_FS_OP_DIRSYNC ? fresh : old);
                    bool clean = kr_test::temporaries_in(dir_of(target)) == 0;
                    EXPECT_GT(hit, 0) << what;
                    EXPECT_TRUE(result_ok) << what << ": result " << r;
                    EXPECT_TRUE(file_ok) << what << ": the file holds " << now.size() << " bytes";
                    EXPECT_TRUE(clean) << what << ": a temporary was left";
                    if (hit > 0 && result_ok && file_ok && clean) tally().documented++;
                }
    }
}

void set_record(kr_ctx &ctx, char fill) {
    std::memset(ctx.ds + KR_DS_PLAYER_RECORD, fill, KR_PLAYER_RECORD_SIZE);
}

// A sector file with a tail beyond the engine's read, loaded and changed.
struct Sector {
    std::unique_ptr<kr_overworld> ow = std::make_unique<kr_overworld>();
};

StoreCase sector_case(const char *name, int is_map) {
    auto sector = std::make_shared<Sector>();
    const char *file = is_map ? "/mapx30" : "/monx30";
    size_t size = is_map ? KR_SECTOR_MAP_SIZE : KR_SECTOR_MONX_SIZE;
    return {name,
            [=](GameCtx &g) { return g.data() + file; },
            [=](GameCtx &g) {
                bytes old = pattern(size + 300, 3);
                write_bytes(g.data() + file, old);
                EXPECT_EQ(kr_world_load(&g.ctx, sector->ow.get(), is_map, 0x0003), 0);
                std::memset(is_map ? sector->ow->map : sector->ow->monx, 0x5A, size);
                return old;
            },
            [=](GameCtx &g) {
                if (is_map)
                    sector->ow->map_dirty = 1;
                else
                    sector->ow->monx_dirty = 1;
                int r = kr_world_store(&g.ctx, sector->ow.get(), is_map);
                int dirty = is_map ? sector->ow->map_dirty : sector->ow->monx_dirty;
                EXPECT_EQ(dirty, r == KR_WORLD_OK ? 0 : 1) << "a failed store stays to be written";
                return r;
            },
            KR_WORLD_OK,
            {KR_WORLD_IO}};
}

kr_frame &test_frame() {
    static kr_frame f;
    for (size_t i = 0; i < sizeof f.pixels; ++i)
        f.pixels[i] = static_cast<uint8_t>(i % 4);
    return f;
}

std::vector<StoreCase> store_cases() {
    std::vector<StoreCase> cases;
    cases.push_back({"PLAYER",
                     [](GameCtx &g) { return g.saves() + "/PLAYER"; },
                     [](GameCtx &) {
                         bytes old = pattern(KR_SAVE_FILE_SIZE, 1);
                         old[0] = 'A';
                         return old;
                     },
                     [](GameCtx &g) {
                         set_record(g.ctx, 'B');
                         return kr_save_store(&g.ctx);
                     },
                     0,
                     {3}});
    cases.push_back({"blank PLAYER",
                     [](GameCtx &g) { return g.saves() + "/PLAYER"; },
                     [](GameCtx &) { return bytes{}; },
                     [](GameCtx &g) { return kr_save_ensure(&g.ctx); },
                     1,
                     {3}});
    cases.push_back(sector_case("map", 1));
    cases.push_back(sector_case("creature file", 0));
    cases.push_back({"tile cache",
                     [](GameCtx &g) { return g.saves() + "/tiles.krtl"; },
                     [](GameCtx &) { return pattern(KR_TILE_CACHE_SIZE, 9); },
                     [](GameCtx &g) {
                         auto set = std::make_unique<kr_tileset>();
                         std::memset(set.get(), 0x33, sizeof *set);
                         return kr_tiles_cache_store((g.saves() + "/tiles.krtl").c_str(),
                                                     set.get());
                     },
                     0,
                     {KR_TILES_IO}});
    cases.push_back({"frame picture",
                     [](GameCtx &g) { return g.saves() + "/frame.ppm"; },
                     [](GameCtx &) { return pattern(100, 4); },
                     [](GameCtx &g) {
                         uint8_t palette[16 * 3] = {0, 0, 0, 255, 255, 255, 9, 9, 9, 80, 80, 80};
                         return kr_frame_write_ppm(&test_frame(),
                                                   (g.saves() + "/frame.ppm").c_str(), palette);
                     },
                     0,
                     {-1}});
    cases.push_back({"replay report",
                     [](GameCtx &g) { return g.saves() + "/report.json"; },
                     [](GameCtx &) { return pattern(50, 5); },
                     [](GameCtx &g) {
                         kr_replay_begin(&g.ctx);
                         int r = kr_replay_write(&g.ctx, (g.saves() + "/report.json").c_str());
                         kr_replay_end(&g.ctx);
                         return r;
                     },
                     0,
                     {-1}});
    // The text outputs: the call trace (written as the run goes, put in place at its end) and
    // the DS dump (what every other output opened and committed by files/out_file.h does).
    cases.push_back({"call trace",
                     [](GameCtx &g) { return g.saves() + "/trace.txt"; },
                     [](GameCtx &) { return pattern(80, 6); },
                     [](GameCtx &g) {
                         kr_out_file file;
                         if (kr_trace_open(&g.ctx, (g.saves() + "/trace.txt").c_str(), &file) != 0)
                             return -1;
                         for (int i = 0; i < 200; ++i)
                             kr_trace(&g.ctx, "char_print", "51FD", "%d", i);
                         return kr_trace_finish(&g.ctx, &file);
                     },
                     0,
                     {-1}});
    cases.push_back({"DS dump",
                     [](GameCtx &g) { return g.saves() + "/ds.txt"; },
                     [](GameCtx &) { return pattern(60, 7); },
                     [](GameCtx &g) {
                         kr_out_file out;
                         if (kr_out_open(&out, (g.saves() + "/ds.txt").c_str()) != 0) return -1;
                         if (kr_state_write_dump(g.ctx.ds, out.stream) != 0) {
                             kr_out_abandon(&out);
                             return -1;
                         }
                         return kr_out_commit(&out);
                     },
                     0,
                     {-1}});
    // The world copy's record of what it copied: the copy's one file is as in the source, so the
    // record is the only store.
    cases.push_back({"world copy record",
                     [](GameCtx &g) { return g.saves() + "/" + KR_COPY_RECORD; },
                     [](GameCtx &g) {
                         write_bytes(g.data() + "/mapx30", pattern(64, 8));
                         write_bytes(g.saves() + "/mapx30", pattern(64, 8));
                         return pattern(40, 9);
                     },
                     [](GameCtx &g) {
                         kr_copy_report report{};
                         return kr_world_copy_sync(g.data().c_str(), g.saves().c_str(), &report);
                     },
                     0,
                     {-1}});
    return cases;
}

TEST(Faults, EveryStoreAtEveryCall) {
    for (const StoreCase &c : store_cases()) {
        SCOPED_TRACE(c.name);
        run_under_faults(c);
    }
}

// The directory refuses the temporary (EACCES on its open): PLAYER is rewritten in place, and
// a fault there still ends in a reported failure with the file whole, old or new.
TEST(Faults, PlayerRewrittenInPlace) {
    GameCtx g;
    std::string path = g.saves() + "/PLAYER";
    bytes old = pattern(KR_SAVE_FILE_SIZE, 2);
    old[0] = 'A';
    kr_fault::plan refuse{KR_FS_OP_OPEN, 2, EACCES, false}; // the read of the old file is #1
    lay(path, old);
    set_record(g.ctx, 'C');
    testing::internal::CaptureStderr();
    kr_fault::arm(&refuse, 1);
    ASSERT_EQ(kr_save_store(&g.ctx), 0);
    int reached[KR_FS_OP_COUNT];
    for (int op = 0; op < KR_FS_OP_COUNT; ++op)
        reached[op] = kr_fault::calls(kr_fs_op(op));
    kr_fault::disarm();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("was not atomic"), std::string::npos);
    bytes fresh = read_bytes(path);
    for (int op : {KR_FS_OP_OPEN, KR_FS_OP_WRITE, KR_FS_OP_FSYNC, KR_FS_OP_CLOSE}) {
        for (int n = op == KR_FS_OP_OPEN ? 3 : 1; n <= reached[op]; ++n)
            for (bool from_on : {false, true}) {
                lay(path, old);
                kr_fault::plan p[2] = {refuse, {kr_fs_op(op), n, EIO, from_on}};
                testing::internal::CaptureStderr();
                kr_fault::arm(p, 2);
                int r = kr_save_store(&g.ctx);
                kr_fault::disarm();
                testing::internal::GetCapturedStderr();
                bytes now = read_bytes(path);
                tally().cases++;
                tally().injected += 2;
                EXPECT_TRUE(r == 2 || r == 3) << kr_fault::op_name(kr_fs_op(op)) << " #" << n;
                EXPECT_TRUE(now == old || now == fresh)
                    << kr_fault::op_name(kr_fs_op(op)) << " #" << n;
                if ((r == 2 || r == 3) && (now == old || now == fresh)) tally().documented++;
            }
    }
}

// The commit step: a sector file that cannot be written is said, held in memory and written by
// the next commit; PLAYER is either stored or said to have failed. Nothing is lost either way.
TEST(Faults, CommitHoldsWhatItCannotWrite) {
    for (int op = 0; op < KR_FS_OP_COUNT; ++op)
        for (int n = 1; n <= 6; ++n) {
            GameCtx g;
            kr_ctx &ctx = g.ctx;
            std::string map = g.data() + "/mapx32", player = g.saves() + "/PLAYER";
            write_bytes(map, bytes(KR_SECTOR_MAP_SIZE, 0x11));
            write_bytes(g.data() + "/monx32", bytes(KR_SECTOR_MONX_SIZE, 0x22));
            auto ow = std::make_unique<kr_overworld>();
            ASSERT_EQ(kr_world_load(&ctx, ow.get(), 1, 0x0203), 0);
            ASSERT_EQ(kr_world_load(&ctx, ow.get(), 0, 0x0203), 0);
            ctx.ds[KR_DS_PLAYER_NAME] = 'R';
            ow->cur_era = 3; // a town's sector (site 2): the message names both digits
            ow->cur_site = 2;
            ow->map[7] = ow->map_base[7] = 0x99;
            ow->map_dirty = 1;
            kr_fault::plan p{kr_fs_op(op), n, ENOSPC, true};
            testing::internal::CaptureStderr();
            kr_fault::arm(&p, 1);
            int r = save_body(&ctx, ow.get());
            bool hit = kr_fault::injected() > 0;
            kr_fault::disarm();
            std::string err = testing::internal::GetCapturedStderr();
            if (!hit) continue;
            tally().cases++;
            tally().injected++;
            bytes m = read_bytes(map);
            bool said = err.find("kr: could not write") != std::string::npos;
            EXPECT_TRUE(said) << kr_fault::op_name(kr_fs_op(op)) << " #" << n << ": " << err;
            if (err.find("of sector") != std::string::npos) {
                EXPECT_NE(err.find("of sector 32 "), std::string::npos) << err;
            }
            EXPECT_TRUE(m[7] == 0x11 || m[7] == 0x99);
            EXPECT_EQ(r != 0, err.find("PLAYER") != std::string::npos);
            // The next commit, on a sound disk, writes what waited.
            ASSERT_EQ(save_body(&ctx, ow.get()), 0);
            EXPECT_EQ(read_bytes(map)[7], 0x99);
            EXPECT_EQ(read_bytes(player)[0], 'R');
            EXPECT_EQ(ow->map_dirty, 0);
            if (said && read_bytes(map)[7] == 0x99) tally().documented++;
        }
}

// The figures for scripts/reliability.sh.
TEST(Faults, Summary) {
    std::printf("faults: %d cases, %d injected, %d as documented\n", tally().cases,
                tally().injected, tally().documented);
    EXPECT_EQ(tally().cases, tally().documented);
}

} // namespace
