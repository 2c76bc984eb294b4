/*
 * Resets the machine context, keeps the list of files whose last store failed, and moves the DS
 * mirror to and from hex text. Checkpoint loading goes from the path to the stream loader to the
 * bare reader, which returns a code that the stream loader turns into a message and 0 or -1. The
 * dump writer goes the other way, but covers only the first KR_DS_DUMP_SIZE bytes.
 */
#include "machine/state.h"

#include <cstdio>
#include <cstring>

#include "machine/ctx.h"
#include "machine/ds_map.h"

namespace {

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// Pointers in the context are zeroed without being freed, so a step log still attached has to be
// ended first.
void kr_ctx_reset(kr_ctx *ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->opt.debug_limit = 200;
    ctx->opt.volume = 100;
}

void kr_ctx_note_store(kr_ctx *ctx, const char *path, bool ok) {
    kr_unsaved &u = ctx->unsaved;
    if (!path || !path[0]) return;
    if (!ok) u.failures++;
    // The names are kept as ", name" pieces after the first.
    size_t len = std::strlen(path);
    char *at = nullptr;
    // A hit inside a longer name is passed over: looking for "b.dat" in "ab.dat, b.dat" skips the
    // first match, as no separator stands before it.
    for (char *p = u.names; (p = std::strstr(p, path)) != nullptr; p += len) {
        bool starts = p == u.names || (p >= u.names + 2 && p[-2] == ',' && p[-1] == ' ');
        bool ends = p[len] == 0 || p[len] == ',';
        if (starts && ends) {
            at = p;
            break;
        }
    }
    if (ok) {
        if (!at) return;
        char *end = at + len;
        if (*end == ',')
            end += 2; // "name, next": the next moves up
        else if (at != u.names)
            at -= 2; // "..., name" at the end: its separator goes too
        std::memmove(at, end, std::strlen(end) + 1);
        u.count--;
        return;
    }
    if (at) return;
    size_t used = std::strlen(u.names);
    // The 3 covers the separator and the terminating zero. A name that does not fit sets more and
    // is left out of count.
    if (used + len + 3 > sizeof u.names) {
        u.more = 1;
        return;
    }
    std::snprintf(u.names + used, sizeof u.names - used, "%s%s", used ? ", " : "", path);
    u.count++;
}

void kr_state_init(uint8_t *ds) {
    std::memset(ds, 0, KR_DS_SIZE);
    ds[KR_DS_TEXT_ATTR] = 0x0F;
    ds[KR_DS_RIGHT_MARGIN] = 0x28;
}

int kr_state_read_ds(uint8_t *ds, FILE *in, size_t *stored_out) {
    size_t stored = 0;
    int rc = KR_DS_READ_OK;
    int c = std::fgetc(in);
    for (;;) {
        while (c != EOF && is_space(c))
            c = std::fgetc(in);
        int hi = c == EOF ? -1 : hex_value(c);
        if (hi < 0) break; // end of file, or a character that is neither blank nor hex
        int value = hi;
        c = std::fgetc(in);
        // The second digit is optional and pairs need no blank between them: "0f 7 1234" gives 0F,
        // 07, 12, 34.
        int lo = c == EOF ? -1 : hex_value(c);
        if (lo >= 0) {
            value = hi * 16 + lo;
            c = std::fgetc(in);
        }
        // Tested only once a further byte has been parsed, so a text of exactly KR_DS_SIZE bytes,
        // with or without trailing blanks, still loads.
        if (stored == KR_DS_SIZE) {
            rc = KR_DS_READ_TOO_LARGE;
            break;
        }
        ds[stored++] = static_cast<uint8_t>(value);
    }
    if (rc == KR_DS_READ_OK && (stored == 0 || c != EOF)) rc = KR_DS_READ_NOT_HEX;
    *stored_out = stored;
    return rc;
}

int kr_state_load_ds_stream(uint8_t *ds, FILE *in, const char *path) {
    size_t stored = 0;
    switch (kr_state_read_ds(ds, in, &stored)) {
    case KR_DS_READ_TOO_LARGE:
        std::fprintf(stderr, "kr: checkpoint '%s' is larger than the DS mirror (%zu bytes)\n", path,
                     static_cast<size_t>(KR_DS_SIZE));
        return -1;
    case KR_DS_READ_NOT_HEX:
        std::fprintf(stderr, "kr: checkpoint '%s' is empty or not whitespace-separated hex\n",
                     path);
        return -1;
    default:
        std::fprintf(stderr, "kr: resumed DS from checkpoint '%s': %zu bytes at DS:0000\n", path,
                     stored);
        return 0;
    }
}

int kr_state_load_ds(uint8_t *ds, const char *path) {
    if (!ds || !path) return -1;
    FILE *in = std::fopen(path, "r");
    if (!in) {
        std::fprintf(stderr, "kr: cannot open checkpoint '%s'\n", path);
        return -1;
    }
    int rc = kr_state_load_ds_stream(ds, in, path);
    std::fclose(in);
    return rc;
}

int kr_state_write_dump(const uint8_t *ds, FILE *out) {
    static const char digits[] = "0123456789abcdef";
    char text[KR_DS_DUMP_SIZE * 2];
    for (int i = 0; i < KR_DS_DUMP_SIZE; ++i) {
        text[i * 2] = digits[ds[i] >> 4];
        text[i * 2 + 1] = digits[ds[i] & 15];
    }
    // Returns -1 on a short write; the stream is neither flushed nor closed here.
    return std::fwrite(text, 1, sizeof text, out) == sizeof text ? 0 : -1;
}
