#include "platform/tone.h"

kr_tone kr_tone_plan(unsigned divisor, unsigned ms, int rate) {
    if (divisor == 0 || ms == 0 || rate <= 0) return {0, 0};
    unsigned freq = 1193182u / divisor; // the PIT's input clock over the divisor
    if (freq < 30 || freq > 11000) return {0, 0};
    uint64_t scaled = static_cast<uint64_t>(ms) * static_cast<uint64_t>(rate);
    if (scaled < 1000) return {0, 0};
    auto half = static_cast<int32_t>(static_cast<unsigned>(rate) / freq);
    if (half < 2) return {0, 0};
    uint64_t n = scaled / 1000, cap = 5 * static_cast<uint64_t>(rate);
    return {static_cast<int32_t>(n < cap ? n : cap), half};
}

// The sign flips every half samples, so a period lasts 2 x half samples: the heard pitch is about
// one octave below the speaker's.
void kr_tone_fill(int16_t *out, int32_t first, int32_t count, int32_t half, int16_t level) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = ((first + i) / half) % 2 == 0 ? level : static_cast<int16_t>(-level);
}

int16_t kr_tone_level(int volume) {
    if (volume <= 0) return 0;
    if (volume >= 100) return KR_TONE_LEVEL;
    return static_cast<int16_t>(KR_TONE_LEVEL * volume / 100);
}
