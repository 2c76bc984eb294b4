// The call trace: one "trace: seam=%s asm=%s" line per seam call.
#pragma once

#include <cstdio>

struct kr_ctx;

// Starts the trace into the open stream f, or into standard error when f is null. A trace file
// is opened and put in place by files/out_file.h (kr_trace_open, kr_trace_finish).
void kr_trace_start(kr_ctx *ctx, FILE *f);
// Ends the trace; the stream stays open for whoever opened it.
void kr_trace_close(kr_ctx *ctx);

// Writes one line; the detail (a printf format) follows after a space when it is not empty.
void kr_trace(kr_ctx *ctx, const char *seam, const char *asm_tag, const char *detail_format, ...)
    __attribute__((format(printf, 4, 5)));

// A line without detail.
void kr_trace_line(kr_ctx *ctx, const char *seam, const char *asm_tag);
