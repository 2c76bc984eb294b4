#include <gtest/gtest.h>

#include "machine/bcd.h"

TEST(Bcd, DecrementBorrowsAcrossTheTensDigit) {
    struct {
        uint8_t in;
        int out;
    } cases[] = {{0x01, 0x00}, {0x00, 0x00}, {0x99, 0x98},
                 {0x20, 0x19}, {0x10, 0x09}, {0x50, 0x49}};
    for (auto c : cases)
        EXPECT_EQ(kr_bcd_dec1(c.in), c.out) << std::hex << int(c.in);
}

TEST(Bcd, FourDigitValueReadsHighByteFirst) {
    EXPECT_EQ(kr_bcd16(0x12, 0x34), 1234);
    EXPECT_EQ(kr_bcd16(0x00, 0x09), 9);
    EXPECT_EQ(kr_bcd16(0x99, 0x99), 9999);
    EXPECT_EQ(kr_bcd16(0x0A, 0x0F), 1015); // nibbles above 9 count with their value
}

// The two-byte decimal addition, from the 8086 add and decimal adjust: carries across both
// digits and bytes, the wrap past 9999, and the add's own carry (0x99 + 0x99) that the
// adjustment alone would lose.
TEST(Bcd, TwoByteAdditionCarriesLikeTheDecimalAdjust) {
    struct {
        uint8_t high, low, value, want_high, want_low;
    } cases[] = {
        {0x04, 0x00, 0x15, 0x04, 0x15},
        {0x04, 0x95, 0x07, 0x05, 0x02},
        {0x09, 0x99, 0x01, 0x10, 0x00},
        {0x99, 0x99, 0x01, 0x00, 0x00},
        {0x99, 0x90, 0x17, 0x00, 0x07},
        {0x12, 0x99, 0x99, 0x13, 0x98},
        {0x00, 0x50, 0x60, 0x01, 0x10},
        // Bytes that are not decimal, as a damaged PLAYER holds them, adjust as the 8086 does:
        // 0x0A + 0x8F is 0x99 with a half carry, 0x9F after the low adjust, and no more, as the
        // high adjust looks at the sum before it (not above 0x99).
        {0x00, 0x0A, 0x8F, 0x00, 0x9F},
    };
    for (const auto &c : cases) {
        uint8_t high = c.high, low = c.low;
        bcd_adc2(&high, &low, c.value);
        EXPECT_EQ(high, c.want_high)
            << std::hex << int(c.high) << int(c.low) << "+" << int(c.value);
        EXPECT_EQ(low, c.want_low) << std::hex << int(c.high) << int(c.low) << "+" << int(c.value);
    }
}
