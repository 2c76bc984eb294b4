// The counter and sleep of the native clock on POSIX systems: CLOCK_MONOTONIC in nanoseconds, and
// nanosleep.
#include <cerrno>
#include <ctime>

#include "platform/native_clock.h"

bool kr_os_counter(int64_t *frequency, int64_t *value) {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *frequency = 1000000000;
    *value = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

void kr_os_sleep_ms(unsigned ms) {
    if (ms == 0) return;
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
