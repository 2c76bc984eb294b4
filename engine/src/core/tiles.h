// Tile sets in memory: 64 tiles of 16 by 16 pixels, CGA (2 bits a pixel) or EGA (4 bits).
#pragma once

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
