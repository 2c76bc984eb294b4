// Packed BCD helpers: two decimal digits a byte, high nibble the tens digit.
#pragma once

#include <cstdint>

// A packed BCD byte minus one, never below zero (0x10 gives 0x09).
int kr_bcd_dec1(uint8_t b);

// The value 0..9999 of a four-digit BCD number; nibbles above 9 count with their value.
int kr_bcd16(uint8_t hi, uint8_t lo);

// One byte of BCD subtraction, the 8086 subtract-with-borrow and decimal adjust: out = a - b -
// borrow; returns the borrow out (1 when a - b - borrow went below zero).
int bcd_sbb(uint8_t a, uint8_t b, int borrow, uint8_t *out);
