// The PC speaker's tone as a square wave of signed 16-bit samples, free of any audio library.
#pragma once

#include <cstdint>

inline constexpr int KR_TONE_RATE = 22050;     // samples a second
inline constexpr int16_t KR_TONE_LEVEL = 9000; // the wave's two levels are +9000 and -9000

struct kr_tone {
    int32_t samples; // 0: the tone is silent
    int32_t half;    // samples between two sign changes
};

// The tone for a PIT divisor and a duration at a sample rate: silent for a divisor or duration
// of 0, for a pitch outside 30..11000 Hz, for less than one sample, or for a half-period of
// fewer than 2 samples; never longer than five seconds.
kr_tone kr_tone_plan(unsigned divisor, unsigned ms, int rate);

// The wave's level at a volume of 0 (silent) to 100 (KR_TONE_LEVEL), proportionally.
int16_t kr_tone_level(int volume);

// Samples first .. first + count - 1 of the tone's wave, between +level and -level.
void kr_tone_fill(int16_t *out, int32_t first, int32_t count, int32_t half,
                  int16_t level = KR_TONE_LEVEL);
