#include <gtest/gtest.h>

#include "machine/bcd.h"

TEST(Bcd, DecrementBorrowsAcrossTheTensDigit) {
    struct {
        uint8_t in;
        int out;
    } cases[] = {{0x01, 0x00}, {0x00, 0x00}, {0x99, 0x98}, {0x20, 0x19}, {0x10, 0x09}, {0x50, 0x49}};
    for (auto c : cases) EXPECT_EQ(kr_bcd_dec1(c.in), c.out) << std::hex << int(c.in);
}

TEST(Bcd, FourDigitValueReadsHighByteFirst) {
    EXPECT_EQ(kr_bcd16(0x12, 0x34), 1234);
    EXPECT_EQ(kr_bcd16(0x00, 0x09), 9);
    EXPECT_EQ(kr_bcd16(0x99, 0x99), 9999);
    EXPECT_EQ(kr_bcd16(0x0A, 0x0F), 1015); // nibbles above 9 count with their value
}
