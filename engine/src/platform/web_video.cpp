// The browser's picture: the text grid drawn with the 8 by 8 font or a pixel frame, turned into
// RGBA through the window palette, its rows stretched for 4:3 as the window does, and handed to
// the page's canvas, which the page scales by the same whole number across (no smoothing).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "machine/ctx.h"
#include "machine/frame.h"
#include "platform/window_image.h"

namespace {

struct kr_web_renderer_state {
    uint32_t *rgba; // the last converted image, 320 by 200
    uint32_t *tall; // the image as shown: 320 by tall_h rows
    int32_t tall_h;
    uint32_t palette[2][16]; // the 4- and the 16-colour palette as canvas bytes (R, G, B, A)
    int32_t aspect;          // 0 4:3, 1 square pixels
    kr_text_image text;
};

kr_web_renderer_state *state_of(kr_ctx *ctx) {
    return static_cast<kr_web_renderer_state *>(ctx->renderer_state);
}

// The size of the page's room for the picture, in CSS pixels times the device's pixel ratio.
EM_JS(int, web_room_w, (),
      { return Math.floor(window.innerWidth * (window.devicePixelRatio || 1)); });
EM_JS(int, web_room_h, (),
      { return Math.floor(window.innerHeight * (window.devicePixelRatio || 1)); });

// Puts rows of 320 RGBA pixels on the page's canvas, each pixel `across` canvas pixels wide and
// `down` tall.
EM_JS(void, web_show, (const uint32_t *rgba, int rows, int across, int down), {
    const page = Module.krPage;
    if (page) page.show(HEAPU8.slice(rgba, rgba + 320 * rows * 4), rows, across, down);
});

// Whether a page is there to show the picture (the page script sets Module.krPage).
EM_JS(int, web_has_page, (), { return Module.krPage ? 1 : 0; });

void map_palettes(kr_web_renderer_state *s) {
    for (int ega = 0; ega < 2; ++ega) {
        uint8_t rgb[48];
        kr_window_palette_rgb(ega, rgb);
        for (int i = 0; i < 16; ++i) // little-endian memory: R, G, B, then opaque A
            s->palette[ega][i] = static_cast<uint32_t>(rgb[i * 3]) |
                                 static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 |
                                 static_cast<uint32_t>(rgb[i * 3 + 2]) << 16 | 0xFF000000u;
    }
}

int web_init(kr_ctx *ctx) {
    if (!web_has_page()) {
        std::fprintf(stderr, "kr: this build shows its picture in a web page (index.html); "
                             "without one, run it --headless with a --script\n");
        return -1;
    }
    auto *s = static_cast<kr_web_renderer_state *>(std::calloc(1, sizeof(kr_web_renderer_state)));
    if (!s) return -1;
    s->rgba = static_cast<uint32_t *>(std::malloc(KR_FRAME_PIXELS * sizeof(uint32_t)));
    if (!s->rgba) {
        std::free(s);
        return -1;
    }
    s->aspect = ctx->opt.aspect == 1 ? 1 : 0;
    map_palettes(s);
    kr_text_image_init(&s->text);
    ctx->renderer_state = s;
    return 0;
}

// The rows for a scale in 4:3: 240 times the scale, stretched as the window stretches them.
const uint32_t *stretched(kr_web_renderer_state *s, int scale, int *rows) {
    int want = KR_ASPECT_H * scale;
    if (s->tall_h != want) {
        std::free(s->tall);
        s->tall = static_cast<uint32_t *>(
            std::malloc(static_cast<size_t>(want) * KR_FRAME_W * sizeof(uint32_t)));
        s->tall_h = s->tall ? want : 0;
    }
    if (!s->tall) return nullptr;
    kr_aspect_rows(s->rgba, want, s->tall);
    *rows = want;
    return s->tall;
}

void present(kr_ctx *ctx, const kr_frame *image) {
    kr_web_renderer_state *s = state_of(ctx);
    if (!s || !image) return;
    kr_frame_to_pixels(image, s->palette[image->ega == 1 ? 1 : 0], s->rgba);
    kr_fit fit = kr_fit_shown(web_room_w(), web_room_h(), s->aspect);
    int scale = fit.scale >= 1 ? fit.scale : 1;
    int rows = KR_FRAME_H;
    const uint32_t *tall = s->aspect == 0 ? stretched(s, scale, &rows) : nullptr;
    if (tall) {
        web_show(tall, rows, scale, 1); // 4:3: the rows are stretched already
        return;
    }
    // Square pixels (or no memory for the tall rows): every pixel the scale across and down.
    web_show(s->rgba, KR_FRAME_H, scale, scale);
}

void web_cell(kr_ctx *ctx, int row, int col, uint8_t ch, uint8_t) {
    if (kr_web_renderer_state *s = state_of(ctx)) kr_text_image_cell(&s->text, row, col, ch);
}

void web_cursor(kr_ctx *ctx, int row, int col, int visible) {
    if (kr_web_renderer_state *s = state_of(ctx)) kr_text_image_cursor(&s->text, row, col, visible);
}

void web_flush(kr_ctx *ctx) {
    kr_web_renderer_state *s = state_of(ctx);
    if (!s) return;
    kr_text_image_finish(&s->text);
    present(ctx, &s->text.frame);
}

int web_present_frame(kr_ctx *ctx, const kr_frame *frame) {
    present(ctx, frame);
    return 0;
}

void web_shutdown(kr_ctx *ctx) {
    kr_web_renderer_state *s = state_of(ctx);
    if (!s) return;
    ctx->renderer_state = nullptr;
    std::free(s->tall);
    std::free(s->rgba);
    std::free(s);
}

} // namespace

const kr_renderer_ops kr_renderer_web = {
    .name = "web",
    .init = web_init,
    .cell = web_cell,
    .cursor = web_cursor,
    .flush = web_flush,
    .shutdown = web_shutdown,
    .present_frame = web_present_frame,
    .no_text = 0,
};
