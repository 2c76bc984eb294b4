// The speaker's tones through the page's Web Audio: each tone a square wave of the same samples
// the window plays, queued after the one before. The page starts its audio on the first key, as
// browsers require; tones before that are dropped.
#include <emscripten.h>

#include <cstdlib>

#include "machine/ctx.h"
#include "platform/tone.h"

namespace {

EM_JS(void, web_play, (const int16_t *samples, int count, int rate), {
    if (Module.krPage)
        Module.krPage.tone(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});

void web_tone(kr_ctx *, uint16_t divisor, unsigned ms) {
    kr_tone tone = kr_tone_plan(divisor, ms, KR_TONE_RATE);
    if (tone.samples <= 0) return;
    auto *samples = static_cast<int16_t *>(std::malloc(static_cast<size_t>(tone.samples) * 2));
    if (!samples) return;
    kr_tone_fill(samples, 0, tone.samples, tone.half);
    web_play(samples, tone.samples, KR_TONE_RATE);
    std::free(samples);
}

} // namespace

const kr_audio_ops kr_audio_web = {
    .name = "web",
    .init = nullptr,
    .tone = web_tone,
    .shutdown = nullptr,
};
