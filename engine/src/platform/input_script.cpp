// The headless input: keys from the --script file, one per line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/ctx.h"
#include "platform/key_script.h"

namespace {

kr_key_script *script_of(kr_ctx *ctx) { return static_cast<kr_key_script *>(ctx->input_state); }

int script_init(kr_ctx *ctx) {
    FILE *in = ctx->opt.script_path ? std::fopen(ctx->opt.script_path, "r") : nullptr;
    if (!in) {
        std::fprintf(stderr, "kr: cannot open script '%s'\n",
                     ctx->opt.script_path ? ctx->opt.script_path : "(null)");
        return -1;
    }
    auto *s = static_cast<kr_key_script *>(std::calloc(1, sizeof(kr_key_script)));
    if (!s) {
        std::fclose(in);
        return -1;
    }
    errno = 0;
    int rc = kr_key_script_parse(s, in, ctx->opt.script_path, stderr);
    int error = errno;
    // MEND: a script that cannot be read (a directory, a read error part-way) was played as an
    // empty or shortened one; it ends the start like a script that does not open.
    if (rc == 0 && std::ferror(in)) {
        std::fprintf(stderr, "kr: cannot read script '%s': %s\n", ctx->opt.script_path,
                     std::strerror(error ? error : EIO));
        kr_key_script_free(s);
        rc = -1;
    }
    std::fclose(in);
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
    if (e[0] == KR_SCRIPT_WAIT) return 0;
    key[0] = e[0];
    key[1] = 0;
    return 1;
}

int script_wait(kr_ctx *ctx, uint8_t key[2]) {
    kr_key_script *s = script_of(ctx);
    while (s && s->next < s->count) {
        const uint8_t *e = s->entries[s->next++];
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
