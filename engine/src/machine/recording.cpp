#include "machine/recording.h"

#include <cstdlib>

#include "machine/ctx.h"

struct kr_recording {
    FILE *out;
    uint64_t idle;   // polls without a key since the last line
    int32_t entries; // script entries written, as a replay will count them
    bool failed;
};

namespace {

void put(kr_recording *r, const char *line) {
    if (std::fputs(line, r->out) < 0 || std::fputc('\n', r->out) < 0) r->failed = true;
}

void put_idle(kr_recording *r) {
    if (!r->idle) return;
    char line[32];
    if (r->idle == 1)
        std::snprintf(line, sizeof line, "WAIT");
    else
        std::snprintf(line, sizeof line, "WAIT*%llu", static_cast<unsigned long long>(r->idle));
    r->idle = 0;
    put(r, line);
}

// One line the replay will consume, written through to the file.
void put_entry(kr_recording *r, const char *line) {
    put_idle(r);
    put(r, line);
    if (std::fflush(r->out) != 0) r->failed = true;
    r->entries++;
}

void put_key(kr_recording *r, const uint8_t key[2]) {
    char token[8];
    kr_recording_token(key[0], token);
    if (token[0]) put_entry(r, token);
}

} // namespace

void kr_recording_token(uint8_t code, char out[8]) {
    struct named {
        uint8_t code;
        const char *name;
    };
    // The key script's names of the keys the window sends.
    static constexpr named NAMES[] = {
        {0x20, "SP"}, {0x0D, "CR"}, {0x09, "TAB"}, {0x1B, "ESC"}, {0x08, "BS"}};
    for (const named &n : NAMES)
        if (n.code == code) {
            std::snprintf(out, 8, "%s", n.name);
            return;
        }
    if (code == 0xFF)
        out[0] = 0;
    else if (code > ' ' && code < 0x7F && code != '#')
        std::snprintf(out, 8, "%c", code);
    else
        std::snprintf(out, 8, "0x%02X", code);
}

int kr_recording_begin(kr_ctx *ctx, FILE *out, const char *options, const char *comment) {
    auto *r = static_cast<kr_recording *>(std::calloc(1, sizeof(kr_recording)));
    if (!r) return -1;
    r->out = out;
    bool ok = std::fprintf(out, "%s %s\n# %s\n", KR_RECORDING_MARK, options, comment) > 0 &&
              std::fflush(out) == 0;
    if (!ok) {
        std::free(r);
        return -1;
    }
    ctx->recording = r;
    return 0;
}

void kr_recording_poll(kr_ctx *ctx, int result, const uint8_t key[2]) {
    kr_recording *r = ctx->recording;
    if (!r) return;
    if (result > 0) {
        put_key(r, key);
    } else if (result == 0) {
        r->idle++; // a poll consumes one entry, a WAIT
        r->entries++;
    } else if (ctx->window_closed) {
        put_entry(r, "CLOSE");
    } else {
        return; // the input has ended; a replay's script ends there too
    }
    ctx->script_pos = r->entries;
}

// A wait consumes its key but leaves script_pos alone, as the key-script input's wait does.
void kr_recording_wait(kr_ctx *ctx, int result, const uint8_t key[2]) {
    kr_recording *r = ctx->recording;
    if (!r) return;
    if (result >= 1)
        put_key(r, key);
    else if (ctx->window_closed)
        put_entry(r, "CLOSE");
}

int kr_recording_end(kr_ctx *ctx) {
    kr_recording *r = ctx->recording;
    if (!r) return 0;
    ctx->recording = nullptr;
    put_idle(r);
    bool failed = r->failed || std::fflush(r->out) != 0 || std::ferror(r->out) != 0;
    std::free(r);
    return failed ? -1 : 0;
}
