// Stands in for the window, keyboard and audio backends in a build made without SDL3 or SDL2:
// choosing the window fails at start-up with a plain message.
#include <cstdio>

#include "machine/ctx.h"
#include "platform/sdl_info.h"

namespace {

int absent_init(kr_ctx *) {
    std::fprintf(stderr, "kr: this build has no window: neither SDL3 nor SDL2 was found when it "
                         "was built; run with --headless --script FILE\n");
    return -1;
}
void absent_cell(kr_ctx *, int, int, uint8_t, uint8_t) {}
void absent_cursor(kr_ctx *, int, int, int) {}
void absent_flush(kr_ctx *) {}
void absent_shutdown(kr_ctx *) {}
int absent_present(kr_ctx *, const kr_frame *) {
    return 0;
}
int absent_poll(kr_ctx *, uint8_t *) {
    return -1;
}
int absent_wait(kr_ctx *, uint8_t *) {
    return 0;
}
void absent_tone(kr_ctx *, uint16_t, unsigned) {}

} // namespace

int kr_sdl_list_video_drivers() {
    std::fprintf(stderr, "kr: this build has no SDL, so it offers no video drivers\n");
    return 0;
}

void kr_sdl_runtime_info(char *buf, size_t size) {
    if (buf && size > 0) buf[0] = 0;
}

void kr_sdl_repaint(kr_ctx *) {}
void kr_sdl_toggle_fullscreen(kr_ctx *) {}
void kr_sdl_screenshot(kr_ctx *) {}

const kr_renderer_ops kr_renderer_sdl = {
    .name = "sdl",
    .init = absent_init,
    .cell = absent_cell,
    .cursor = absent_cursor,
    .flush = absent_flush,
    .shutdown = absent_shutdown,
    .present_frame = absent_present,
    .no_text = 0,
};

const kr_input_ops kr_input_sdl = {
    .name = "sdl",
    .init = absent_init,
    .poll = absent_poll,
    .wait = absent_wait,
    .shutdown = absent_shutdown,
};

const kr_audio_ops kr_audio_sdl = {
    .name = "sdl",
    .init = nullptr, // silent, as any audio without a device
    .tone = absent_tone,
    .shutdown = absent_shutdown,
};
