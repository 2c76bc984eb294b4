#include "machine/bcd.h"

int kr_bcd_dec1(uint8_t b) {
    if (b == 0) return 0;
    return (b & 0x0F) ? b - 1 : b - 7;
}

int kr_bcd16(uint8_t hi, uint8_t lo) {
    return (hi >> 4) * 1000 + (hi & 15) * 100 + (lo >> 4) * 10 + (lo & 15);
}

int bcd_sbb(uint8_t a, uint8_t b, int borrow, uint8_t *out) {
    int d = a - b - borrow;
    int e = d & 0xFF;
    if ((a & 0x0F) < (b & 0x0F) + borrow || (d & 0x0F) > 9) e = (e - 6) & 0xFF;
    if (e > 0x99 || d < 0) e = (e - 0x60) & 0xFF;
    *out = static_cast<uint8_t>(e);
    return d < 0 ? 1 : 0;
}
