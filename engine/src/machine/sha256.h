// SHA-256 (FIPS 180-4) with lower-case hexadecimal output.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_sha256 {
    uint32_t h[8];
    uint64_t length; // bytes hashed so far
    uint8_t block[64];
    size_t used;
    int32_t portable; // 1: the portable rounds even where the processor has SHA instructions
                      // (the tests compare the two; kr_sha256_init sets 0)
};

void kr_sha256_init(kr_sha256 *s);
void kr_sha256_update(kr_sha256 *s, const void *data, size_t length);
void kr_sha256_final(kr_sha256 *s, uint8_t digest[32]);

// 64 hex digits, most significant byte first, and a terminating zero into out[65].
void sha256_hex(const void *data, size_t length, char out[65]);

// The digests of a run of texts that mostly begin as the one before (the replay report's screen
// texts and digest JSONs): the state after each whole 64-byte block of the last text is kept, and
// a text is hashed on from the last of its first blocks that the last text had too. The digest
// is sha256_hex's; a text longer than KR_SHA256_RUN_MAX is hashed on in full past that length.
inline constexpr size_t KR_SHA256_RUN_MAX = 2048;
// Which rounds a run hashes with: the fastest the processor has (the SHA instructions one block at
// a time, else eight texts side by side with AVX2, else the portable rounds), or one of them for
// the tests to compare. A zeroed run takes the fastest.
enum kr_sha256_rounds : int32_t {
    KR_SHA256_FASTEST = 0,
    KR_SHA256_PORTABLE = 1,
    KR_SHA256_SIDE_BY_SIDE = 2, // AVX2 where the processor has it, else the portable rounds
};
struct kr_sha256_run {
    uint8_t text[KR_SHA256_RUN_MAX]; // the whole blocks of the last text, as far as they are kept
    size_t blocks;                   // how many
    uint32_t state[KR_SHA256_RUN_MAX / 64 + 1][8]; // state[k]: after the first k blocks
    kr_sha256_rounds rounds;
};
void sha256_run_hex(kr_sha256_run *run, const void *data, size_t length, char out[65]);
// The digests of up to KR_SHA256_LANES texts of a run, as sha256_run_hex gives them one after the
// other: each is hashed on from the blocks it shares with the run's last text before the call, so
// that the texts are independent of each other and are hashed side by side.
inline constexpr int KR_SHA256_LANES = 8;
void sha256_run_hex_many(kr_sha256_run *run, const char *const texts[], const size_t lengths[],
                         int count, char (*out)[65]);
void kr_hex_digest(const uint8_t digest[32], char out[65]);
