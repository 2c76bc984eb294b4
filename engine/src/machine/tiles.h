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

// Result codes of the CGA tile loaders; kr_tiles_result_text (files/tiles_cache.h) turns them into
// fixed texts.
inline constexpr int KR_TILES_OK = 0;
inline constexpr int KR_TILES_MISSING = 1;   // no executable and no usable cache
inline constexpr int KR_TILES_BAD_EXE = 2;   // not the expected tile layout
inline constexpr int KR_TILES_BAD_CACHE = 3; // wrong size or header
inline constexpr int KR_TILES_IO = 4;

// The engine's own substitute set, compiled in: 64 bitmaps in the CGA format and one FNV-1a
// fingerprint per tile over its 256 unpacked pixel values.
extern const uint8_t kr_tiles_cleanroom[KR_TILE_COUNT * KR_TILE_BYTES];
extern const uint32_t kr_tiles_cleanroom_hash[KR_TILE_COUNT];
int kr_tiles_builtin(kr_tileset *set); // 0, or 4 for a null record
uint32_t kr_tiles_builtin_hash(int tile);
