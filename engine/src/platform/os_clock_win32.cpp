// The counter and sleep of the native clock on Windows: QueryPerformanceCounter with its
// frequency, and Sleep.
#include <windows.h>

#include "platform/native_clock.h"

bool kr_os_counter(int64_t *frequency, int64_t *value) {
    LARGE_INTEGER f, n;
    if (!QueryPerformanceFrequency(&f) || !QueryPerformanceCounter(&n)) return false;
    *frequency = f.QuadPart;
    *value = n.QuadPart;
    return true;
}

void kr_os_sleep_ms(unsigned ms) {
    if (ms != 0) Sleep(ms);
}
