// The counter and sleep of the native clock in the browser: the page's monotonic milliseconds,
// and a sleep that hands the browser its turn (the build is made with asyncify), so a game
// waiting for time or keys never stops the page.
#include <emscripten.h>

#include <cmath>

#include "platform/native_clock.h"

bool kr_os_counter(int64_t *frequency, int64_t *value) {
    double ms = emscripten_get_now();
    if (!(ms >= 0)) return false;
    *frequency = 1000000; // microseconds
    *value = static_cast<int64_t>(std::floor(ms * 1000.0));
    return true;
}

void kr_os_sleep_ms(unsigned ms) {
    emscripten_sleep(ms);
}
