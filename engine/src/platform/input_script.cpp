// The headless input: keys from the --script file, one per line.
#include <cstdio>
#include <cstdlib>

#include "machine/ctx.h"
#include "machine/replay.h"
#include "platform/key_script.h"

namespace {

kr_key_script *script_of(kr_ctx *ctx) {
    return static_cast<kr_key_script *>(ctx->input_state);
}

// A recorded CLOSE: the input ends as the window's does when it is closed.
int closed(kr_ctx *ctx) {
    kr_ctx_end(ctx, 1);
    ctx->window_closed = 1;
    return -1;
}

int script_init(kr_ctx *ctx) {
    char *text = nullptr;
    size_t size = 0;
    if (kr_key_script_read(ctx->opt.script_path, &text, &size, stderr) != 0) return -1;
    // The replay report lists the keys of the very bytes played (a pipe is read only once).
    kr_replay_set_keys(ctx, text, size);
    auto *s = static_cast<kr_key_script *>(std::calloc(1, sizeof(kr_key_script)));
    int rc = s ? kr_key_script_parse_text(s, text, size, ctx->opt.script_path, stderr) : -1;
    std::free(text);
    if (rc != 0) {
        std::free(s);
        return -1;
    }
    ctx->input_state = s;
    return 0;
}

int script_poll(kr_ctx *ctx, uint8_t key[2]) {
    kr_key_script *s = script_of(ctx);
    if (!s || s->next >= s->count) return -1;
    const uint8_t *e = s->entries[s->next++];
    ctx->script_pos = static_cast<int32_t>(s->next);
    if (e[0] == KR_SCRIPT_WAIT) return e[1] == KR_SCRIPT_CLOSE_MARK ? closed(ctx) : 0;
    key[0] = e[0];
    key[1] = 0;
    return 1;
}

int script_wait(kr_ctx *ctx, uint8_t key[2]) {
    kr_key_script *s = script_of(ctx);
    while (s && s->next < s->count) {
        const uint8_t *e = s->entries[s->next++];
        if (e[0] == KR_SCRIPT_WAIT && e[1] == KR_SCRIPT_CLOSE_MARK) return closed(ctx);
        if (e[0] == KR_SCRIPT_WAIT) continue;
        key[0] = e[0];
        key[1] = 0;
        return 1;
    }
    kr_ctx_clear_stop(ctx);
    return 0;
}

void script_shutdown(kr_ctx *ctx) {
    if (kr_key_script *s = script_of(ctx)) {
        kr_key_script_free(s);
        std::free(s);
    }
    ctx->input_state = nullptr;
}

} // namespace

const kr_input_ops kr_input_script = {
    .name = "script",
    .init = script_init,
    .poll = script_poll,
    .wait = script_wait,
    .shutdown = script_shutdown,
};
