// The demonstration of a recorded session (--demo FILE): the recording's keys in the window, and
// the window's own keys only to stop it. The game waits as it did when the session was played,
// so the native clock gives the session its pace (--demo-speed divides the waits).
#include <cstdio>
#include <cstdlib>

#include "machine/ctx.h"
#include "platform/key_script.h"

namespace {

struct demo_input {
    kr_key_script script;
    bool stopped; // a key was pressed, the window closed, or the recording is over
};

demo_input *demo_of(kr_ctx *ctx) {
    return static_cast<demo_input *>(ctx->input_state);
}

int demo_init(kr_ctx *ctx) {
    auto *d = static_cast<demo_input *>(std::calloc(1, sizeof(demo_input)));
    if (!d) return -1;
    if (kr_key_script_load(&d->script, ctx->opt.demo_path, stderr) != 0 ||
        kr_input_sdl.init(ctx) != 0) {
        kr_key_script_free(&d->script);
        std::free(d);
        return -1;
    }
    ctx->input_state = d;
    return 0;
}

// The demonstration ends: the game's input is over, and the run ends as a script's does.
int stop(kr_ctx *ctx, demo_input *d, const char *why) {
    if (!d->stopped) std::fprintf(stderr, "kr: the demonstration %s\n", why);
    d->stopped = true;
    kr_ctx_clear_stop(ctx);
    ctx->window_closed = 0;
    return -1;
}

// The window first: any key, or its close, stops the demonstration.
bool interrupted(kr_ctx *ctx) {
    uint8_t key[2];
    int r = kr_input_sdl.poll(ctx, key);
    return r != 0;
}

// The next entry of the recording: 1 a key, 0 a WAIT, -1 the recorded close, -2 the end.
int next_entry(kr_ctx *ctx, demo_input *d, uint8_t key[2], bool skip_waits) {
    kr_key_script &s = d->script;
    while (s.next < s.count) {
        const uint8_t *e = s.entries[s.next++];
        if (e[0] == KR_SCRIPT_WAIT && e[1] == KR_SCRIPT_CLOSE_MARK) {
            kr_ctx_end(ctx, 1);
            ctx->window_closed = 1;
            return -1;
        }
        if (e[0] == KR_SCRIPT_WAIT && skip_waits) continue;
        if (e[0] == KR_SCRIPT_WAIT) return 0;
        key[0] = e[0];
        key[1] = 0;
        return 1;
    }
    return -2;
}

int demo_poll(kr_ctx *ctx, uint8_t key[2]) {
    demo_input *d = demo_of(ctx);
    if (!d || d->stopped) return -1;
    if (interrupted(ctx)) return stop(ctx, d, "stopped at a key");
    int r = next_entry(ctx, d, key, false);
    ctx->script_pos = static_cast<int32_t>(d->script.next); // as the key-script input counts
    return r == -2 ? stop(ctx, d, "is over") : r;
}

int demo_wait(kr_ctx *ctx, uint8_t key[2]) {
    demo_input *d = demo_of(ctx);
    if (!d || d->stopped) return -1;
    if (interrupted(ctx)) return stop(ctx, d, "stopped at a key");
    int r = next_entry(ctx, d, key, true);
    return r == -2 ? stop(ctx, d, "is over") : r;
}

void demo_shutdown(kr_ctx *ctx) {
    if (demo_input *d = demo_of(ctx)) {
        kr_key_script_free(&d->script);
        std::free(d);
    }
    ctx->input_state = nullptr;
    if (kr_input_sdl.shutdown) kr_input_sdl.shutdown(ctx);
}

} // namespace

const kr_input_ops kr_input_demo = {
    .name = "demo",
    .init = demo_init,
    .poll = demo_poll,
    .wait = demo_wait,
    .shutdown = demo_shutdown,
};
