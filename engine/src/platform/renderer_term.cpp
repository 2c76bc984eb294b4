// The terminal renderer: the text grid painted into an ANSI terminal on standard output, one
// cursor-positioning sequence a cell. It shows no pixel frames.
#include <cstdio>

#include "machine/ctx.h"

namespace {

int term_init(kr_ctx *ctx) {
    std::fputs("\033[2J\033[H", stdout); // clear the screen, cursor home
    ctx->vram.cursor_visible = 0;
    return 0;
}

void term_cell(kr_ctx *, int row, int col, uint8_t ch, uint8_t) {
    std::printf("\033[%d;%dH%c", row + 1, col + 1, ch);
}

void term_cursor(kr_ctx *, int row, int col, int visible) {
    std::printf("\033[%d;%dH", row + 1, col + 1);
    std::fputs(visible ? "\033[?25h" : "\033[?25l", stdout);
}

void term_flush(kr_ctx *) {
    std::fflush(stdout);
}

void term_shutdown(kr_ctx *) {
    std::fputs("\033[?25h\n", stdout); // the cursor shown again, and a line end
    std::fflush(stdout);
}

} // namespace

const kr_renderer_ops kr_renderer_term = {
    .name = "term",
    .init = term_init,
    .cell = term_cell,
    .cursor = term_cursor,
    .flush = term_flush,
    .shutdown = term_shutdown,
    .present_frame = nullptr,
    .no_text = 0,
};
