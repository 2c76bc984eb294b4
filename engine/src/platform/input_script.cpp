// The headless input: keys from the --script file, one per line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/fs.h"
#include "machine/ctx.h"
#include "machine/replay.h"
#include "platform/key_script.h"

namespace {

kr_key_script *script_of(kr_ctx *ctx) { return static_cast<kr_key_script *>(ctx->input_state); }

// MEND: the script is read whole under a bound, never blocking in the open: /dev/zero was read
// for ever, and a named pipe no program writes to held the run in its open. A pipe is read as
// long as something comes through it.
constexpr size_t SCRIPT_MAX = 16 << 20; // bytes; a script of millions of keys is far less
constexpr int PIPE_IDLE_MS = 10000;

int script_init(kr_ctx *ctx) {
    const char *path = ctx->opt.script_path ? ctx->opt.script_path : "(null)";
    char *text = nullptr;
    size_t size = 0;
    kr_input_result read = kr_fs_read_input(ctx->opt.script_path, SCRIPT_MAX, true, PIPE_IDLE_MS,
                                            &text, &size);
    switch (read) {
    case KR_INPUT_OK: break;
    case KR_INPUT_OPEN: std::fprintf(stderr, "kr: cannot open script '%s'\n", path); return -1;
    case KR_INPUT_KIND:
        std::fprintf(stderr, "kr: cannot read script '%s': %s\n", path,
                     errno == EISDIR ? std::strerror(errno) : "not a file, a device or a pipe");
        return -1;
    case KR_INPUT_TOO_LARGE:
        std::fprintf(stderr, "kr: script '%s' is larger than any key script (%zu MiB); not played\n",
                     path, SCRIPT_MAX >> 20);
        return -1;
    case KR_INPUT_IDLE:
        std::fprintf(stderr,
                     "kr: script '%s' is a pipe through which nothing came for %d s; not played\n",
                     path, PIPE_IDLE_MS / 1000);
        return -1;
    default:
        // MEND: a script that cannot be read (a read error part-way) was played as a shortened
        // one; it ends the start like a script that does not open.
        std::fprintf(stderr, "kr: cannot read script '%s': %s\n", path, std::strerror(errno ? errno : EIO));
        return -1;
    }
    // The replay report lists the keys of the very bytes played (a pipe is read only once).
    kr_replay_set_keys(ctx, text, size);
    FILE *in = size ? fmemopen(text, size, "r") : nullptr;
    auto *s = static_cast<kr_key_script *>(std::calloc(1, sizeof(kr_key_script)));
    int rc = s ? 0 : -1;
    if (s && in) rc = kr_key_script_parse(s, in, ctx->opt.script_path, stderr);
    if (in) std::fclose(in);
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
    ctx->quit = 0;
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
