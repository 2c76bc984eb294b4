/*
 * Writes a log of a run as JSON lines: a head, one line per recorded step and an end line, in
 * which the mirror, the rows and the content text appear only as far as they changed. The log
 * hangs on the context from begin to end; draws gather in it between lines, and each line takes
 * them over. The put_ functions append to one line buffer and bring the log's copies up to date as
 * they go, so every line is relative to the one before and a reader has to apply them in order.
 * Growth failures are remembered in the buffers and reported at the end.
 */
#include "machine/steplog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/sha256.h"
#include "machine/textbuf.h"
#include "machine/vram.h"

namespace {

const char HEX[] = "0123456789abcdef";
const char HEX_UPPER[] = "0123456789ABCDEF";

// A growable byte buffer; a failed growth marks it and drops what did not fit.
struct bytes_buf {
    char *data;
    size_t len, cap;
    // Never cleared, not even when len goes back to 0, so one failed growth shows in the result of
    // kr_steplog_end.
    bool failed;
};

// Capacity starts at 4096 and doubles until the request fits: 4000 bytes held and 200 more give
// 8192. On failure the old block and its contents stay valid.
bool buf_reserve(bytes_buf *b, size_t more) {
    if (b->len + more <= b->cap) return true;
    size_t cap = b->cap ? b->cap : 4096;
    while (cap < b->len + more)
        cap *= 2;
    auto *grown = static_cast<char *>(std::realloc(b->data, cap));
    if (!grown) {
        b->failed = true;
        return false;
    }
    b->data = grown;
    b->cap = cap;
    return true;
}

void buf_put(bytes_buf *b, const char *s, size_t n) {
    // The test for zero also covers a buffer that has never grown, whose data is still null.
    if (n == 0 || !buf_reserve(b, n)) return;
    std::memcpy(b->data + b->len, s, n);
    b->len += n;
}

void buf_str(bytes_buf *b, const char *s) {
    buf_put(b, s, std::strlen(s));
}

void buf_hex(bytes_buf *b, unsigned v) {
    char two[2] = {HEX[(v >> 4) & 15], HEX[v & 15]};
    buf_put(b, two, 2);
}

// Numbers in decimal, through the text builder's own formatting.
void buf_uint(bytes_buf *b, unsigned long long v) {
    // The longest 64-bit value has 20 characters, a minus sign included, so 24 are enough.
    char digits[24];
    kr_textbuf t = kr_textbuf_make(digits, sizeof digits);
    kr_textbuf_uint(&t, v);
    buf_put(b, digits, t.len);
}

void buf_int(bytes_buf *b, long long v) {
    char digits[24];
    kr_textbuf t = kr_textbuf_make(digits, sizeof digits);
    kr_textbuf_int(&t, v);
    buf_put(b, digits, t.len);
}

// A JSON string with the escaping of kr_json_put_string.
void buf_json_string(bytes_buf *b, const char *s, size_t n) {
    if (!buf_reserve(b, n * 6 + 2)) return;
    char *o = b->data + b->len;
    *o++ = '"';
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            *o++ = '\\';
            *o++ = static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            *o++ = '\\';
            *o++ = 'u';
            *o++ = '0';
            *o++ = '0';
            *o++ = HEX_UPPER[c >> 4];
            *o++ = HEX_UPPER[c & 15];
        } else {
            *o++ = static_cast<char>(c);
        }
    }
    *o++ = '"';
    b->len = static_cast<size_t>(o - b->data);
}

void buf_json_cstring(bytes_buf *b, const char *s) {
    buf_json_string(b, s, std::strlen(s));
}

} // namespace

// Allocated zeroed, so the first line is a delta against an all-zero mirror and empty rows. The
// copies here must change only together with what is put on a line, or later deltas no longer add
// up.
struct kr_steplog {
    FILE *out;
    uint32_t steps;
    bool head_written;
    uint8_t ds[KR_DS_SIZE];                    // the mirror as the last line left it
    char rows[KR_VRAM_ROWS][KR_VRAM_COLS + 1]; // the row texts as the last line left them
    int row_len[KR_VRAM_ROWS];
    uint8_t cells[KR_VRAM_ROWS * KR_VRAM_COLS * 2]; // the grid's cells as the last line saw them
    bytes_buf content;                              // the content text as last written
    bytes_buf draws;                                // the draws since the last line, as JSON
    bytes_buf line;                                 // the line being built
    char site[64];                                  // the site of the open group of draws
    bool group_open;
    bool replayed; // as the headless replay of a recorded session: its backends, with digests
};

namespace {

// The first line: what the run's digest JSON takes from outside the mirror and the grid.
void put_head(kr_ctx *ctx, kr_steplog *log) {
    bytes_buf *b = &log->line;
    char version[16];
    kr_engine_version(version, sizeof version);
    buf_str(b, "{\"steplog\":1,\"engine\":");
    buf_json_cstring(b, version);
    buf_str(b, ",\"headless\":");
    buf_int(b, log->replayed ? 1 : ctx->opt.headless);
    buf_str(b, ",\"platform\":[");
    const char *names[4] = {
        ctx->renderer ? ctx->renderer->name : "none", ctx->input ? ctx->input->name : "none",
        ctx->audio ? ctx->audio->name : "none", ctx->clock ? ctx->clock->name : "none"};
    // A replayed log names the fixed backends rather than those of the running context, in line
    // with the digests that put_digests takes.
    if (log->replayed)
        for (int i = 0; i < 4; ++i)
            names[i] = KR_REPLAYED_BACKENDS[i];
    for (int i = 0; i < 4; ++i) {
        if (i) buf_put(b, ",", 1);
        buf_json_cstring(b, names[i]);
    }
    buf_str(b, "]}\n");
    log->head_written = true;
}

// Runs of changed bytes as "oooo=hexbytes", separated by single spaces.
void put_ds_delta(kr_ctx *ctx, kr_steplog *log) {
    bytes_buf *b = &log->line;
    buf_str(b, ",\"ds\":\"");
    bool first = true;
    const uint8_t *now = ctx->ds;
    uint8_t *was = log->ds;
    // The index moves inside the body, by a block, a byte or a run. If only bytes 0x0010 and
    // 0x0011 changed, to 0F and 28, the result is "0010=0f28".
    for (int i = 0; i < KR_DS_SIZE;) {
        // The size test keeps the comparison inside the mirror when its last block is shorter than
        // 64 bytes; that rest is compared byte by byte.
        if (i % 64 == 0 && i + 64 <= KR_DS_SIZE && std::memcmp(now + i, was + i, 64) == 0) {
            i += 64; // most of the mirror stands still between two steps
            continue;
        }
        if (now[i] == was[i]) {
            ++i;
            continue;
        }
        if (!first) buf_put(b, " ", 1);
        first = false;
        char at[5] = {HEX[i >> 12 & 15], HEX[i >> 8 & 15], HEX[i >> 4 & 15], HEX[i & 15], '='};
        buf_put(b, at, 5);
        // A run may go on across a block boundary. Each byte is copied as it is written, which
        // makes it the base for the next line.
        for (; i < KR_DS_SIZE && now[i] != was[i]; ++i) {
            buf_hex(b, now[i]);
            was[i] = now[i];
        }
    }
    buf_put(b, "\"", 1);
}

void put_rows_delta(kr_ctx *ctx, kr_steplog *log) {
    bytes_buf *b = &log->line;
    buf_str(b, ",\"rows\":[");
    bool first = true;
    for (int r = 0; r < KR_VRAM_ROWS; ++r) {
        const uint8_t *cells = ctx->vram.cells + r * KR_VRAM_COLS * 2;
        uint8_t *seen = log->cells + r * KR_VRAM_COLS * 2;
        // Comparing cells is the cheap first test; the row's text is built only when they differ.
        if (std::memcmp(cells, seen, KR_VRAM_COLS * 2) == 0) continue;
        // Copied before the text is compared, so that a cell change which leaves the text alone is
        // not looked at again on the next line.
        std::memcpy(seen, cells, KR_VRAM_COLS * 2);
        char text[KR_VRAM_COLS + 1];
        int n = kr_vram_row_text(&ctx->vram, r, text, sizeof text);
        if (n == log->row_len[r] && std::memcmp(text, log->rows[r], static_cast<size_t>(n)) == 0)
            continue;
        buf_str(b, first ? "[" : ",[");
        first = false;
        buf_uint(b, static_cast<unsigned>(r));
        buf_put(b, ",", 1);
        buf_json_string(b, text, static_cast<size_t>(n));
        buf_put(b, "]", 1);
        std::memcpy(log->rows[r], text, static_cast<size_t>(n));
        log->row_len[r] = n;
    }
    buf_put(b, "]", 1);
}

void put_draws(kr_steplog *log) {
    // The last group is still open, because kr_steplog_draw closes a group only when another site
    // follows. Draws 1A and 03 at "x", then FF at "y", end up as ["x","1a03"],["y","ff"].
    if (log->group_open) buf_put(&log->draws, "\"]", 2);
    log->group_open = false;
    buf_str(&log->line, ",\"draws\":[");
    buf_put(&log->line, log->draws.data, log->draws.len);
    buf_put(&log->line, "]", 1);
    // With the length at 0 and no group open, the next draw starts a new list without a leading
    // comma.
    log->draws.len = 0;
}

// The content text the digest JSON shows, written only when it changed.
void put_content(kr_ctx *ctx, kr_steplog *log) {
    const char *now = ctx->content_source ? ctx->content_source : "none";
    size_t n = std::strlen(now);
    if (n == log->content.len && std::memcmp(now, log->content.data, n) == 0) return;
    buf_str(&log->line, ",\"content\":");
    buf_json_string(&log->line, now, n);
    log->content.len = 0;
    buf_put(&log->content, now, n);
}

// The screen text's, the digest JSON's and the whole mirror's SHA-256, the digest JSON of a context
// that names the replay's backends and says it is headless, as that replay's own will.
void put_digests(kr_ctx *ctx, kr_steplog *log) {
    char text[KR_SCREEN_TEXT_MAX + 2];
    char json[KR_JSON_BUF];
    char hex[65];
    int n = kr_screen_text(ctx, text, sizeof text);
    sha256_hex(text, static_cast<size_t>(n), hex);
    buf_str(&log->line, ",\"screen\":\"");
    buf_str(&log->line, hex);
    // Stand only for their names while the JSON is built. They live on this stack frame, so the
    // context's own pointers and headless option must be put back before returning.
    kr_renderer_ops renderer{};
    kr_input_ops input{};
    kr_audio_ops audio{};
    kr_clock_ops clock{};
    renderer.name = KR_REPLAYED_BACKENDS[0];
    input.name = KR_REPLAYED_BACKENDS[1];
    audio.name = KR_REPLAYED_BACKENDS[2];
    clock.name = KR_REPLAYED_BACKENDS[3];
    const kr_renderer_ops *was_renderer = ctx->renderer;
    const kr_input_ops *was_input = ctx->input;
    const kr_audio_ops *was_audio = ctx->audio;
    const kr_clock_ops *was_clock = ctx->clock;
    int32_t was_headless = ctx->opt.headless;
    ctx->renderer = &renderer;
    ctx->input = &input;
    ctx->audio = &audio;
    ctx->clock = &clock;
    ctx->opt.headless = 1;
    n = kr_state_digest_json(ctx, json, sizeof json);
    ctx->renderer = was_renderer;
    ctx->input = was_input;
    ctx->audio = was_audio;
    ctx->clock = was_clock;
    ctx->opt.headless = was_headless;
    // The length returned may exceed the buffer; the cut keeps the hash within json and leaves out
    // its last byte, the place of the terminating zero.
    if (n > static_cast<int>(sizeof json) - 1) n = sizeof json - 1;
    sha256_hex(json, static_cast<size_t>(n), hex);
    buf_str(&log->line, "\",\"state\":\"");
    buf_str(&log->line, hex);
    sha256_hex(ctx->ds, KR_DS_SIZE, hex);
    buf_str(&log->line, "\",\"mirror\":\"");
    buf_str(&log->line, hex);
    buf_str(&log->line, "\"");
}

// One line: "step" (or "end") with its number, then what changed since the line before.
void write_line(kr_ctx *ctx, kr_steplog *log, const char *kind, uint32_t number) {
    bytes_buf *b = &log->line;
    b->len = 0;
    // The head shares the buffer with the first line, so both go out in one write. A log that is
    // ended without any step still gets its head this way.
    if (!log->head_written) put_head(ctx, log);
    buf_str(b, "{\"");
    buf_str(b, kind);
    buf_str(b, "\":");
    buf_uint(b, number);
    buf_str(b, ",\"key\":");
    buf_uint(b, ctx->keys_read);
    buf_str(b, ",\"at_key\":");
    buf_int(b, ctx->script_pos);
    buf_str(b, ",\"rolls\":");
    buf_uint(b, ctx->rolls);
    put_draws(log);
    buf_str(b, ",\"cells\":");
    buf_uint(b, ctx->vram.cells_written);
    buf_str(b, ",\"cursor\":[");
    buf_int(b, ctx->vram.cursor_row);
    buf_put(b, ",", 1);
    buf_int(b, ctx->vram.cursor_col);
    buf_put(b, ",", 1);
    buf_int(b, ctx->vram.cursor_visible);
    buf_put(b, "]", 1);
    put_content(ctx, log);
    put_ds_delta(ctx, log);
    put_rows_delta(ctx, log);
    if (log->replayed) put_digests(ctx, log);
    buf_str(b, "}\n");
    // A line that could not be built whole is not written, and as failed stays set, no later line
    // is either.
    if (!b->failed) std::fwrite(b->data, 1, b->len, log->out);
}

} // namespace

int kr_steplog_begin(kr_ctx *ctx, FILE *out) {
    auto *log = static_cast<kr_steplog *>(std::calloc(1, sizeof(kr_steplog)));
    if (!log) return -1;
    log->out = out;
    // Matches what put_content uses for a context without a content source, so such a run logs no
    // content until one is set.
    buf_str(&log->content, "none");
    ctx->steplog = log;
    return 0;
}

int kr_steplog_begin_replayed(kr_ctx *ctx, FILE *out) {
    if (kr_steplog_begin(ctx, out) != 0) return -1;
    // Setting this after kr_steplog_begin is early enough, since nothing is written until the
    // first line.
    ctx->steplog->replayed = true;
    return 0;
}

void kr_steplog_record(kr_ctx *ctx) {
    kr_steplog *log = ctx->steplog;
    if (!log) return;
    // Steps count from 1; the end line repeats the last number, or 0 if there was none.
    write_line(ctx, log, "step", ++log->steps);
}

void kr_steplog_draw(kr_ctx *ctx, const char *site, unsigned value) {
    kr_steplog *log = ctx->steplog;
    if (!log) return;
    if (!site) site = "?";
    // The stored site holds at most 63 characters, so only that many are compared; otherwise a
    // longer name would open a new group on every draw.
    if (!log->group_open || std::strncmp(site, log->site, sizeof log->site - 1) != 0) {
        if (log->group_open) buf_put(&log->draws, "\"],", 3);
        buf_put(&log->draws, "[", 1);
        buf_json_cstring(&log->draws, site);
        buf_put(&log->draws, ",\"", 2);
        std::snprintf(log->site, sizeof log->site, "%s", site);
        log->group_open = true;
    }
    // Two digits for each draw, from the low byte only: 0x134 is logged as 34.
    buf_hex(&log->draws, value & 0xFF);
}

// Writes the end line with whatever changed or was drawn since the last step, then frees the log.
// The stream is flushed but left open for the caller. Without a log it returns 0.
int kr_steplog_end(kr_ctx *ctx) {
    kr_steplog *log = ctx->steplog;
    if (!log) return 0;
    ctx->steplog = nullptr;
    write_line(ctx, log, "end", log->steps);
    // The stream's error flag also catches writes that failed on earlier lines, whose results
    // write_line does not look at. All of this has to be read before the buffers and the log are
    // freed.
    bool failed = std::fflush(log->out) != 0 || log->draws.failed || log->content.failed ||
                  log->line.failed || std::ferror(log->out) != 0;
    std::free(log->draws.data);
    std::free(log->content.data);
    std::free(log->line.data);
    std::free(log);
    return failed ? -1 : 0;
}
