/*
 * Collects a run's steps and writes them out as the playthrough report. kr_replay_begin must come
 * first; after that, kr_replay_record stores each step's screen text and state JSON in a pending
 * slot, and kr_replay_digests hashes the slots in batches. kr_replay_put hashes what is left
 * before it prints the keys, steps and final state. All of it lives in ctx->replay, which
 * kr_replay_end frees.
 */
#include "machine/replay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/ctx.h"
#include "machine/dump.h"
#include "machine/json.h"
#include "machine/sha256.h"

namespace {

bool is_token_sep(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool mirror_digests(const kr_ctx *ctx) {
    return ctx->opt.replay_digest == 2;
}

// The screen text of the grid, as kr_screen_text makes it, made anew from the first row whose
// cells changed since the last step: the rows above it are the text they were.
int screen_text(kr_replay *r, const kr_vram *g) {
    // text_row_at[row] is the offset in r->text where that row begins, so the rebuild resumes
    // there. If no cell changed, row reaches KR_VRAM_ROWS, whose entry holds the full length, and
    // the loop below does nothing.
    constexpr int ROW = KR_VRAM_COLS * 2;
    int row = 0;
    if (r->text_made)
        while (row < KR_VRAM_ROWS &&
               std::memcmp(g->cells + row * ROW, r->text_cells + row * ROW, ROW) == 0)
            ++row;
    int len = r->text_row_at[row];
    for (; row < KR_VRAM_ROWS; ++row) {
        r->text_row_at[row] = len;
        len += kr_vram_row_text(g, row, r->text + len, static_cast<int>(sizeof r->text) - len);
        if (row < KR_VRAM_ROWS - 1) r->text[len++] = '\n';
    }
    r->text_row_at[KR_VRAM_ROWS] = len;
    r->text[len] = 0;
    // The cells are kept for the next step's comparison and must match the text just made, or a
    // stale row would be taken as unchanged.
    std::memcpy(r->text_cells, g->cells, sizeof r->text_cells);
    r->text_made = 1;
    return len;
}

} // namespace

void kr_replay_begin(kr_ctx *ctx) {
    // Zeroed memory is the starting state: no text made, no steps, nothing pending. If the
    // allocation fails the pointer is null, and recording does nothing while kr_replay_put returns
    // -1.
    ctx->replay = static_cast<kr_replay *>(std::calloc(1, sizeof(kr_replay)));
}

void kr_replay_end(kr_ctx *ctx) {
    std::free(ctx->replay);
    ctx->replay = nullptr;
}

void kr_replay_set_keys(kr_ctx *ctx, const char *text, size_t size) {
    kr_replay *r = ctx->replay;
    if (!r || !text) return;
    // MEND: the list was read in pieces of 127 bytes while the script reader takes 255, so a
    // long line listed keys the run never took; it also went on past the EOF token.
    constexpr size_t PIECE = 255;
    // Each piece gives at most one token, its first word before any '#'. A line of 300 characters
    // is split after 255, and the remaining 45 are read as if they were a line of their own.
    size_t at = 0;
    while (at < size) {
        char piece[PIECE + 1];
        size_t n = 0;
        while (n < PIECE && at < size) {
            char ch = text[at++];
            piece[n++] = ch;
            if (ch == '\n') break;
        }
        piece[n] = 0; // a zero byte inside ends the piece's text, as it does for the reader
        if (char *hash = std::strchr(piece, '#')) *hash = 0;
        char *p = piece;
        while (*p && is_token_sep(*p))
            ++p;
        if (!*p) continue;
        size_t len = 0;
        while (p[len] && !is_token_sep(p[len]))
            ++len;
        // Tested before the limit, so a list that fills every slot and then says EOF is not marked
        // as truncated.
        if (len == 3 && std::strncmp(p, "EOF", 3) == 0) break;
        if (r->key_count == KR_REPLAY_MAX_KEYS) {
            r->truncated = 1;
            break;
        }
        char *tok = r->key_tokens[r->key_count++];
        // Longer tokens are cut to 15 characters, plus the closing zero.
        if (len > 15) len = 15;
        std::memcpy(tok, p, len);
        tok[len] = 0;
    }
}

void kr_replay_record(kr_ctx *ctx) {
    kr_replay *r = ctx->replay;
    if (!r) return;
    if (r->step_count == KR_REPLAY_MAX_STEPS) {
        // The key list sets this same flag, so the report's steps_truncated can be true although
        // every step was recorded.
        r->truncated = 1;
        return;
    }
    int i = r->step_count;
    int slot = r->pending;
    int screen_len = screen_text(r, &ctx->vram);
    // Copied because the next step rewrites r->text, while this step's hash may wait for the batch
    // to fill. The length is kept apart; no closing zero is copied.
    std::memcpy(r->pending_screen[slot], r->text, static_cast<size_t>(screen_len));
    r->pending_screen_len[slot] = static_cast<size_t>(screen_len);
    char *digest = r->pending_state[slot];
    int digest_len = kr_state_digest_json(ctx, digest, KR_JSON_BUF);
    // The returned length can exceed the buffer, so it is limited to the text that can be there.
    if (digest_len > KR_JSON_BUF - 1) digest_len = KR_JSON_BUF - 1;
    r->pending_state_len[slot] = static_cast<size_t>(digest_len);
    r->pending_step[slot] = i;
    // Hashed at once, not queued: only the digest is kept, not a copy of the data.
    if (mirror_digests(ctx)) sha256_hex(ctx->ds, KR_DS_SIZE, r->mirror_digest[i]);
    r->at_key[i] = ctx->script_pos;
    r->step_rolls[i] = ctx->rolls;
    r->step_count++;
    // A full batch is hashed now, which frees slot 0 for the next step.
    if (++r->pending == KR_SHA256_LANES) kr_replay_digests(ctx);
}

void kr_replay_digests(kr_ctx *ctx) {
    kr_replay *r = ctx->replay;
    if (!r || !r->pending) return;
    int n = r->pending;
    const char *texts[KR_SHA256_LANES] = {};
    char out[KR_SHA256_LANES][65];
    for (int j = 0; j < n; ++j)
        texts[j] = r->pending_screen[j];
    sha256_run_hex_many(&r->screen_run, texts, r->pending_screen_len, n, out);
    // pending_step leads each result back to its own step, since slots are reused from batch to
    // batch.
    for (int j = 0; j < n; ++j)
        std::memcpy(r->screen_digest[r->pending_step[j]], out[j], 65);
    for (int j = 0; j < n; ++j)
        texts[j] = r->pending_state[j];
    sha256_run_hex_many(&r->state_run, texts, r->pending_state_len, n, out);
    for (int j = 0; j < n; ++j)
        std::memcpy(r->state_digest[r->pending_step[j]], out[j], 65);
    r->pending = 0;
}

int kr_replay_put(kr_ctx *ctx, FILE *out) {
    kr_replay *r = ctx->replay;
    if (!r || !out) return -1;
    // The last batch is usually not full; without this call its steps would be printed with empty
    // digests.
    kr_replay_digests(ctx);
    char version[16];
    kr_engine_version(version, sizeof version);
    char state[KR_JSON_BUF];
    kr_state_json(ctx, state, sizeof state);

    std::fprintf(
        out, "{\n  \"report\": \"kr-playthrough\",\n  \"version\": 1,\n  \"digest_version\": %d,\n",
        mirror_digests(ctx) ? 2 : 1);
    std::fputs("  \"engine_version\": ", out);
    kr_json_put_cstring(out, version);
    std::fputs(",\n  \"content_source\": ", out);
    kr_json_put_cstring(out, ctx->content_source ? ctx->content_source : "none");
    std::fprintf(out, ",\n  \"seed\": %u,\n  \"save_dir\": \"fresh\",\n  \"keys\": [",
                 static_cast<unsigned>(ctx->opt.seed));
    for (int k = 0; k < r->key_count; ++k) {
        if (k) std::fputs(", ", out);
        kr_json_put_cstring(out, r->key_tokens[k]);
    }
    std::fputs("],\n  \"steps\": [\n", out);
    for (int i = 0; i < r->step_count; ++i) {
        std::fprintf(out, "    {\"at_key\": %d, \"screen\": \"%s\", \"state\": \"%s\", ",
                     r->at_key[i], r->screen_digest[i], r->state_digest[i]);
        if (mirror_digests(ctx)) std::fprintf(out, "\"mirror\": \"%s\", ", r->mirror_digest[i]);
        std::fprintf(out, "\"rolls\": %u}%s\n", r->step_rolls[i], i + 1 < r->step_count ? "," : "");
    }
    std::fprintf(out, "  ],\n  \"steps_truncated\": %s,\n  \"final_state\": %s\n}\n",
                 r->truncated ? "true" : "false", state);
    // MEND: a report that could not be written out whole is a failure, not a success.
    return std::ferror(out) != 0 ? -1 : 0;
}
