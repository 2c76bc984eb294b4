// The SDL helpers that the entry, the build line and the keyboard call.
#pragma once

#include <cstddef>

struct kr_ctx;

// --video-drivers: the name of every video driver SDL offers, one a line on standard output;
// returns the count.
int kr_sdl_list_video_drivers();
// The running SDL's version as "major.minor.micro"; an empty text without SDL. Nothing for a null
// buffer or a size of 0.
void kr_sdl_runtime_info(char *buf, size_t size);
// Shows the window's last image again (after a resize or an exposure), if there is one.
void kr_sdl_repaint(kr_ctx *ctx);
// Alt-Enter and F11: fullscreen on and off.
void kr_sdl_toggle_fullscreen(kr_ctx *ctx);
// F12: the picture as shown into the next numbered PNG of the screenshots folder.
void kr_sdl_screenshot(kr_ctx *ctx);
