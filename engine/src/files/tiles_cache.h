// The CGA tiles on disk: taken from the player's game executable and kept in the tile cache
// tiles.krtl beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/tiles.h"

struct kr_ctx;

// Where the tiles sit in the game executable: 64 little-endian addresses, then 64 images of
// 66 bytes (header 0x04 0x10 and the 64 bitmap bytes); the last image ends at 36032.
inline constexpr long KR_EXE_TILE_TABLE = 0x7BC0;
inline constexpr long KR_EXE_TILE_IMAGES = 0x7C40;
inline constexpr int KR_EXE_IMAGE_BYTES = 66;
inline constexpr long KR_EXE_TILES_END = KR_EXE_TILE_IMAGES + KR_TILE_COUNT * KR_EXE_IMAGE_BYTES;
inline constexpr int KR_TILE_CACHE_SIZE = 4272; // tiles.krtl

// Opens the CGA set: the cache when it was made from the executable found (or, without one,
// unverified), else extracted from the executable and cached. Either buffer may be null; a
// non-empty path in it overrides the search, and on return it holds the path used.
int kr_tiles_open(kr_ctx *ctx, kr_tileset *set, char *exe_path, size_t exe_size, char *cache_path,
                  size_t cache_size);
// The spellings of the game executable in the order the opener tries them.
inline constexpr int KR_EXE_SPELLING_COUNT = 3;
extern const char *const KR_EXE_SPELLINGS[KR_EXE_SPELLING_COUNT];
// The cache file the opener reads and writes: tiles.krtl in the save folder. 0, or 4 when the
// path does not fit.
int kr_tiles_cache_path(const kr_ctx *ctx, char *out, size_t size);
// 0 found, 1 not found (buffer emptied), 4 the path does not fit.
int kr_tiles_find_exe(char *path, size_t size, const kr_ctx *ctx);
int kr_tiles_extract_from_memory(const uint8_t *exe, size_t size, kr_tileset *set);
// 0, 1 cannot read, 3 wrong size or header, 4 null argument.
int kr_tiles_cache_load(const char *path, kr_tileset *set);
// The same check on a cache image already in memory (size bytes).
int kr_tiles_cache_parse(const uint8_t *bytes, size_t size, kr_tileset *set);
// Writes the 4272-byte image beside the path and renames it into place: 0 or 4.
int kr_tiles_cache_store(const char *path, const kr_tileset *set);
// A one-line explanation of a failed kr_tiles_open (without caller paths) for the player: the
// directory searched and what was missing. Returns the length, as snprintf.
int kr_tiles_explain(const kr_ctx *ctx, int code, char *buf, size_t size);
// What the tiles of a run without --cleanroom will be drawn from, as the start-up line says it:
// the executable found, else the tile cache found, else that neither is there. The length, as
// snprintf.
int kr_tiles_source_text(const kr_ctx *ctx, char *buf, size_t size);
// The fixed text of a result code.
const char *kr_tiles_result_text(int code);
