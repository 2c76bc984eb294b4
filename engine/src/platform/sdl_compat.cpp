// The SDL3 calls of sdl_compat.h carried out on SDL2. Built only when SDL3 is not installed.
// Inside namespace kr_sdl_compat an unqualified name is SDL3's; SDL2's are reached through the
// table of calls below.
//
// Where SDL2 is a shared library of the system (KR_SDL_LAZY), the executable does not link it:
// the table is filled from the library, opened the first time a call needs it. A run without a
// window then never loads SDL2 and the many libraries behind it, whose symbols and relocations
// were most of a headless start. Otherwise the table holds SDL2's own functions.
#define KR_SDL_COMPAT_IMPL
#include "platform/sdl_compat.h"

// SDL2 after the layer's header: SDL2's macros must not reach the declarations above.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(KR_SDL_LAZY)
#include <dlfcn.h>
#endif

namespace kr_sdl_compat {

struct SDL_AudioStream {
    ::SDL_AudioDeviceID device;
};

namespace {

// Every SDL2 function the layer calls.
#define KR_SDL2_CALLS(X)                                                                           \
    X(InitSubSystem)                                                                               \
    X(QuitSubSystem)                                                                               \
    X(GetError)                                                                                    \
    X(Delay)                                                                                       \
    X(GetVersion)                                                                                  \
    X(GetNumVideoDrivers)                                                                          \
    X(GetVideoDriver)                                                                              \
    X(GetCurrentVideoDriver)                                                                       \
    X(CreateWindow)                                                                                \
    X(DestroyWindow)                                                                               \
    X(SetWindowFullscreen)                                                                         \
    X(SetError)                                                                                    \
    X(CreateRenderer)                                                                              \
    X(GetNumRenderDrivers)                                                                         \
    X(GetRenderDriverInfo)                                                                         \
    X(DestroyRenderer)                                                                             \
    X(CreateTexture)                                                                               \
    X(DestroyTexture)                                                                              \
    X(SetTextureScaleMode)                                                                         \
    X(GetRendererOutputSize)                                                                       \
    X(UpdateTexture)                                                                               \
    X(RenderClear)                                                                                 \
    X(RenderCopyF)                                                                                 \
    X(RenderPresent)                                                                               \
    X(PollEvent)                                                                                   \
    X(OpenAudioDevice)                                                                             \
    X(CloseAudioDevice)                                                                            \
    X(PauseAudioDevice)                                                                            \
    X(QueueAudio)

struct sdl2_calls {
    bool loaded;
    char error[256];                 // why the library could not be used, when it could not
#define X(f) decltype(&::SDL_##f) f; // NOLINT(bugprone-macro-parentheses): f names the member
    KR_SDL2_CALLS(X)
#undef X
};

sdl2_calls load_sdl2() {
    sdl2_calls c{};
#if defined(KR_SDL_LAZY)
    void *lib = dlopen(KR_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL); // kept open until the exit
    if (!lib) {
        const char *why = dlerror();
        std::snprintf(c.error, sizeof c.error, "cannot load %s: %s", KR_SDL2_LIBRARY,
                      why ? why : "unknown error");
        return c;
    }
#define X(f)                                                                                       \
    c.f = reinterpret_cast<decltype(c.f)>(dlsym(lib, "SDL_" #f));                                  \
    if (!c.f) {                                                                                    \
        std::snprintf(c.error, sizeof c.error, "%s has no SDL_" #f, KR_SDL2_LIBRARY);              \
        return c;                                                                                  \
    }
    KR_SDL2_CALLS(X)
#undef X
#else
#define X(f) c.f = &::SDL_##f;
    KR_SDL2_CALLS(X)
#undef X
#endif
    c.loaded = true;
    return c;
}

// The table, filled once on first use and never changed after.
const sdl2_calls &sdl2() {
    static const sdl2_calls calls = load_sdl2();
    return calls;
}

// SDL_SetError, where there is an SDL2 to keep the text.
void set_error(const char *text) {
    if (sdl2().loaded) sdl2().SetError("%s", text);
}

// RGBA8888: one 32-bit value a pixel, red in the highest byte, alpha in the lowest.
constexpr SDL_PixelFormatDetails RGBA8888 = {
    .format = SDL_PIXELFORMAT_RGBA8888,
    .bits_per_pixel = 32,
    .bytes_per_pixel = 4,
    .padding = {0, 0},
    .Rmask = 0xFF000000u,
    .Gmask = 0x00FF0000u,
    .Bmask = 0x0000FF00u,
    .Amask = 0x000000FFu,
    .Rbits = 8,
    .Gbits = 8,
    .Bbits = 8,
    .Abits = 8,
    .Rshift = 24,
    .Gshift = 16,
    .Bshift = 8,
    .Ashift = 0,
};

Uint32 place(Uint8 value, Uint8 bits, Uint8 shift, Uint32 mask) {
    if (bits == 0) return 0;
    return (static_cast<Uint32>(value >> (8 - bits)) << shift) & mask;
}

// SDL2's window event, as SDL3 reports it; false for the ones this layer does not carry.
bool window_event(const ::SDL_WindowEvent &in, SDL_Event *out) {
    switch (in.event) {
    case ::SDL_WINDOWEVENT_EXPOSED:
        out->window.type = SDL_EVENT_WINDOW_EXPOSED;
        break;
    case ::SDL_WINDOWEVENT_RESIZED:
        out->window.type = SDL_EVENT_WINDOW_RESIZED;
        break;
    case ::SDL_WINDOWEVENT_SIZE_CHANGED: // SDL2's one event for every change of the drawable size
        out->window.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
        break;
    default:
        return false;
    }
    out->window.windowID = in.windowID;
    out->window.data1 = in.data1;
    out->window.data2 = in.data2;
    return true;
}

bool translate(const ::SDL_Event &in, SDL_Event *out) {
    std::memset(out, 0, sizeof *out);
    switch (in.type) {
    case ::SDL_QUIT:
        out->type = SDL_EVENT_QUIT;
        return true;
    case ::SDL_APP_TERMINATING:
        out->type = SDL_EVENT_TERMINATING;
        return true;
    case ::SDL_WINDOWEVENT:
        return window_event(in.window, out);
    case ::SDL_KEYDOWN:
        // Key codes and scancodes have the same numbers in both versions, and so have the
        // modifier bits; SDL2's codes, like SDL3's, are the unshifted characters of the keys.
        out->key.type = SDL_EVENT_KEY_DOWN;
        out->key.windowID = in.key.windowID;
        out->key.scancode = static_cast<SDL_Scancode>(in.key.keysym.scancode);
        out->key.key = static_cast<SDL_Keycode>(in.key.keysym.sym);
        out->key.mod = static_cast<SDL_Keymod>(in.key.keysym.mod);
        out->key.down = true;
        out->key.repeat = in.key.repeat != 0;
        return true;
    default:
        return false;
    }
}

} // namespace

// Until SDL2 is loaded nothing else can be asked of it: these calls, which may come first, fail
// plainly (a version of 0, no drivers) and the error tells why.
bool SDL_InitSubSystem(SDL_InitFlags flags) {
    return sdl2().loaded && sdl2().InitSubSystem(flags) == 0;
}
void SDL_QuitSubSystem(SDL_InitFlags flags) {
    if (sdl2().loaded) sdl2().QuitSubSystem(flags);
}
const char *SDL_GetError() {
    return sdl2().loaded ? sdl2().GetError() : sdl2().error;
}
void SDL_Delay(Uint32 ms) {
    if (sdl2().loaded) sdl2().Delay(ms);
}

int SDL_GetVersion() {
    if (!sdl2().loaded) return 0;
    ::SDL_version v;
    sdl2().GetVersion(&v);
    return v.major * 1000000 + v.minor * 1000 + v.patch;
}

int SDL_GetNumVideoDrivers() {
    return sdl2().loaded ? sdl2().GetNumVideoDrivers() : 0;
}
const char *SDL_GetVideoDriver(int index) {
    return sdl2().loaded ? sdl2().GetVideoDriver(index) : nullptr;
}
const char *SDL_GetCurrentVideoDriver() {
    return sdl2().loaded ? sdl2().GetCurrentVideoDriver() : nullptr;
}

SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags flags) {
    if (!sdl2().loaded) return nullptr;
    Uint32 sdl2_flags = 0;
    if (flags & SDL_WINDOW_RESIZABLE) sdl2_flags |= ::SDL_WINDOW_RESIZABLE;
    if (flags & SDL_WINDOW_HIGH_PIXEL_DENSITY) sdl2_flags |= ::SDL_WINDOW_ALLOW_HIGHDPI;
    if (flags & SDL_WINDOW_FULLSCREEN) sdl2_flags |= ::SDL_WINDOW_FULLSCREEN_DESKTOP;
    return sdl2().CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                               sdl2_flags);
}

void SDL_DestroyWindow(SDL_Window *window) {
    if (window && sdl2().loaded) sdl2().DestroyWindow(window);
}

bool SDL_SetWindowFullscreen(SDL_Window *window, bool fullscreen) {
    if (!window) {
        set_error("Invalid window");
        return false;
    }
    return sdl2().SetWindowFullscreen(window, fullscreen ? ::SDL_WINDOW_FULLSCREEN_DESKTOP : 0) ==
           0;
}

SDL_Renderer *SDL_CreateRenderer(SDL_Window *window, const char *name) {
    if (!sdl2().loaded) return nullptr;
    if (!name) return sdl2().CreateRenderer(window, -1, 0);
    for (int i = 0, n = sdl2().GetNumRenderDrivers(); i < n; ++i) {
        ::SDL_RendererInfo info;
        if (sdl2().GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0)
            return sdl2().CreateRenderer(window, i, 0);
    }
    char text[160];
    std::snprintf(text, sizeof text, "Couldn't find render driver named %s", name);
    set_error(text);
    return nullptr;
}

void SDL_DestroyRenderer(SDL_Renderer *renderer) {
    if (renderer && sdl2().loaded) sdl2().DestroyRenderer(renderer);
}

SDL_Texture *SDL_CreateTexture(SDL_Renderer *renderer, SDL_PixelFormat format,
                               SDL_TextureAccess access, int w, int h) {
    return sdl2().CreateTexture(renderer, static_cast<Uint32>(format), static_cast<int>(access), w,
                                h);
}

void SDL_DestroyTexture(SDL_Texture *texture) {
    if (texture && sdl2().loaded) sdl2().DestroyTexture(texture);
}

bool SDL_SetTextureScaleMode(SDL_Texture *texture, SDL_ScaleMode mode) {
    ::SDL_ScaleMode m =
        mode == SDL_SCALEMODE_NEAREST ? ::SDL_ScaleModeNearest : ::SDL_ScaleModeLinear;
    return sdl2().SetTextureScaleMode(texture, m) == 0;
}

const SDL_PixelFormatDetails *SDL_GetPixelFormatDetails(SDL_PixelFormat format) {
    if (format == SDL_PIXELFORMAT_RGBA8888) return &RGBA8888;
    char text[64];
    std::snprintf(text, sizeof text, "pixel format 0x%08x is not carried by this layer",
                  static_cast<unsigned>(format));
    set_error(text);
    return nullptr;
}

Uint32 SDL_MapRGBA(const SDL_PixelFormatDetails *f, const SDL_Palette *, Uint8 r, Uint8 g, Uint8 b,
                   Uint8 a) {
    if (!f) return 0;
    return place(r, f->Rbits, f->Rshift, f->Rmask) | place(g, f->Gbits, f->Gshift, f->Gmask) |
           place(b, f->Bbits, f->Bshift, f->Bmask) | place(a, f->Abits, f->Ashift, f->Amask);
}

bool SDL_GetRenderOutputSize(SDL_Renderer *renderer, int *w, int *h) {
    return sdl2().GetRendererOutputSize(renderer, w, h) == 0;
}

bool SDL_UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch) {
    ::SDL_Rect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return sdl2().UpdateTexture(texture, rect ? &r : nullptr, pixels, pitch) == 0;
}

bool SDL_RenderClear(SDL_Renderer *renderer) {
    return sdl2().RenderClear(renderer) == 0;
}

bool SDL_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_FRect *src,
                       const SDL_FRect *dst) {
    ::SDL_Rect s; // SDL2 takes the source in whole pixels
    ::SDL_FRect d;
    if (src)
        s = {static_cast<int>(src->x), static_cast<int>(src->y), static_cast<int>(src->w),
             static_cast<int>(src->h)};
    if (dst) d = {dst->x, dst->y, dst->w, dst->h};
    return sdl2().RenderCopyF(renderer, texture, src ? &s : nullptr, dst ? &d : nullptr) == 0;
}

bool SDL_RenderPresent(SDL_Renderer *renderer) {
    if (!renderer) return false;
    sdl2().RenderPresent(renderer);
    return true;
}

bool SDL_PollEvent(SDL_Event *event) {
    if (!sdl2().loaded) return false;
    if (!event) return sdl2().PollEvent(nullptr) != 0;
    ::SDL_Event in;
    while (sdl2().PollEvent(&in))
        if (translate(in, event)) return true;
    return false;
}

SDL_AudioStream *SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec *wanted,
                                           SDL_AudioStreamCallback callback, void *) {
    if (!sdl2().loaded) return nullptr;
    if (device != SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK || !wanted || callback) {
        set_error("this layer opens the default playback device, fed by queueing, only");
        return nullptr;
    }
    ::SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = wanted->freq;
    want.format = static_cast<::SDL_AudioFormat>(wanted->format); // the format numbers agree
    want.channels = static_cast<Uint8>(wanted->channels);
    want.samples = 512; // about 23 ms at 22050 samples a second
    // No obtained format and no allowed changes: SDL2 converts from the asked format itself.
    ::SDL_AudioDeviceID id = sdl2().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return nullptr;
    auto *stream = static_cast<SDL_AudioStream *>(std::malloc(sizeof(SDL_AudioStream)));
    if (!stream) {
        sdl2().CloseAudioDevice(id);
        set_error("Out of memory");
        return nullptr;
    }
    stream->device = id; // opened paused, as SDL3 opens it
    return stream;
}

SDL_AudioDeviceID SDL_GetAudioStreamDevice(SDL_AudioStream *stream) {
    return stream ? stream->device : 0;
}

bool SDL_ResumeAudioDevice(SDL_AudioDeviceID device) {
    if (device == 0) {
        set_error("Invalid audio device ID");
        return false;
    }
    sdl2().PauseAudioDevice(device, 0);
    return true;
}

bool SDL_PutAudioStreamData(SDL_AudioStream *stream, const void *buf, int len) {
    if (!stream || len < 0) return false;
    return sdl2().QueueAudio(stream->device, buf, static_cast<Uint32>(len)) == 0;
}

// As in SDL3, destroying a stream opened with its device closes that device.
void SDL_DestroyAudioStream(SDL_AudioStream *stream) {
    if (!stream) return;
    sdl2().CloseAudioDevice(stream->device);
    std::free(stream);
}

} // namespace kr_sdl_compat
