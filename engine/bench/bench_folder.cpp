// What a start costs beside the game itself: the check of a complete game folder
// (kr --check-data) and the refresh of the player's world copy when nothing changed, which
// every start of an installed kr with no game folder runs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files/data_check.h"
#include "files/world_copy.h"
#include "machine/ctx.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    std::string dir;
    Folder() {
        char tmpl[] = "/tmp/kr-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp/kr-bench";
        fs::copy(KR_WORLD_DIR, dir + "/world");
    }
    ~Folder() { fs::remove_all(dir); }
};

void BM_CheckDataCompleteWorld(benchmark::State &state) {
    Folder f;
    static kr_ctx ctx;
    kr_ctx_reset(&ctx);
    std::string world = f.dir + "/world", saves = f.dir + "/saves";
    ctx.opt.data_dir = world.c_str();
    ctx.opt.save_dir = saves.c_str();
    ctx.opt.cleanroom = 1;
    for (auto _ : state) {
        kr_check_summary sum;
        benchmark::DoNotOptimize(kr_check_data(&ctx, nullptr, nullptr, &sum));
    }
}
BENCHMARK(BM_CheckDataCompleteWorld)->Unit(benchmark::kMillisecond);

void BM_WorldCopySyncUnchanged(benchmark::State &state) {
    Folder f;
    std::string src = f.dir + "/world", copy = f.dir + "/copy";
    kr_copy_report r;
    kr_world_copy_sync(src.c_str(), copy.c_str(), &r);
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_world_copy_sync(src.c_str(), copy.c_str(), &r));
    state.counters["files"] = r.same;
}
BENCHMARK(BM_WorldCopySyncUnchanged)->Unit(benchmark::kMillisecond);

} // namespace
