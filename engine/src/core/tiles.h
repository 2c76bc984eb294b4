// Tile sets in memory: 64 tiles of 16 by 16 pixels, CGA (2 bits a pixel) or EGA (4 bits).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int KR_TILE_COUNT = 64;
inline constexpr int KR_TILE_BYTES = 64;      // CGA: 16 rows of 4 bytes
inline constexpr int KR_EGA_TILE_BYTES = 128; // EGA: 16 rows of 8 bytes

// The CGA set in the DOS layout: headers then bitmaps, contiguous, so tile t's bitmap is at
// byte 128 + 64 t from the start of the record.
struct kr_tileset {
    uint8_t headers[KR_TILE_COUNT][2]; // width in bytes (4), height in rows (16)
    uint8_t bitmaps[KR_TILE_COUNT * KR_TILE_BYTES];
    uint8_t exe_sha256[32];
    int32_t from_cache;
    int32_t unverified;
    char source[512];
};

struct kr_ega_tiles {
    uint8_t pixels[KR_TILE_COUNT * KR_EGA_TILE_BYTES];
    int32_t loaded;
    char path[600];
    char dir[512];
};

static_assert(sizeof(((kr_tileset *)nullptr)->headers) == 128, "tile headers precede the bitmaps");

struct kr_ctx;

// The loaders below touch files and live in engine/src/platform (the kr_assets library); the
// substitute set and its two operations are part of the core.

// Result codes of the CGA tile loaders; kr_tiles_result_text turns them into fixed texts.
inline constexpr int KR_TILES_OK = 0;
inline constexpr int KR_TILES_MISSING = 1;   // no executable and no usable cache
inline constexpr int KR_TILES_BAD_EXE = 2;   // not the expected tile layout
inline constexpr int KR_TILES_BAD_CACHE = 3; // wrong size or header
inline constexpr int KR_TILES_IO = 4;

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
// 0 found, 1 not found (buffer emptied), 4 the path does not fit.
int kr_tiles_find_exe(char *path, size_t size, const kr_ctx *ctx);
int kr_tiles_extract_from_memory(const uint8_t *exe, size_t size, kr_tileset *set);
// 0, 1 cannot read, 3 wrong size or header, 4 null argument.
int kr_tiles_cache_load(const char *path, kr_tileset *set);
// The same check on a cache image already in memory (size bytes).
int kr_tiles_cache_parse(const uint8_t *bytes, size_t size, kr_tileset *set);
// Writes the 4272-byte image beside the path and renames it into place: 0 or 4.
int kr_tiles_cache_store(const char *path, const kr_tileset *set);
const char *kr_tiles_result_text(int code);
// A one-line explanation of a failed kr_tiles_open (without caller paths) for the player: the
// directory searched and what was missing. Returns the length, as snprintf.
int kr_tiles_explain(const kr_ctx *ctx, int code, char *buf, size_t size);

// The engine's own substitute set, compiled in: 64 bitmaps in the CGA format and one FNV-1a
// fingerprint per tile over its 256 unpacked pixel values.
extern const uint8_t kr_tiles_cleanroom[KR_TILE_COUNT * KR_TILE_BYTES];
extern const uint32_t kr_tiles_cleanroom_hash[KR_TILE_COUNT];
int kr_tiles_builtin(kr_tileset *set); // 0, or 4 for a null record
uint32_t kr_tiles_builtin_hash(int tile);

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
// 0 when --ega can go ahead, else 1 or 2 with the reason in msg (which may be null).
int kr_tiles_ega_validate(const kr_ctx *ctx, char *msg, size_t size);
const char *kr_tiles_ega_result_text(int code);
