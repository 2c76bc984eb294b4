/*
 * Steps packed BCD bytes down and reads four-digit values, nibble by nibble.
 */
#include "bcd.h"

int kr_bcd_dec1(uint8_t b) {
    if (b == 0) return 0;
    // 0x20 - 7 = 0x19: the extra 6 skips the nibble values A to F.
    return (b & 0x0F) ? b - 1 : b - 7;
}

int kr_bcd16(uint8_t hi, uint8_t lo) {
    return (hi >> 4) * 1000 + (hi & 15) * 100 + (lo >> 4) * 10 + (lo & 15);
}
