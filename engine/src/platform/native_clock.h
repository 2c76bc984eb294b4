// The native clock's arithmetic and the operating-system layer under it: a monotonic
// high-resolution counter and a millisecond sleep.
#pragma once

#include <cstdint>

// The counter's frequency (counts a second) and its current value; false when it cannot be read.
bool kr_os_counter(int64_t *frequency, int64_t *value);
// Sleeps ms milliseconds (0 returns at once), resuming after interruptions.
void kr_os_sleep_ms(unsigned ms);

// PC timer ticks (1193182 / 65536 = 18.206 a second) for a counter value at a frequency; 0 for a
// frequency of 0 or less or a negative value.
uint64_t kr_native_ticks(int64_t frequency, int64_t value);
