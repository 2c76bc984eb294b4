// The SDL3 calls of sdl_compat.h carried out on SDL2. Built only when SDL3 is not installed.
// Inside namespace kr_sdl_compat an unqualified name is SDL3's; SDL2's are written with "::".
#define KR_SDL_COMPAT_IMPL
#include "platform/sdl_compat.h"

// SDL2 after the layer's header: SDL2's macros must not reach the declarations above.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace kr_sdl_compat {

struct SDL_AudioStream {
    ::SDL_AudioDeviceID device;
};

namespace {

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

bool SDL_InitSubSystem(SDL_InitFlags flags) {
    return ::SDL_InitSubSystem(flags) == 0;
}
void SDL_QuitSubSystem(SDL_InitFlags flags) {
    ::SDL_QuitSubSystem(flags);
}
const char *SDL_GetError() {
    return ::SDL_GetError();
}
void SDL_Delay(Uint32 ms) {
    ::SDL_Delay(ms);
}

int SDL_GetVersion() {
    ::SDL_version v;
    ::SDL_GetVersion(&v);
    return v.major * 1000000 + v.minor * 1000 + v.patch;
}

int SDL_GetNumVideoDrivers() {
    return ::SDL_GetNumVideoDrivers();
}
const char *SDL_GetVideoDriver(int index) {
    return ::SDL_GetVideoDriver(index);
}
const char *SDL_GetCurrentVideoDriver() {
    return ::SDL_GetCurrentVideoDriver();
}

SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags flags) {
    Uint32 sdl2_flags = 0;
    if (flags & SDL_WINDOW_RESIZABLE) sdl2_flags |= ::SDL_WINDOW_RESIZABLE;
    if (flags & SDL_WINDOW_HIGH_PIXEL_DENSITY) sdl2_flags |= ::SDL_WINDOW_ALLOW_HIGHDPI;
    if (flags & SDL_WINDOW_FULLSCREEN) sdl2_flags |= ::SDL_WINDOW_FULLSCREEN_DESKTOP;
    return ::SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                              sdl2_flags);
}

void SDL_DestroyWindow(SDL_Window *window) {
    if (window) ::SDL_DestroyWindow(window);
}

bool SDL_SetWindowFullscreen(SDL_Window *window, bool fullscreen) {
    if (!window) {
        ::SDL_SetError("Invalid window");
        return false;
    }
    return ::SDL_SetWindowFullscreen(window, fullscreen ? ::SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

SDL_Renderer *SDL_CreateRenderer(SDL_Window *window, const char *name) {
    if (!name) return ::SDL_CreateRenderer(window, -1, 0);
    for (int i = 0, n = ::SDL_GetNumRenderDrivers(); i < n; ++i) {
        ::SDL_RendererInfo info;
        if (::SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0)
            return ::SDL_CreateRenderer(window, i, 0);
    }
    ::SDL_SetError("Couldn't find render driver named %s", name);
    return nullptr;
}

void SDL_DestroyRenderer(SDL_Renderer *renderer) {
    if (renderer) ::SDL_DestroyRenderer(renderer);
}

SDL_Texture *SDL_CreateTexture(SDL_Renderer *renderer, SDL_PixelFormat format,
                               SDL_TextureAccess access, int w, int h) {
    return ::SDL_CreateTexture(renderer, static_cast<Uint32>(format), static_cast<int>(access), w,
                               h);
}

void SDL_DestroyTexture(SDL_Texture *texture) {
    if (texture) ::SDL_DestroyTexture(texture);
}

bool SDL_SetTextureScaleMode(SDL_Texture *texture, SDL_ScaleMode mode) {
    ::SDL_ScaleMode m =
        mode == SDL_SCALEMODE_NEAREST ? ::SDL_ScaleModeNearest : ::SDL_ScaleModeLinear;
    return ::SDL_SetTextureScaleMode(texture, m) == 0;
}

const SDL_PixelFormatDetails *SDL_GetPixelFormatDetails(SDL_PixelFormat format) {
    if (format == SDL_PIXELFORMAT_RGBA8888) return &RGBA8888;
    ::SDL_SetError("pixel format 0x%08x is not carried by this layer",
                   static_cast<unsigned>(format));
    return nullptr;
}

Uint32 SDL_MapRGBA(const SDL_PixelFormatDetails *f, const SDL_Palette *, Uint8 r, Uint8 g, Uint8 b,
                   Uint8 a) {
    if (!f) return 0;
    return place(r, f->Rbits, f->Rshift, f->Rmask) | place(g, f->Gbits, f->Gshift, f->Gmask) |
           place(b, f->Bbits, f->Bshift, f->Bmask) | place(a, f->Abits, f->Ashift, f->Amask);
}

bool SDL_GetRenderOutputSize(SDL_Renderer *renderer, int *w, int *h) {
    return ::SDL_GetRendererOutputSize(renderer, w, h) == 0;
}

bool SDL_UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch) {
    ::SDL_Rect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return ::SDL_UpdateTexture(texture, rect ? &r : nullptr, pixels, pitch) == 0;
}

bool SDL_RenderClear(SDL_Renderer *renderer) {
    return ::SDL_RenderClear(renderer) == 0;
}

bool SDL_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_FRect *src,
                       const SDL_FRect *dst) {
    ::SDL_Rect s; // SDL2 takes the source in whole pixels
    ::SDL_FRect d;
    if (src)
        s = {static_cast<int>(src->x), static_cast<int>(src->y), static_cast<int>(src->w),
             static_cast<int>(src->h)};
    if (dst) d = {dst->x, dst->y, dst->w, dst->h};
    return ::SDL_RenderCopyF(renderer, texture, src ? &s : nullptr, dst ? &d : nullptr) == 0;
}

bool SDL_RenderPresent(SDL_Renderer *renderer) {
    if (!renderer) return false;
    ::SDL_RenderPresent(renderer);
    return true;
}

bool SDL_PollEvent(SDL_Event *event) {
    if (!event) return ::SDL_PollEvent(nullptr) != 0;
    ::SDL_Event in;
    while (::SDL_PollEvent(&in))
        if (translate(in, event)) return true;
    return false;
}

SDL_AudioStream *SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec *wanted,
                                           SDL_AudioStreamCallback callback, void *) {
    if (device != SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK || !wanted || callback) {
        ::SDL_SetError("this layer opens the default playback device, fed by queueing, only");
        return nullptr;
    }
    ::SDL_AudioSpec want;
    std::memset(&want, 0, sizeof want);
    want.freq = wanted->freq;
    want.format = static_cast<::SDL_AudioFormat>(wanted->format); // the format numbers agree
    want.channels = static_cast<Uint8>(wanted->channels);
    want.samples = 512; // about 23 ms at 22050 samples a second
    // No obtained format and no allowed changes: SDL2 converts from the asked format itself.
    ::SDL_AudioDeviceID id = ::SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) return nullptr;
    auto *stream = static_cast<SDL_AudioStream *>(std::malloc(sizeof(SDL_AudioStream)));
    if (!stream) {
        ::SDL_CloseAudioDevice(id);
        ::SDL_OutOfMemory();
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
        ::SDL_SetError("Invalid audio device ID");
        return false;
    }
    ::SDL_PauseAudioDevice(device, 0);
    return true;
}

bool SDL_PutAudioStreamData(SDL_AudioStream *stream, const void *buf, int len) {
    if (!stream || len < 0) return false;
    return ::SDL_QueueAudio(stream->device, buf, static_cast<Uint32>(len)) == 0;
}

// As in SDL3, destroying a stream opened with its device closes that device.
void SDL_DestroyAudioStream(SDL_AudioStream *stream) {
    if (!stream) return;
    ::SDL_CloseAudioDevice(stream->device);
    std::free(stream);
}

} // namespace kr_sdl_compat
