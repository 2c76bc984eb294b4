// The step log behind --step-log: one JSON line per presented screen change, streamed as the run
// goes, with no limit on steps. Each line holds what changed since the line before (the DS bytes,
// the screen rows, the grid's cursor and cell count), the keys taken so far and every random
// draw with its site and value, so a reader can rebuild the mirror and the screen at every step.
// kr-verify turns it into a verification bundle (docs/verify.md).
#pragma once

#include <cstdint>
#include <cstdio>

struct kr_ctx;

// Attaches a log writing into out (the caller's, open until the log ends) to ctx->steplog: 0, or
// -1 when there is no memory for it.
int kr_steplog_begin(kr_ctx *ctx, FILE *out);

// The same, written as the headless replay of a recorded session will write it (--record-bundle):
// the first line names the backends of that replay, and every line carries the digests a
// verification bundle adds (screen, state, mirror), the state digest as that replay makes it.
int kr_steplog_begin_replayed(kr_ctx *ctx, FILE *out);

// One step line; called by seam_present when the grid was dirty before the flush.
void kr_steplog_record(kr_ctx *ctx);

// Notes one draw of the generator (called by kr_rand_byte_at).
void kr_steplog_draw(kr_ctx *ctx, const char *site, unsigned value);

// Writes the end line (what changed after the last step), flushes and detaches the log: 0, or -1
// when any write failed. The caller closes the stream. Nothing without a log.
int kr_steplog_end(kr_ctx *ctx);
