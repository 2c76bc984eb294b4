// The keyboard of the window: key-down events as two-byte keys, the window's close and resize.
#include <cstdio>

#include "machine/ctx.h"
#include "platform/sdl_api.h"
#include "platform/sdl_info.h"

namespace {

// A key-down event as (character, second byte); false for a key the game has no use for.
// Key codes are the unshifted characters of the keys, so letters arrive in lower case.
bool map_key(SDL_Keycode code, SDL_Keymod mod, SDL_Scancode where, uint8_t key[2]) {
    auto scancode = static_cast<uint8_t>(where & 0xFF);
    // MEND: the keypad's arrows move, and so do its 8, 2, 4 and 6 with Num Lock on; its Enter is
    // Return. Taken by the key's place, so Num Lock and the SDL in use make no difference.
    struct pad {
        SDL_Scancode where;
        uint8_t ch, second;
    };
    static constexpr pad PAD[] = {
        {SDL_SCANCODE_KP_8, KR_KEY_UP, 0x48},   {SDL_SCANCODE_KP_2, KR_KEY_DOWN, 0x50},
        {SDL_SCANCODE_KP_4, KR_KEY_LEFT, 0x4B}, {SDL_SCANCODE_KP_6, KR_KEY_RIGHT, 0x4D},
        {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C},
    };
    for (const pad &p : PAD) {
        if (where != p.where) continue;
        key[0] = p.ch;
        key[1] = p.second;
        return true;
    }
    struct fixed {
        SDL_Keycode code;
        uint8_t ch, second;
    };
    static constexpr fixed FIXED[] = {
        {SDLK_UP, KR_KEY_UP, 0x48},
        {SDLK_DOWN, KR_KEY_DOWN, 0x50},
        {SDLK_LEFT, KR_KEY_LEFT, 0x4B},
        {SDLK_RIGHT, KR_KEY_RIGHT, 0x4D},
        {SDLK_ESCAPE, KR_KEY_ESCAPE, 0x01},
        {SDLK_SPACE, KR_KEY_SPACE, 0x39},
        {SDLK_RETURN, KR_KEY_RETURN, 0x1C},
        // MEND: the character form moves on with Tab and erases with Backspace; the key table of
        // the window dropped both, so a typo in the name could not be undone.
        {SDLK_TAB, KR_KEY_TAB, 0x0F},
        {SDLK_BACKSPACE, KR_KEY_BACKSPACE, 0x0E},
        {SDLK_PAUSE, KR_KEY_PAUSE, 0x45}, // the pause key of the overworld
    };
    for (const fixed &f : FIXED) {
        if (code != f.code) continue;
        key[0] = f.ch;
        key[1] = f.second;
        return true;
    }
    if (code >= 'a' && code <= 'z' && (mod & SDL_KMOD_CTRL)) {
        key[0] = static_cast<uint8_t>(code & 0x1F); // the letter's control code
        key[1] = scancode;
        return true;
    }
    if (code >= 0x20 && code <= 0x7E) {
        key[0] = static_cast<uint8_t>(code);
        key[1] = scancode;
        return true;
    }
    return false;
}

// The window's own keys, which never reach the game: Alt-Enter and F11 switch fullscreen, F12
// saves a screenshot. Held keys do not repeat them. True when the key was one of them.
// MEND: the window's key table dropped them all; players look for fullscreen and screenshots there.
bool window_key(kr_ctx *ctx, const SDL_KeyboardEvent &k) {
    bool fullscreen = k.key == SDLK_F11 || (k.key == SDLK_RETURN && (k.mod & SDL_KMOD_ALT));
    if (!fullscreen && k.key != SDLK_F12) return false;
    if (k.repeat) return true;
    if (fullscreen)
        kr_sdl_toggle_fullscreen(ctx);
    else
        kr_sdl_screenshot(ctx);
    return true;
}

int sdl_input_init(kr_ctx *) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO)) return 0;
    std::fprintf(stderr, "sdl: %s\n", SDL_GetError());
    return -1;
}

int sdl_poll(kr_ctx *ctx, uint8_t key[2]) {
    if (ctx->dump_screen_done) return -1; // a run that saved its screenshot ends its input there
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_EVENT_QUIT: // the window was closed
            kr_ctx_end(ctx, 1);
            ctx->window_closed = 1; // the overworld saves, or asks, before the run ends
            return -1;
        case SDL_EVENT_TERMINATING:
            kr_ctx_clear_stop(ctx);
            return -1;
        case SDL_EVENT_WINDOW_RESIZED:
        case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // MEND: an uncovered window is repainted too, so it never shows stale or blank pixels.
        case SDL_EVENT_WINDOW_EXPOSED:
            kr_sdl_repaint(ctx);
            break;
        case SDL_EVENT_KEY_DOWN: // key repeats included
            if (window_key(ctx, ev.key)) break;
            if (map_key(ev.key.key, ev.key.mod, ev.key.scancode, key)) return 1;
            break;
        default:
            break;
        }
    }
    return 0;
}

// Sleeps between polls, so waiting for a key costs no processor time.
int sdl_wait(kr_ctx *ctx, uint8_t key[2]) {
    for (;;) {
        int r = sdl_poll(ctx, key);
        if (r != 0) return r;
        SDL_Delay(10);
    }
}

// MEND: the video subsystem that init took is handed back, so the renderer's shutdown really
// closes it.
void sdl_input_shutdown(kr_ctx *) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

const kr_input_ops kr_input_sdl = {
    .name = "sdl",
    .init = sdl_input_init,
    .poll = sdl_poll,
    .wait = sdl_wait,
    .shutdown = sdl_input_shutdown,
};
