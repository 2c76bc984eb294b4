/*
 * Judges terrain by the map byte shifted right once, so bytes 2 and 3 count alike.
 */
#include "game/terrain.h"

#include "game/overworld.h"
#include "machine/ds_map.h"

namespace {

// The masks wrap negative coordinates too: column -1, row 64 gives column 63 of row 0, index 63.
int cell_of(int col, int row) {
    return (row & 63) * 64 + (col & 63);
}

} // namespace

int kr_tile_walkable_byte(uint8_t byte) {
    int half = byte >> 1;
    return (half >= 1 && half <= 7) || (half >= 9 && half <= 21) || half == 34 || half == 36 ||
           half == 38 || half == 40 || half == 42 || half == 44 || half == 46 || half == 56;
}

int kr_mode_passable(const kr_overworld *ow, int col, int row, uint8_t transport) {
    uint8_t byte = ow->map[cell_of(col, row)];
    int half = byte >> 1;
    switch (transport) {
    case KR_RIDE_HORSE:
        return kr_tile_walkable_byte(byte) && half != 2 && half != 96;
    case KR_RIDE_FRIGATE:
        // Half 0 fails the walking rule, so frigate and foot cells never overlap.
        return half == 0;
    case KR_RIDE_PLANE:
        return kr_tile_walkable_byte(byte) && half != 2 && half != 6;
    case KR_RIDE_ROCKET:
        return 0;
    default:
        return kr_tile_walkable_byte(byte);
    }
}
