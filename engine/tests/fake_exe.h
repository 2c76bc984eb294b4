// A synthetic game executable for tests and benchmarks: the tile address table at 0x7BC0 and
// the 64 tile images at 0x7C40; no byte of any real game file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/tiles_cache.h"
#include "machine/tiles.h"

namespace kr_test {

// Bitmap byte j of tile t in a fake executable made with salt.
inline uint8_t fake_tile_byte(int t, int j, uint8_t salt) {
    return static_cast<uint8_t>(t * 13 + j * 7 + salt);
}

inline std::string fake_exe(size_t size = KR_EXE_TILES_END, uint8_t salt = 0,
                            unsigned first_address = 0x1C40) {
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<char>(i * 31 + 5);
    if (size < static_cast<size_t>(KR_EXE_TILES_END)) return b;
    for (int t = 0; t < KR_TILE_COUNT; ++t) {
        unsigned a = first_address + KR_EXE_IMAGE_BYTES * t;
        b[KR_EXE_TILE_TABLE + 2 * t] = static_cast<char>(a & 0xFF);
        b[KR_EXE_TILE_TABLE + 2 * t + 1] = static_cast<char>(a >> 8);
        size_t at = KR_EXE_TILE_IMAGES + KR_EXE_IMAGE_BYTES * t;
        b[at] = 0x04;
        b[at + 1] = 0x10;
        for (int j = 0; j < KR_TILE_BYTES; ++j)
            b[at + 2 + j] = static_cast<char>(fake_tile_byte(t, j, salt));
    }
    return b;
}

} // namespace kr_test
