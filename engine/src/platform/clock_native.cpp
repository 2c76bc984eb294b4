// The native clock of a live run: PC timer ticks from the operating system's monotonic counter,
// and real sleeps. The table keeps the name "win32" by which the state JSON knows this clock.
// MEND: on POSIX systems the counter and the sleep are those of the system (os_clock.cpp), not
// QueryPerformanceCounter and Sleep, which only the Windows build uses (os_clock_win32.cpp);
// the tick arithmetic is unchanged.
#include "machine/ctx.h"
#include "platform/native_clock.h"

uint64_t kr_native_ticks(int64_t frequency, int64_t value) {
    if (frequency <= 0 || value < 0) return 0;
    auto f = static_cast<uint64_t>(frequency), n = static_cast<uint64_t>(value);
    // Split so that the product cannot overflow: whole seconds, then the remainder.
    uint64_t us = (n / f) * 1000000u + ((n % f) * 1000000u) / f;
    return (us * 18206u) / 1000000000u;
}

namespace {

uint64_t native_tick(kr_ctx *) {
    int64_t f = 0, n = 0;
    if (!kr_os_counter(&f, &n)) return 0;
    return kr_native_ticks(f, n);
}

// A demonstration may play faster than it was played.
void native_sleep(kr_ctx *ctx, unsigned ms) {
    kr_os_sleep_ms(ctx->opt.demo_speed > 1 ? ms / static_cast<unsigned>(ctx->opt.demo_speed) : ms);
}

} // namespace

const kr_clock_ops kr_clock_win32 = {
    .name = "win32",
    .init = nullptr,
    .tick = native_tick,
    .sleep_ms = native_sleep,
    .shutdown = nullptr,
};
