// SHA-256 (FIPS 180-4) with lower-case hexadecimal output.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_sha256 {
    uint32_t h[8];
    uint64_t length; // bytes hashed so far
    uint8_t block[64];
    size_t used;
};

void kr_sha256_init(kr_sha256 *s);
void kr_sha256_update(kr_sha256 *s, const void *data, size_t length);
void kr_sha256_final(kr_sha256 *s, uint8_t digest[32]);

// 64 hex digits, most significant byte first, and a terminating zero into out[65].
void sha256_hex(const void *data, size_t length, char out[65]);
void kr_hex_digest(const uint8_t digest[32], char out[65]);
