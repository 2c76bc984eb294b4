// Speed of the shops' price rule: a typical price (a few BCD additions) and the longest one,
// value 0 with an eight-bit attribute sum, whose loop runs through all 65536 terms.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/commerce.h"

namespace {

void BM_PriceTypical(benchmark::State &state) {
    uint8_t v = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kr_price_from_stats(v, 0x25, 0x20));
        v = static_cast<uint8_t>(v % 12 + 1);
    }
}
BENCHMARK(BM_PriceTypical);

void BM_PriceLongest(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kr_price_from_stats(0, 0x80, 0x00));
}
BENCHMARK(BM_PriceLongest);

} // namespace
