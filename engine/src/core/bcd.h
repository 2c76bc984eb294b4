// Packed BCD helpers: two decimal digits a byte, high nibble the tens digit.
#pragma once

#include <cstdint>

// A packed BCD byte minus one, never below zero (0x10 gives 0x09).
int kr_bcd_dec1(uint8_t b);

// The value 0..9999 of a four-digit BCD number; nibbles above 9 count with their value.
int kr_bcd16(uint8_t hi, uint8_t lo);
