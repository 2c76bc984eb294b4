// The SDL3 calls of the window, keyboard and audio backends, carried out on SDL2 where SDL3 is not
// installed. Names, argument lists, results and constants follow SDL3's documented interface, so
// the backends are written once against SDL3; sdl_compat.cpp maps every call onto SDL2.
//
// Covered, and no more: the video and audio subsystems; a window, fullscreen at the desktop's size
// or not; a renderer (a named one, such as
// "software", or SDL's default); a streaming texture, its scale mode and its upload; the render
// output size, clear, texture draw and present; the pixel format details and colour mapping of
// packed formats; the video driver list; event polling for quit, application termination, window
// resize, pixel size change, exposure and key-down (other events are consumed and not reported);
// a playback stream fed by queueing (no callback); SDL_GetVersion's number; the error text.
//
// This header never includes SDL2's, so a backend sees only SDL3's names.
#pragma once

#include <cstdint>

// Opaque handles: the same incomplete types SDL2 declares, so handles pass through unchanged.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace kr_sdl_compat {

using Uint8 = uint8_t;
using Uint16 = uint16_t;
using Uint32 = uint32_t;
using Uint64 = uint64_t;
using Sint16 = int16_t;

using SDL_InitFlags = Uint32;
inline constexpr SDL_InitFlags SDL_INIT_AUDIO = 0x00000010u;
inline constexpr SDL_InitFlags SDL_INIT_VIDEO = 0x00000020u;

using SDL_WindowFlags = Uint64;
inline constexpr SDL_WindowFlags SDL_WINDOW_FULLSCREEN = 0x0000000000000001u; // the desktop's size
inline constexpr SDL_WindowFlags SDL_WINDOW_RESIZABLE = 0x0000000000000020u;
inline constexpr SDL_WindowFlags SDL_WINDOW_HIGH_PIXEL_DENSITY = 0x0000000000002000u;

enum SDL_PixelFormat : Uint32 {
    SDL_PIXELFORMAT_UNKNOWN = 0,
    SDL_PIXELFORMAT_RGBA8888 = 0x16462004u,
};

enum SDL_TextureAccess {
    SDL_TEXTUREACCESS_STATIC,
    SDL_TEXTUREACCESS_STREAMING,
    SDL_TEXTUREACCESS_TARGET,
};

enum SDL_ScaleMode {
    SDL_SCALEMODE_NEAREST,
    SDL_SCALEMODE_LINEAR,
};

struct SDL_PixelFormatDetails {
    SDL_PixelFormat format;
    Uint8 bits_per_pixel;
    Uint8 bytes_per_pixel;
    Uint8 padding[2];
    Uint32 Rmask, Gmask, Bmask, Amask;
    Uint8 Rbits, Gbits, Bbits, Abits;
    Uint8 Rshift, Gshift, Bshift, Ashift;
};

struct SDL_Palette; // only indexed formats have one; this layer maps packed formats only

struct SDL_Rect {
    int x, y, w, h;
};

struct SDL_FRect {
    float x, y, w, h;
};

// Events, with SDL3's type numbers.
enum SDL_EventType : Uint32 {
    SDL_EVENT_FIRST = 0,
    SDL_EVENT_QUIT = 0x100,
    SDL_EVENT_TERMINATING = 0x101,
    SDL_EVENT_WINDOW_EXPOSED = 0x204,
    SDL_EVENT_WINDOW_RESIZED = 0x206,
    SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED = 0x207,
    SDL_EVENT_KEY_DOWN = 0x300,
};

using SDL_Keycode = Uint32; // the unshifted character of the key, or a scancode with bit 30 set
using SDL_Scancode = int;   // USB usage numbers, the same in SDL2 and SDL3
using SDL_Keymod = Uint16;

inline constexpr SDL_Keycode SDLK_BACKSPACE = 0x00000008u;
inline constexpr SDL_Keycode SDLK_TAB = 0x00000009u;
inline constexpr SDL_Keycode SDLK_RETURN = 0x0000000du;
inline constexpr SDL_Keycode SDLK_ESCAPE = 0x0000001bu;
inline constexpr SDL_Keycode SDLK_SPACE = 0x00000020u;
inline constexpr SDL_Keycode SDLK_RIGHT = 0x4000004fu;
inline constexpr SDL_Keycode SDLK_LEFT = 0x40000050u;
inline constexpr SDL_Keycode SDLK_DOWN = 0x40000051u;
inline constexpr SDL_Keycode SDLK_UP = 0x40000052u;
inline constexpr SDL_Keycode SDLK_F11 = 0x40000044u;
inline constexpr SDL_Keycode SDLK_F12 = 0x40000045u;
inline constexpr SDL_Keycode SDLK_PAUSE = 0x40000048u;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_ENTER = 88;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_2 = 90;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_4 = 92;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_6 = 94;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_8 = 96;

inline constexpr SDL_Keymod SDL_KMOD_LCTRL = 0x0040u;
inline constexpr SDL_Keymod SDL_KMOD_RCTRL = 0x0080u;
inline constexpr SDL_Keymod SDL_KMOD_CTRL = SDL_KMOD_LCTRL | SDL_KMOD_RCTRL;
inline constexpr SDL_Keymod SDL_KMOD_LALT = 0x0100u;
inline constexpr SDL_Keymod SDL_KMOD_RALT = 0x0200u;
inline constexpr SDL_Keymod SDL_KMOD_ALT = SDL_KMOD_LALT | SDL_KMOD_RALT;

using SDL_WindowID = Uint32;

struct SDL_CommonEvent {
    Uint32 type;
    Uint32 reserved;
    Uint64 timestamp;
};

struct SDL_WindowEvent {
    SDL_EventType type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL_WindowID windowID;
    int data1; // the new size, for the two size events
    int data2;
};

struct SDL_KeyboardEvent {
    SDL_EventType type;
    Uint32 reserved;
    Uint64 timestamp;
    SDL_WindowID windowID;
    Uint32 which;
    SDL_Scancode scancode;
    SDL_Keycode key;
    SDL_Keymod mod;
    Uint16 raw;
    bool down;
    bool repeat;
};

union SDL_Event {
    Uint32 type;
    SDL_CommonEvent common;
    SDL_WindowEvent window;
    SDL_KeyboardEvent key;
    Uint8 padding[128];
};

// Audio.
using SDL_AudioDeviceID = Uint32;
inline constexpr SDL_AudioDeviceID SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK = 0xFFFFFFFFu;

enum SDL_AudioFormat : Uint32 {
    SDL_AUDIO_UNKNOWN = 0,
    SDL_AUDIO_S16LE = 0x8010u,
};

struct SDL_AudioSpec {
    SDL_AudioFormat format;
    int channels;
    int freq;
};

struct SDL_AudioStream; // a playback device fed by queueing
using SDL_AudioStreamCallback = void (*)(void *userdata, SDL_AudioStream *stream,
                                         int additional_amount, int total_amount);

bool SDL_InitSubSystem(SDL_InitFlags flags);
void SDL_QuitSubSystem(SDL_InitFlags flags);
const char *SDL_GetError();
int SDL_GetVersion(); // major * 1000000 + minor * 1000 + micro
void SDL_Delay(Uint32 ms);

int SDL_GetNumVideoDrivers();
const char *SDL_GetVideoDriver(int index);
const char *SDL_GetCurrentVideoDriver();

SDL_Window *SDL_CreateWindow(const char *title, int w, int h, SDL_WindowFlags flags);
void SDL_DestroyWindow(SDL_Window *window);
// Fullscreen at the desktop's own size (SDL3's default), or back to the window.
bool SDL_SetWindowFullscreen(SDL_Window *window, bool fullscreen);
SDL_Renderer *SDL_CreateRenderer(SDL_Window *window, const char *name); // null name: SDL's choice
void SDL_DestroyRenderer(SDL_Renderer *renderer);
SDL_Texture *SDL_CreateTexture(SDL_Renderer *renderer, SDL_PixelFormat format,
                               SDL_TextureAccess access, int w, int h);
void SDL_DestroyTexture(SDL_Texture *texture);
bool SDL_SetTextureScaleMode(SDL_Texture *texture, SDL_ScaleMode mode);
const SDL_PixelFormatDetails *SDL_GetPixelFormatDetails(SDL_PixelFormat format);
Uint32 SDL_MapRGBA(const SDL_PixelFormatDetails *format, const SDL_Palette *palette, Uint8 r,
                   Uint8 g, Uint8 b, Uint8 a);
bool SDL_GetRenderOutputSize(SDL_Renderer *renderer, int *w, int *h);
bool SDL_UpdateTexture(SDL_Texture *texture, const SDL_Rect *rect, const void *pixels, int pitch);
bool SDL_RenderClear(SDL_Renderer *renderer);
bool SDL_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_FRect *src,
                       const SDL_FRect *dst);
bool SDL_RenderPresent(SDL_Renderer *renderer);

bool SDL_PollEvent(SDL_Event *event);

SDL_AudioStream *SDL_OpenAudioDeviceStream(SDL_AudioDeviceID device, const SDL_AudioSpec *wanted,
                                           SDL_AudioStreamCallback callback, void *userdata);
SDL_AudioDeviceID SDL_GetAudioStreamDevice(SDL_AudioStream *stream);
bool SDL_ResumeAudioDevice(SDL_AudioDeviceID device);
bool SDL_PutAudioStreamData(SDL_AudioStream *stream, const void *buf, int len);
void SDL_DestroyAudioStream(SDL_AudioStream *stream);

} // namespace kr_sdl_compat

#ifndef KR_SDL_COMPAT_IMPL
using namespace kr_sdl_compat; // NOLINT: a backend sees the SDL3 names unqualified, as with SDL3
#endif
