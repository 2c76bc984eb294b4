// The bell: the terminal's BEL byte stands in for the speaker. Pitch and duration are not rendered.
#include <cstdio>
#include <cstdlib>

#include "machine/ctx.h"

namespace {

struct kr_beep_state {
    int32_t enabled;
};

int beep_init(kr_ctx *ctx) {
    auto *s = static_cast<kr_beep_state *>(std::calloc(1, sizeof(kr_beep_state)));
    if (!s) return -1;
    s->enabled = ctx->opt.headless ? 0 : 1;
    ctx->audio_state = s;
    return 0;
}

// Never waits: one BEL for every audible tone, however long.
void beep_tone(kr_ctx *ctx, uint16_t divisor, unsigned) {
    auto *s = static_cast<kr_beep_state *>(ctx->audio_state);
    if (!s) return;
    bool silent = ctx->opt.mute || ctx->opt.volume <= 0;
    if (s->enabled && divisor != 0 && !silent) std::fputc(0x07, stderr);
    std::fflush(stderr);
}

void beep_shutdown(kr_ctx *ctx) {
    std::free(ctx->audio_state);
    ctx->audio_state = nullptr;
}

} // namespace

const kr_audio_ops kr_audio_beep = {
    .name = "beep",
    .init = beep_init,
    .tone = beep_tone,
    .shutdown = beep_shutdown,
};
