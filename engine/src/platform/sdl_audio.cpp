// The speaker's tones as a square wave, queued on an SDL playback stream. SDL plays the queue on
// its own thread; the engine only appends to it and never waits for it.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "machine/ctx.h"
#include "platform/sdl_api.h"
#include "platform/tone.h"

namespace {

struct kr_sdl_audio_state {
    SDL_AudioStream *stream;
    SDL_AudioDeviceID device;
    int32_t enabled; // 1 once the stream is open
    int32_t rate;    // the rate the stream was opened with
};

// Standard error sent to /dev/null while it lives. Without a sound device the audio libraries
// under SDL (ALSA above all) print a page of their own complaints there; the one line of
// say_silent tells the player what matters. Windows' audio drivers print nothing.
#ifdef _WIN32
class muted_stderr {};
#else
class muted_stderr {
  public:
    muted_stderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~muted_stderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
    }
    muted_stderr(const muted_stderr &) = delete;
    muted_stderr &operator=(const muted_stderr &) = delete;

  private:
    int saved_;
};
#endif

void say_silent() {
    std::fprintf(stderr, "sdl audio: %s (continuing silent)\n", SDL_GetError());
}

// Never fails: without a device the run goes on silent.
// The audio subsystem and the default playback stream, with the libraries' own chatter muted
// (MEND: one line says the run is silent, not a page of messages); null on failure.
SDL_AudioStream *open_stream(bool *subsystem) {
    [[maybe_unused]] muted_stderr quiet;
    *subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!*subsystem) return nullptr;
    const SDL_AudioSpec wanted = {.format = SDL_AUDIO_S16LE, .channels = 1, .freq = KR_TONE_RATE};
    return SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &wanted, nullptr, nullptr);
}

int sdl_audio_init(kr_ctx *ctx) {
    bool subsystem = false;
    SDL_AudioStream *stream = open_stream(&subsystem);
    if (!subsystem) {
        say_silent();
        return 0;
    }
    if (!stream) {
        say_silent();
        SDL_QuitSubSystem(SDL_INIT_AUDIO); // MEND: a silent start keeps no subsystem
        return 0;
    }
    auto *s = static_cast<kr_sdl_audio_state *>(std::calloc(1, sizeof(kr_sdl_audio_state)));
    if (!s) {
        SDL_DestroyAudioStream(stream);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    s->stream = stream;
    s->device = SDL_GetAudioStreamDevice(stream);
    s->enabled = 1;
    s->rate = KR_TONE_RATE;
    ctx->audio_state = s;
    if (!SDL_ResumeAudioDevice(s->device)) say_silent(); // the tones are still queued
    return 0;
}

// Queues the tone in pieces from a small buffer; returns at once.
void sdl_tone(kr_ctx *ctx, uint16_t divisor, unsigned ms) {
    auto *s = static_cast<kr_sdl_audio_state *>(ctx->audio_state);
    if (!s || !s->enabled) return;
    int16_t level = ctx->opt.mute ? 0 : kr_tone_level(ctx->opt.volume);
    if (level == 0) return; // nothing queued, so a muted tone takes no time either
    kr_tone tone = kr_tone_plan(divisor, ms, s->rate);
    int16_t piece[2048];
    for (int32_t first = 0; first < tone.samples; first += 2048) {
        int32_t n = tone.samples - first < 2048 ? tone.samples - first : 2048;
        kr_tone_fill(piece, first, n, tone.half, level);
        if constexpr (std::endian::native == std::endian::big) // the stream takes little-endian
            for (int32_t i = 0; i < n; ++i) {
                auto v = static_cast<uint16_t>(piece[i]);
                piece[i] = static_cast<int16_t>(static_cast<uint16_t>(v >> 8 | v << 8));
            }
        SDL_PutAudioStreamData(s->stream, piece, n * 2); // a failure to queue only loses the tone
    }
}

void sdl_audio_shutdown(kr_ctx *ctx) {
    auto *s = static_cast<kr_sdl_audio_state *>(ctx->audio_state);
    if (!s) return;
    SDL_DestroyAudioStream(s->stream);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::free(s);
    ctx->audio_state = nullptr;
}

} // namespace

const kr_audio_ops kr_audio_sdl = {
    .name = "sdl",
    .init = sdl_audio_init,
    .tone = sdl_tone,
    .shutdown = sdl_audio_shutdown,
};
