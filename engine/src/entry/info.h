// What the entry calls into beyond the game: build information, licences, the SDL driver list
// and the EGA art check.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/buildinfo.h"
#include "platform/sdl_info.h"

struct kr_ctx;

// 0 when the EGA art can be used, else non-zero with the reason in reason.
int kr_ega_check(kr_ctx *ctx, char *reason, size_t size);
