// The SDL3 interface of the window, keyboard and audio backends: SDL3 itself where it was found
// at build time, else the project's layer over SDL2 (sdl_compat.h) with the same names.
#pragma once

#if defined(KR_SDL3)
#include <SDL3/SDL.h>
#else
#include "platform/sdl_compat.h"
#endif
