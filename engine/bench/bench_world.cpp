// Speed of the world generator's build step on the project's own world: reading and parsing the
// sources, then checking the rules and building the byte images.
#include <benchmark/benchmark.h>

#include "world_gen.h"

namespace {

void BM_WorldLoad(benchmark::State &state) {
    for (auto _ : state) {
        kr_wg_sources s;
        kr_wg_diag d;
        kr_wg_load(KR_WORLD_SOURCES, &s, &d);
        benchmark::DoNotOptimize(s.sectors.size());
    }
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);

void BM_WorldCheckAndBuild(benchmark::State &state) {
    kr_wg_sources s;
    kr_wg_diag d;
    kr_wg_load(KR_WORLD_SOURCES, &s, &d);
    if (!kr_wg_ok(&d)) state.SkipWithError("the world's sources do not load");
    for (auto _ : state) {
        kr_wg_diag faults;
        kr_wg_check(&s, &faults);
        benchmark::DoNotOptimize(kr_wg_build(&s).size());
    }
}
BENCHMARK(BM_WorldCheckAndBuild)->Unit(benchmark::kMillisecond);

} // namespace
