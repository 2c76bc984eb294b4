// Opening the tiles at start-up: the SHA-256 of a 40 KB executable and a valid cache.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_exe.h"
#include "files/tiles_cache.h"
#include "machine/ctx.h"
#include "machine/sha256.h"
#include "machine/tiles.h"

namespace {

// Times kr_tiles_open on its cached path. One temporary folder is both data and save directory,
// and an untimed first call fills the cache that the timed calls then read.
void BM_TilesOpenFromCache(benchmark::State &state) {
    char dir[] = "/tmp/kr-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so dir must be a writable array; afterwards it holds the
    // real path, which ctx keeps using by pointer.
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string exe = std::string(dir) + "/MORVANIA.EXE";
    std::string bytes = kr_test::fake_exe(40960);
    if (FILE *f = std::fopen(exe.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    auto ctx = std::make_unique<kr_ctx>();
    kr_ctx_reset(ctx.get());
    ctx->opt.data_dir = dir;
    ctx->opt.save_dir = dir;
    auto set = std::make_unique<kr_tileset>();
    kr_tiles_open(ctx.get(), set.get(), nullptr, 0, nullptr, 0); // extracts and writes the cache
    for (auto _ : state) {
        int r = kr_tiles_open(ctx.get(), set.get(), nullptr, 0, nullptr, 0);
        // A pass that failed or did not come from the cache would time other work, so it is
        // reported as an error.
        if (r != 0 || !set->from_cache) state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(set->bitmaps[0]);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TilesOpenFromCache)->Unit(benchmark::kMicrosecond);

// The digest alone, for comparison.
void BM_Sha256Of40K(benchmark::State &state) {
    // The same 40960 bytes as the executable above, built outside the loop, so that the two
    // timings can be compared.
    std::string bytes = kr_test::fake_exe(40960);
    uint8_t digest[32];
    for (auto _ : state) {
        kr_sha256 s;
        kr_sha256_init(&s);
        kr_sha256_update(&s, bytes.data(), bytes.size());
        kr_sha256_final(&s, digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_Sha256Of40K)->Unit(benchmark::kMicrosecond);

} // namespace
