// Speed of the file work behind the title and the world: PLAYER load and store, a sector map
// load by its first and its last candidate spelling, a picture decode, the character sheet.
// None of it is hot; the figures show what one call costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/pictures.h"
#include "files/save.h"
#include "files/world.h"
#include "game/overworld.h"
#include "game/status.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/frame.h"
#include "machine/state.h"
#include "machine/vram.h"

namespace {

// A temporary directory holding the named files, removed at the end of the benchmark.
struct Scratch {
    std::string dir;
    Scratch() {
        char tmpl[] = "/tmp/kr-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    void put(const std::string &name, size_t n) {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
        std::vector<uint8_t> bytes(n, 0x41);
        FILE *out = std::fopen((dir + "/" + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
};

void make_ctx(kr_ctx *ctx, const Scratch &s) {
    kr_ctx_reset(ctx);
    kr_vram_init(&ctx->vram);
    kr_state_init(ctx->ds);
    ctx->opt.save_dir = s.dir.c_str();
    ctx->opt.data_dir = s.dir.c_str();
    ctx->renderer = &kr_renderer_null;
}

void BM_PlayerLoad(benchmark::State &state) {
    Scratch s;
    s.put("PLAYER", 384);
    static kr_ctx ctx;
    make_ctx(&ctx, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_save_load(&ctx));
}
BENCHMARK(BM_PlayerLoad);

// Dominated by forcing the temporary to the disk before the rename.
void BM_PlayerStore(benchmark::State &state) {
    Scratch s;
    s.put("PLAYER", 384);
    static kr_ctx ctx;
    make_ctx(&ctx, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_save_store(&ctx));
}
BENCHMARK(BM_PlayerStore)->Unit(benchmark::kMicrosecond);

void BM_SectorMapLoad(benchmark::State &state) {
    Scratch s;
    // Argument 0: Earth, found as mapx30; 1: a planet with only MAPG31, the last of 8 spellings.
    bool planet = state.range(0) == 1;
    s.put(planet ? "MAPG31" : "mapx30", 4096);
    static kr_ctx ctx;
    make_ctx(&ctx, s);
    ctx.ds[KR_DS_PLANET] = planet ? 1 : 0;
    auto ow = std::make_unique<kr_overworld>();
    uint16_t sector = planet ? 0x0103 : 0x0003;
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_world_load(&ctx, ow.get(), 1, sector));
}
BENCHMARK(BM_SectorMapLoad)->Arg(0)->Arg(1);

void BM_PictureDecode(benchmark::State &state) {
    Scratch s;
    s.put("picdra", 16000);
    static kr_ctx ctx;
    make_ctx(&ctx, s);
    auto frame = std::make_unique<kr_frame>();
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_pic_blit(&ctx, "picdra", frame.get()));
}
BENCHMARK(BM_PictureDecode);

void BM_CharacterSheet(benchmark::State &state) {
    Scratch s;
    static kr_ctx ctx;
    make_ctx(&ctx, s);
    std::memset(ctx.ds + KR_DS_PLAYER_RECORD, 0x01, KR_PLAYER_RECORD_SIZE);
    for (auto _ : state)
        kr_status_draw_full(&ctx);
}
BENCHMARK(BM_CharacterSheet);

} // namespace
