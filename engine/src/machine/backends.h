// The four backend operation tables. Game logic reaches them only through the seams.
#pragma once

#include <cstdint>

struct kr_ctx;
struct kr_frame;

struct kr_renderer_ops {
    const char *name;
    int (*init)(kr_ctx *ctx);
    void (*cell)(kr_ctx *ctx, int row, int col, uint8_t ch, uint8_t attr);
    void (*cursor)(kr_ctx *ctx, int row, int col, int visible);
    void (*flush)(kr_ctx *ctx);
    void (*shutdown)(kr_ctx *ctx);
    int (*present_frame)(kr_ctx *ctx, const kr_frame *frame);
    int32_t no_text; // 1: shows no text (the null renderer), so a grid flush sends it nothing
};

// A key is two bytes: the character code, then the scan code (0 where there is none).
struct kr_input_ops {
    const char *name;
    int (*init)(kr_ctx *ctx);
    int (*poll)(kr_ctx *ctx, uint8_t key[2]); // 1 key, 0 none now, <0 input ended
    int (*wait)(kr_ctx *ctx, uint8_t key[2]); // 1 key, <1 input ended
    void (*shutdown)(kr_ctx *ctx);
};

struct kr_audio_ops {
    const char *name;
    int (*init)(kr_ctx *ctx);
    void (*tone)(kr_ctx *ctx, uint16_t divisor, unsigned ms);
    void (*shutdown)(kr_ctx *ctx);
};

struct kr_clock_ops {
    const char *name;
    int (*init)(kr_ctx *ctx);
    uint64_t (*tick)(kr_ctx *ctx);
    void (*sleep_ms)(kr_ctx *ctx, unsigned ms);
    void (*shutdown)(kr_ctx *ctx);
};

// Arrow keys as character codes, in every backend and in key scripts.
inline constexpr uint8_t KR_KEY_UP = 0xF0;
inline constexpr uint8_t KR_KEY_DOWN = 0xF1;
inline constexpr uint8_t KR_KEY_LEFT = 0xF2;
inline constexpr uint8_t KR_KEY_RIGHT = 0xF3;
// The other keys read by name, as the same character codes.
inline constexpr uint8_t KR_KEY_BACKSPACE = 0x08;
inline constexpr uint8_t KR_KEY_TAB = 0x09;
inline constexpr uint8_t KR_KEY_LINE_FEED = 0x0A;
inline constexpr uint8_t KR_KEY_RETURN = 0x0D;
inline constexpr uint8_t KR_KEY_CTRL_Q = 0x11;
inline constexpr uint8_t KR_KEY_CTRL_T = 0x14;
inline constexpr uint8_t KR_KEY_ESCAPE = 0x1B;
inline constexpr uint8_t KR_KEY_SPACE = 0x20;
inline constexpr uint8_t KR_KEY_DELETE = 0x7F;
// The pause key: the window's Pause (and Ctrl-S); "0x13" in a key script.
inline constexpr uint8_t KR_KEY_PAUSE = 0x13;

extern const kr_renderer_ops kr_renderer_null;
// The null renderer with a frame slot that shows nothing: a recorded session replays headless
// through it, so pictures and the overworld's frames go where the window's went.
extern const kr_renderer_ops kr_renderer_null_frame;
// The names of the renderer, input, audio and clock that replay a recorded session headless.
inline constexpr const char *KR_REPLAYED_BACKENDS[4] = {"null-frame", "script", "null", "script"};
extern const kr_audio_ops kr_audio_null;
extern const kr_input_ops kr_input_script;
extern const kr_clock_ops kr_clock_script;
extern const kr_input_ops kr_input_term;
extern const kr_renderer_ops kr_renderer_term;
extern const kr_audio_ops kr_audio_beep;
extern const kr_clock_ops kr_clock_win32; // the native clock
extern const kr_renderer_ops kr_renderer_sdl;
extern const kr_input_ops kr_input_sdl;
// A recorded session's keys in the window (--demo); a key pressed there stops it.
extern const kr_input_ops kr_input_demo;
extern const kr_audio_ops kr_audio_sdl;
extern const kr_renderer_ops kr_renderer_web; // the browser page (a WebAssembly build)
extern const kr_input_ops kr_input_web;
extern const kr_audio_ops kr_audio_web;
