// The engine's own substitute tiles: the generated table in the layout of an extracted set.
#include <cstdio>
#include <cstring>

#include "machine/tiles.h"

int kr_tiles_builtin(kr_tileset *set) {
    if (!set) return 4;
    std::memset(set, 0, sizeof *set);
    std::memcpy(set->bitmaps, kr_tiles_cleanroom, sizeof set->bitmaps);
    for (auto &h : set->headers) {
        h[0] = 0x04;
        h[1] = 0x10;
    }
    set->unverified = 1;
    std::snprintf(set->source, sizeof set->source, "builtin:cleanroom");
    return 0;
}

uint32_t kr_tiles_builtin_hash(int tile) {
    return tile >= 0 && tile < KR_TILE_COUNT ? kr_tiles_cleanroom_hash[tile] : 0;
}
