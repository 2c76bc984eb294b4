// The window: one 320 by 200 image at a time, the text grid drawn with the 8 by 8 font or a pixel
// frame, scaled by a whole number and centred on black.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/out_file.h"
#include "machine/ctx.h"
#include "machine/frame.h"
#include "platform/sdl_api.h"
#include "platform/sdl_info.h"
#include "platform/window_image.h"

namespace {

constexpr const char *WINDOW_TITLE = "Morvania (engine reconstruction)";
constexpr int PITCH = KR_FRAME_W * 4;

#if defined(KR_SDL3)
constexpr const char *KR_SDL_LABEL = "SDL3";
#else
constexpr const char *KR_SDL_LABEL = "SDL2";
#endif

struct kr_sdl_renderer_state {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    uint32_t *rgba;       // the last converted image, uploaded into the texture
    uint32_t palette[2][16]; // the 4- and the 16-colour palette in the texture's format
    int32_t has_image;    // rgba holds an image that was presented, for repaints
    kr_text_image text;   // the grid as drawn with the font, with its characters and cursor
    int32_t screen_dumped;
};

kr_sdl_renderer_state *state_of(kr_ctx *ctx) {
    return static_cast<kr_sdl_renderer_state *>(ctx->renderer_state);
}

// What the user needs to know when no window could be had.
void print_diagnosis() {
    int n = SDL_GetNumVideoDrivers();
    std::fprintf(stderr, "kr: video drivers in this binary (%d):", n);
    for (int i = 0; i < n; ++i) {
        const char *name = SDL_GetVideoDriver(i);
        std::fprintf(stderr, " %s", name ? name : "?");
    }
    std::fputc('\n', stderr);
    const char *env = std::getenv("SDL_VIDEODRIVER");
    std::fprintf(stderr, "kr: SDL_VIDEODRIVER=%s\n", env && *env ? env : "(unset)");
    if (n <= 2) // MEND: the line names the SDL this binary was really built from
        std::fprintf(stderr,
                     "kr: no display backend was compiled in — this binary was built from an %s "
                     "configured without X11 or Wayland dev packages. It can only render "
                     "headlessly.\n",
                     KR_SDL_LABEL);
}

// MEND: a driver that shows nothing (offscreen, dummy) is used only when SDL_VIDEODRIVER asks for
// it. SDL falls back on one when no display is reachable, and the run would then wait for keys
// in a window that nobody can see.
bool shows_anything() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
                    std::strcmp(driver, "evdev") != 0))
        return true;
    const char *env = std::getenv("SDL_VIDEODRIVER");
    if (env && *env) return true;
    std::fprintf(stderr,
                 "kr: no display: SDL fell back on its '%s' video driver, which shows no "
                 "window\n",
                 driver);
    print_diagnosis();
    return false;
}

// Destroys whatever init made, in reverse, and hands the video subsystem back.
// MEND: a failed start-up hands it back too, so every subsystem start is matched by a stop.
void release(kr_sdl_renderer_state *s) {
    if (s->texture) SDL_DestroyTexture(s->texture);
    if (s->renderer) SDL_DestroyRenderer(s->renderer);
    if (s->window) SDL_DestroyWindow(s->window);
    std::free(s->rgba);
    std::free(s);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// MEND: both palettes, and each image is converted with its own: a run with --ega showed its
// text and its 4-colour pictures through the 16-colour palette.
bool map_palettes(kr_sdl_renderer_state *s) {
    const SDL_PixelFormatDetails *fmt = SDL_GetPixelFormatDetails(SDL_PIXELFORMAT_RGBA8888);
    if (!fmt) return false;
    for (int ega = 0; ega < 2; ++ega) {
        uint8_t rgb[48];
        kr_window_palette_rgb(ega, rgb);
        for (int i = 0; i < 16; ++i)
            s->palette[ega][i] =
                SDL_MapRGBA(fmt, nullptr, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255);
    }
    return true;
}

// The window, its renderer (SDL's choice, else software) and the streaming texture.
int open_window(kr_sdl_renderer_state *s) {
    s->window = SDL_CreateWindow(WINDOW_TITLE, 640, 400,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!s->window) {
        std::fprintf(stderr, "sdl: window: %s\n", SDL_GetError());
        print_diagnosis();
        return -1;
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    std::fprintf(stderr, "kr: video: %s\n", driver ? driver : "(unknown)");
    s->renderer = SDL_CreateRenderer(s->window, nullptr);
    if (!s->renderer) s->renderer = SDL_CreateRenderer(s->window, "software");
    if (!s->renderer) {
        std::fprintf(stderr, "sdl: renderer: %s\n", SDL_GetError());
        return -1;
    }
    s->texture = SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_RGBA8888,
                                   SDL_TEXTUREACCESS_STREAMING, KR_FRAME_W, KR_FRAME_H);
    if (!s->texture) {
        std::fprintf(stderr, "sdl: texture: %s\n", SDL_GetError());
        return -1;
    }
    if (!SDL_SetTextureScaleMode(s->texture, SDL_SCALEMODE_NEAREST))
        std::fprintf(stderr,
                     "kr: WARNING: nearest-neighbour scaling refused (%s); 2bpp art will be "
                     "smeared\n",
                     SDL_GetError());
    return 0;
}

int sdl_init(kr_ctx *ctx) {
    auto *s = static_cast<kr_sdl_renderer_state *>(std::calloc(1, sizeof(kr_sdl_renderer_state)));
    if (!s) return -1;
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
        // MEND: the diagnosis is printed here too: without any display the video subsystem
        // itself fails to start, and that is when the user most needs it.
        print_diagnosis();
        std::free(s);
        return -1;
    }
    if (!shows_anything()) {
        release(s);
        return -1;
    }
    if (open_window(s) != 0) {
        release(s);
        return -1;
    }
    s->rgba = static_cast<uint32_t *>(std::malloc(KR_FRAME_PIXELS * sizeof(uint32_t)));
    if (!s->rgba || !map_palettes(s)) {
        release(s);
        return -1;
    }
    kr_text_image_init(&s->text);
    ctx->renderer_state = s;
    return 0;
}

// Uploads rgba and draws it at the integer fit of the output size; -1 when nothing was shown.
int show(kr_sdl_renderer_state *s) {
    int w = 0, h = 0;
    if (!SDL_GetRenderOutputSize(s->renderer, &w, &h)) {
        std::fprintf(stderr, "kr: render output size: %s\n", SDL_GetError());
        return -1;
    }
    kr_fit fit = kr_fit_integer(w, h, KR_FRAME_W, KR_FRAME_H);
    if (!SDL_UpdateTexture(s->texture, nullptr, s->rgba, PITCH)) {
        std::fprintf(stderr, "kr: texture upload failed: %s\n", SDL_GetError());
        return -1;
    }
    SDL_RenderClear(s->renderer);
    if (fit.w > 0 && fit.h > 0) {
        SDL_FRect dst = {static_cast<float>(fit.x), static_cast<float>(fit.y),
                         static_cast<float>(fit.w), static_cast<float>(fit.h)};
        SDL_RenderTexture(s->renderer, s->texture, nullptr, &dst);
    }
    SDL_RenderPresent(s->renderer);
    return 0;
}

// --dump-screen: only the first presented image is ever written.
void dump_screen(kr_ctx *ctx, kr_sdl_renderer_state *s, const kr_frame *image) {
    if (!ctx->opt.dump_screen || s->screen_dumped) return;
    s->screen_dumped = 1;
    if (kr_frame_write_ppm_own(image, ctx->opt.dump_screen) == 0) {
        ctx->dump_screen_done = 1;
        return;
    }
    // MEND: a screenshot that could not be written is reported and ends the run with status 1,
    // instead of being dropped in silence while the run goes on waiting for keys.
    std::fprintf(stderr, "kr: cannot write --dump-screen file '%s'\n", ctx->opt.dump_screen);
    ctx->quit = 1;
}

void present(kr_ctx *ctx, const kr_frame *image) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (!s || !image) return;
    kr_frame_to_pixels(image, s->palette[image->ega == 1 ? 1 : 0], s->rgba);
    if (show(s) != 0) return;
    s->has_image = 1;
    dump_screen(ctx, s, image);
}

void sdl_cell(kr_ctx *ctx, int row, int col, uint8_t ch, uint8_t) {
    if (kr_sdl_renderer_state *s = state_of(ctx)) kr_text_image_cell(&s->text, row, col, ch);
}

void sdl_cursor(kr_ctx *ctx, int row, int col, int visible) {
    if (kr_sdl_renderer_state *s = state_of(ctx)) kr_text_image_cursor(&s->text, row, col, visible);
}

void sdl_flush(kr_ctx *ctx) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (!s) return;
    kr_text_image_finish(&s->text);
    present(ctx, &s->text.frame);
}

int sdl_present_frame(kr_ctx *ctx, const kr_frame *frame) {
    present(ctx, frame);
    return 0;
}

void sdl_shutdown(kr_ctx *ctx) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (!s) return;
    ctx->renderer_state = nullptr;
    release(s);
}

} // namespace

// MEND: a repaint shows the renderer's own copy of the last converted image. A pointer to the last
// frame presented would read a picture's frame after its owner had freed it.
void kr_sdl_repaint(kr_ctx *ctx) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (s && s->has_image) show(s);
}

int kr_sdl_list_video_drivers() {
    int n = SDL_GetNumVideoDrivers();
    for (int i = 0; i < n; ++i) {
        const char *name = SDL_GetVideoDriver(i);
        std::printf("%s\n", name ? name : "?");
    }
    return n;
}

void kr_sdl_runtime_info(char *buf, size_t size) {
    if (!buf || size == 0) return;
    buf[0] = 0;
    int v = SDL_GetVersion();
    std::snprintf(buf, size, "%d.%d.%d", v / 1000000, (v / 1000) % 1000, v % 1000);
}

const kr_renderer_ops kr_renderer_sdl = {
    .name = "sdl",
    .init = sdl_init,
    .cell = sdl_cell,
    .cursor = sdl_cursor,
    .flush = sdl_flush,
    .shutdown = sdl_shutdown,
    .present_frame = sdl_present_frame,
};
