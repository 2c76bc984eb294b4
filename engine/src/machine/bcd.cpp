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
    // MEND: the hundreds adjust is taken, and borrows, when the byte before any adjust is past
    // 0x99, as the 8086's decimal adjust decides it; a borrow only from the subtraction itself
    // let gold of FFFF pay (FFFF - 0032 left 9967).
    bool hundreds = (d & 0xFF) > 0x99 || d < 0;
    if ((a & 0x0F) < (b & 0x0F) + borrow || (d & 0x0F) > 9) e = (e - 6) & 0xFF;
    if (hundreds) e = (e - 0x60) & 0xFF;
    *out = static_cast<uint8_t>(e);
    return hundreds ? 1 : 0;
}

uint8_t bcd_add_byte(uint8_t a, uint8_t b, int *carry) {
    int s = a + b + *carry;
    int adjusted = s & 0xFF;
    if ((a & 0x0F) + (b & 0x0F) + *carry > 9) adjusted += 6;
    if (adjusted > 0x9F || s > 0xFF) adjusted += 0x60;
    // MEND: the add's own carry counts as well as the adjustment's, as the 8086's decimal adjust
    // keeps it; without it 0x99 + 0x99 lost a hundred.
    *carry = s > 0xFF || adjusted > 0xFF ? 1 : 0;
    return static_cast<uint8_t>(adjusted);
}

void bcd_adc2(uint8_t *high, uint8_t *low, uint8_t value) {
    int carry = 0;
    *low = bcd_add_byte(*low, value, &carry);
    int high_carry = 0;
    *high = bcd_add_byte(*high, static_cast<uint8_t>(carry), &high_carry);
}
