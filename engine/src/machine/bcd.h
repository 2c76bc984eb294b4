// Packed BCD helpers: two decimal digits a byte, high nibble the tens digit.
#pragma once

#include <cstdint>

// A packed BCD byte minus one, never below zero (0x10 gives 0x09).
int kr_bcd_dec1(uint8_t b);

// The value 0..9999 of a four-digit BCD number; nibbles above 9 count with their value.
int kr_bcd16(uint8_t hi, uint8_t lo);

// One byte of BCD subtraction, the 8086 subtract-with-borrow and decimal adjust: out = a - b -
// borrow; returns the borrow out (1 when a - b - borrow went below zero, or its byte was past
// 0x99 before the adjust, as with a non-decimal byte).
int bcd_sbb(uint8_t a, uint8_t b, int borrow, uint8_t *out);

// One byte of decimal addition with a carry in, the 8086 add and decimal adjust: the sum byte,
// and the carry out in *carry (the add's own carry or the adjustment's).
uint8_t bcd_add_byte(uint8_t a, uint8_t b, int *carry);

// Adds a BCD byte to a four-digit BCD number (high byte first), as the 8086 add and decimal
// adjust did it byte by byte from the low byte; 9999 plus 1 wraps to 0000.
void bcd_adc2(uint8_t *high, uint8_t *low, uint8_t value);
