// The 16-colour EGA tile themes on disk: EGATILES files and EGATHEME. directories.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/tiles.h"

struct kr_ctx;

// EGA themes. Result codes, with the texts of kr_tiles_ega_result_text.
inline constexpr int KR_EGA_OK = 0;
inline constexpr int KR_EGA_MISSING = 1;
inline constexpr int KR_EGA_WRONG_SIZE = 2;
inline constexpr int KR_EGA_IO = 3;
inline constexpr int KR_EGA_FILE_BYTES = KR_TILE_COUNT * KR_EGA_TILE_BYTES; // 8192

// Loads the theme (null, "" or "default": the top-level EGATILES) from the first themes
// directory that has it.
int kr_tiles_ega_open(kr_ctx *ctx, kr_ega_tiles *set, const char *theme);
int kr_tiles_ega_open_in(kr_ctx *ctx, kr_ega_tiles *set, const char *dir, const char *theme);
// Reads one EGATILES file (the first 8192 bytes); dir is recorded as the themes directory.
int kr_tiles_ega_read_file(kr_ega_tiles *set, const char *path, const char *dir);
// A theme name as the theme list spells it: "default" for the top-level file, otherwise the
// name in lower case cut to 15 characters ("DEFAULT" for the subdirectory EGATHEME.DEFAULT).
void kr_tiles_ega_listed_name(const char *theme, char *out, size_t size);
// The number of themes in dir; name receives the one after current (or the first).
int kr_tiles_ega_next_theme(const char *dir, const char *current, char *name, size_t size);
// KR_EGA_OK when --ega can go ahead, else KR_EGA_MISSING or KR_EGA_WRONG_SIZE with the reason in
// msg (which may be null).
int kr_tiles_ega_validate(const kr_ctx *ctx, char *msg, size_t size);
const char *kr_tiles_ega_result_text(int code);
