/*
 * Prints the data check as text: print_line goes to kr_check_data as a callback with the stream as
 * its untyped argument, and the totals left in the summary follow. The check's status picks the
 * closing sentence and is returned unchanged.
 */
#include "entry/check_data.h"

#include <cstring>

#include "files/data_check.h"
#include "machine/ctx.h"

namespace {

void print_line(void *arg, const kr_check_line *line) {
    // Indexed directly by weight, which must stay within 0 to 2 in this order.
    static const char *const marks[] = {"ok", "lack", "FIX"};
    std::fprintf(static_cast<FILE *>(arg), "%-5s %-14s %s: %s\n", marks[line->weight], line->item,
                 kr_check_verdict_text(line->verdict), line->detail);
}

} // namespace

int kr_run_check_data(const kr_ctx *ctx, FILE *out) {
    kr_check_summary sum;
    int status = kr_check_data(ctx, print_line, out, &sum);
    std::fprintf(out, "summary: %d items:", sum.items);
    const char *sep = " ";
    for (int v = 0; v < KR_CHECK_VERDICTS; ++v) {
        // Verdicts with no items are skipped; counts 3, 0, 2 print two entries joined by one
        // comma.
        if (!sum.count[v]) continue;
        std::fprintf(out, "%s%d %s", sep, sum.count[v],
                     kr_check_verdict_text(static_cast<kr_check_verdict>(v)));
        sep = ", ";
    }
    std::fputc('\n', out);
    if (sum.lacking[0]) std::fprintf(out, "the game will lack: %s\n", sum.lacking);
    if (status == 0)
        std::fprintf(out, "everything the game needs is there%s\n",
                     sum.lacks ? " (it plays without the items marked lack)" : "");
    else
        std::fprintf(out, "%d item%s marked FIX must be put right before the game can use %s\n",
                     sum.faults, sum.faults == 1 ? "" : "s", sum.faults == 1 ? "it" : "them");
    return status;
}
