// The call trace: one "trace: seam=%s asm=%s" line per seam call.
#pragma once

struct kr_ctx;

// dest null, empty or starting with "-" traces to standard error; 0 opened, -1 failed.
int kr_trace_open(kr_ctx *ctx, const char *dest);
void kr_trace_close(kr_ctx *ctx);

// Writes one line; the detail (a printf format) follows after a space when it is not empty.
void kr_trace(kr_ctx *ctx, const char *seam, const char *asm_tag, const char *detail_format, ...)
    __attribute__((format(printf, 4, 5)));

// A line without detail.
void kr_trace_line(kr_ctx *ctx, const char *seam, const char *asm_tag);
