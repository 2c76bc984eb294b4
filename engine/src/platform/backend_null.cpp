// The headless renderer and audio: they accept everything and show nothing. The renderer has a
// cell operation, so that a flush leaves the grid clean (the replay report records a step only
// for a grid that changed), and says it shows no text, so that the flush sends it no cells.
#include "machine/ctx.h"

namespace {

int null_init(kr_ctx *) {
    return 0;
}
void null_cell(kr_ctx *, int, int, uint8_t, uint8_t) {}
void null_cursor(kr_ctx *, int, int, int) {}
void null_flush(kr_ctx *) {}
void null_shutdown(kr_ctx *) {}
void null_tone(kr_ctx *, uint16_t, unsigned) {}
int null_present_frame(kr_ctx *, const kr_frame *) {
    return 0;
}

} // namespace

const kr_renderer_ops kr_renderer_null = {
    .name = "null",
    .init = null_init,
    .cell = null_cell,
    .cursor = null_cursor,
    .flush = null_flush,
    .shutdown = null_shutdown,
    .present_frame = nullptr,
    .no_text = 1,
};

const kr_renderer_ops kr_renderer_null_frame = {
    .name = KR_REPLAYED_BACKENDS[0],
    .init = null_init,
    .cell = null_cell,
    .cursor = null_cursor,
    .flush = null_flush,
    .shutdown = null_shutdown,
    .present_frame = null_present_frame,
    .no_text = 1,
};

const kr_audio_ops kr_audio_null = {
    .name = "null",
    .init = null_init,
    .tone = null_tone,
    .shutdown = null_shutdown,
};
