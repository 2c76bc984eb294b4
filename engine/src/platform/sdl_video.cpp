// The window: one 320 by 200 image at a time, the text grid drawn with the 8 by 8 font or a pixel
// frame, scaled by a whole number and centred on black.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/out_file.h"
#include "machine/ctx.h"
#include "machine/frame.h"
#include "platform/screenshot.h"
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
    uint32_t *rgba;          // the last converted image, uploaded into the texture
    uint32_t palette[2][16]; // the 4- and the 16-colour palette in the texture's format
    int32_t has_image;       // rgba holds an image that was presented, for repaints
    kr_text_image text;      // the grid as drawn with the font, with its characters and cursor
    int32_t screen_dumped;
    // The picture as shown: 4:3 or square pixels, in a window or fullscreen.
    int32_t aspect; // 0 4:3 (rows 1.2 times as tall), 1 square
    int32_t fullscreen;
    SDL_Texture *tall; // 320 by tall_h: the picture with its rows stretched for 4:3
    int32_t tall_h;
    uint32_t *tall_rgba;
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
    if (s->tall) SDL_DestroyTexture(s->tall);
    std::free(s->tall_rgba);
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

// The window's first size: the picture at the --scale (default 2), in 4:3 or square pixels;
// and whether it starts fullscreen.
SDL_WindowFlags window_size(const kr_ctx *ctx, int *w, int *h) {
    int scale = ctx->opt.scale > 0 ? ctx->opt.scale : 2;
    *w = KR_FRAME_W * scale;
    *h = kr_shown_height(ctx->opt.aspect) * scale;
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (ctx->opt.fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    return flags;
}

// The window, its renderer (SDL's choice, else software) and the streaming texture.
int open_window(const kr_ctx *ctx, kr_sdl_renderer_state *s) {
    int w = 0, h = 0;
    SDL_WindowFlags flags = window_size(ctx, &w, &h);
    s->window = SDL_CreateWindow(WINDOW_TITLE, w, h, flags);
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
    s->aspect = ctx->opt.aspect == 1 ? 1 : 0;
    s->fullscreen = ctx->opt.fullscreen ? 1 : 0;
    if (open_window(ctx, s) != 0) {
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

// The 4:3 picture for a scale: rgba with its rows stretched to 240 x scale in tall_rgba, and a
// texture of that size, made anew when the scale changed. False when either cannot be had.
bool stretch_rows(kr_sdl_renderer_state *s, int scale) {
    int rows = KR_ASPECT_H * scale;
    if (s->tall_h != rows) {
        if (s->tall) SDL_DestroyTexture(s->tall);
        std::free(s->tall_rgba);
        s->tall_h = 0;
        s->tall_rgba = static_cast<uint32_t *>(
            std::malloc(static_cast<size_t>(rows) * KR_FRAME_W * sizeof(uint32_t)));
        s->tall = s->tall_rgba ? SDL_CreateTexture(s->renderer, SDL_PIXELFORMAT_RGBA8888,
                                                   SDL_TEXTUREACCESS_STREAMING, KR_FRAME_W, rows)
                               : nullptr;
        if (!s->tall) {
            std::fprintf(stderr, "sdl: texture: %s\n", s->tall_rgba ? SDL_GetError() : "no memory");
            std::free(s->tall_rgba);
            s->tall_rgba = nullptr;
            return false;
        }
        SDL_SetTextureScaleMode(s->tall, SDL_SCALEMODE_NEAREST);
        s->tall_h = rows;
    }
    kr_aspect_rows(s->rgba, rows, s->tall_rgba);
    return true;
}

// The texture to draw and where: in 4:3 the stretched rows at the largest whole scale of 320 by
// 240; with square pixels, or in 4:3 when the rows cannot be had or the output is smaller than
// one picture, the plain 320 by 200 texture at its own fit.
// MEND: 4:3 by default, as the DOS screen stood on its monitor; square pixels with --aspect square.
SDL_Texture *place_picture(kr_sdl_renderer_state *s, int w, int h, kr_fit *fit) {
    if (s->aspect == 0) {
        *fit = kr_fit_shown(w, h, 0);
        if (fit->scale >= 1 && stretch_rows(s, fit->scale)) {
            if (!SDL_UpdateTexture(s->tall, nullptr, s->tall_rgba, PITCH)) {
                std::fprintf(stderr, "kr: texture upload failed: %s\n", SDL_GetError());
                return nullptr;
            }
            return s->tall;
        }
    }
    *fit = kr_fit_integer(w, h, KR_FRAME_W, KR_FRAME_H);
    return s->texture;
}

// Uploads rgba and draws it at the fit of the output size; -1 when nothing was shown.
int show(kr_sdl_renderer_state *s) {
    int w = 0, h = 0;
    if (!SDL_GetRenderOutputSize(s->renderer, &w, &h)) {
        std::fprintf(stderr, "kr: render output size: %s\n", SDL_GetError());
        return -1;
    }
    if (!SDL_UpdateTexture(s->texture, nullptr, s->rgba, PITCH)) {
        std::fprintf(stderr, "kr: texture upload failed: %s\n", SDL_GetError());
        return -1;
    }
    kr_fit fit{};
    SDL_Texture *picture = place_picture(s, w, h, &fit);
    if (!picture) return -1;
    SDL_RenderClear(s->renderer);
    if (fit.w > 0 && fit.h > 0) {
        SDL_FRect dst = {static_cast<float>(fit.x), static_cast<float>(fit.y),
                         static_cast<float>(fit.w), static_cast<float>(fit.h)};
        SDL_RenderTexture(s->renderer, picture, nullptr, &dst);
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
    kr_ctx_end(ctx, 1);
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

// Alt-Enter and F11: fullscreen at the desktop's size and back; the picture is placed anew.
void kr_sdl_toggle_fullscreen(kr_ctx *ctx) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (!s) return;
    bool on = !s->fullscreen;
    if (!SDL_SetWindowFullscreen(s->window, on)) {
        std::fprintf(stderr, "sdl: fullscreen: %s\n", SDL_GetError());
        return;
    }
    s->fullscreen = on ? 1 : 0;
    if (s->has_image) show(s);
}

// F12: the picture as it is shown now, at the scale and aspect of the output, without the black
// borders around it; a window smaller than one picture gives the picture at scale 1.
void kr_sdl_screenshot(kr_ctx *ctx) {
    kr_sdl_renderer_state *s = state_of(ctx);
    if (!s || !s->has_image) return;
    int w = 0, h = 0;
    if (!SDL_GetRenderOutputSize(s->renderer, &w, &h)) w = h = 0;
    kr_fit fit = kr_fit_shown(w, h, s->aspect);
    int scale = fit.scale >= 1 ? fit.scale : 1;
    if (s->aspect == 0 && stretch_rows(s, scale))
        kr_screenshot_save(ctx, s->tall_rgba, s->tall_h, scale, 1);
    else
        kr_screenshot_save(ctx, s->rgba, KR_FRAME_H, scale, scale);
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
    if (v <= 0) return; // no SDL could be loaded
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
    .no_text = 0,
};
