/*
 * Writes the call trace as text lines to a stream the context borrows. Both writers need the flag
 * and the stream that starting sets and closing clears; otherwise they return before formatting
 * anything.
 */
#include "machine/trace.h"

#include <cstdarg>
#include <cstdio>

#include "machine/ctx.h"

void kr_trace_start(kr_ctx *ctx, FILE *f) {
    ctx->trace_file = f ? f : stderr;
    ctx->trace_on = 1;
}

void kr_trace_close(kr_ctx *ctx) {
    // Only the pointer is dropped, so standard error is never closed here.
    ctx->trace_file = nullptr;
    ctx->trace_on = 0;
}

void kr_trace(kr_ctx *ctx, const char *seam, const char *asm_tag, const char *detail_format, ...) {
    if (!ctx->trace_on || !ctx->trace_file) return;
    std::fprintf(ctx->trace_file, "trace: seam=%s asm=%s", seam, asm_tag);
    if (detail_format && detail_format[0]) {
        std::fputc(' ', ctx->trace_file);
        va_list ap;
        // The detail goes straight to the stream, so its length has no limit.
        va_start(ap, detail_format);
        std::vfprintf(ctx->trace_file, detail_format, ap);
        va_end(ap);
    }
    std::fputc('\n', ctx->trace_file);
}

void kr_trace_line(kr_ctx *ctx, const char *seam, const char *asm_tag) {
    if (!ctx->trace_on || !ctx->trace_file) return;
    std::fprintf(ctx->trace_file, "trace: seam=%s asm=%s\n", seam, asm_tag);
}
