#include <gtest/gtest.h>

#include <string>

#include "machine/sha256.h"

namespace {

std::string hex(const std::string &data) {
    char out[65];
    sha256_hex(data.data(), data.size(), out);
    return out;
}

// The FIPS 180-4 example messages.
TEST(Sha256, FipsExamples) {
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PiecewiseUpdatesMatchOneShot) {
    std::string msg;
    for (int i = 0; i < 200; ++i) msg += static_cast<char>(i * 7);
    for (size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 130u}) {
        kr_sha256 s;
        uint8_t d[32];
        char out[65];
        kr_sha256_init(&s);
        kr_sha256_update(&s, msg.data(), cut);
        kr_sha256_update(&s, msg.data() + cut, msg.size() - cut);
        kr_sha256_final(&s, d);
        kr_hex_digest(d, out);
        EXPECT_EQ(std::string(out), hex(msg)) << cut;
    }
}

} // namespace
