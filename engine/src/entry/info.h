// What the entry calls into beyond the game: build information, licences, the SDL driver list
// and the EGA art check.
#pragma once

#include <cstddef>
#include <cstdio>

struct kr_ctx;

// The one-line build description; returns its length (size - 1 when cut, 0 for no buffer).
int kr_build_info(char *buf, size_t size);
// --version: the build line and a newline on out; returns the exit status 0.
int kr_print_build_info(FILE *out);
void kr_licenses_print(FILE *out);
int kr_sdl_list_video_drivers();
// 0 when the EGA art can be used, else non-zero with the reason in reason.
int kr_ega_check(kr_ctx *ctx, char *reason, size_t size);
