#include "machine/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KR_SHA256_X86 1
#endif

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t IV[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// One round of FIPS 180-4 with the eight working words named where they stand this round: d and
// h take the new values, and the next round names the words one place on.
inline void sha_round(uint32_t a, uint32_t b, uint32_t c, uint32_t &d, uint32_t e, uint32_t f,
                      uint32_t g, uint32_t &h, uint32_t k_plus_w) {
    uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + k_plus_w;
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// One 64-byte block, as FIPS 180-4 writes it, eight rounds at a time so that no word is moved
// between rounds (a machine without the SHA instructions, and every run under valgrind, hashes
// each replay step this way).
void compress_portable(uint32_t h[8], const uint8_t *p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(p[i * 4]) << 24 | uint32_t(p[i * 4 + 1]) << 16 |
               uint32_t(p[i * 4 + 2]) << 8 | p[i * 4 + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; i += 8) {
        sha_round(a, b, c, d, e, f, g, k, K[i] + w[i]);
        sha_round(k, a, b, c, d, e, f, g, K[i + 1] + w[i + 1]);
        sha_round(g, k, a, b, c, d, e, f, K[i + 2] + w[i + 2]);
        sha_round(f, g, k, a, b, c, d, e, K[i + 3] + w[i + 3]);
        sha_round(e, f, g, k, a, b, c, d, K[i + 4] + w[i + 4]);
        sha_round(d, e, f, g, k, a, b, c, K[i + 5] + w[i + 5]);
        sha_round(c, d, e, f, g, k, a, b, K[i + 6] + w[i + 6]);
        sha_round(b, c, d, e, f, g, k, a, K[i + 7] + w[i + 7]);
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

#ifdef KR_SHA256_X86
// The same block with the SHA extensions of x86 processors: sha256rnds2 does two rounds on the
// state held as the halves ABEF and CDGH, sha256msg1 and sha256msg2 extend the message four
// words at a time. The replay report hashes two texts at every step; this is several times
// faster than the portable rounds, and gives the same digest (the tests compare the two).
__attribute__((target("sha,sse4.1"))) void compress_x86(uint32_t h[8], const uint8_t *p) {
    const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    const __m128i abef_in = abef, cdgh_in = cdgh;
    __m128i w[16]; // message words 4j..4j+3
    for (int j = 0; j < 16; ++j) {
        if (j < 4)
            w[j] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * j)),
                                    bswap);
        else
            w[j] = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w[j - 4], w[j - 3]),
                                                      _mm_alignr_epi8(w[j - 1], w[j - 2], 4)),
                                        w[j - 1]);
        __m128i wk =
            _mm_add_epi32(w[j], _mm_loadu_si128(reinterpret_cast<const __m128i *>(K + 4 * j)));
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
    }
    abef = _mm_add_epi32(abef, abef_in);
    cdgh = _mm_add_epi32(cdgh, cdgh_in);
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// CPUID leaf 7 EBX bit 29 is SHA, leaf 1 ECX bit 19 SSE4.1 (asked directly: not every compiler
// knows "sha" as a __builtin_cpu_supports name).
bool has_sha_extensions() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19))) return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29));
}
#endif

// One block into the state, with the processor's SHA instructions where it has them.
void compress(kr_sha256 *s, const uint8_t *p) {
#ifdef KR_SHA256_X86
    // Asked once: CPUID is slow, and under a hypervisor it traps.
    static const bool sha_instructions = has_sha_extensions();
    if (!s->portable && sha_instructions) return compress_x86(s->h, p);
#endif
    compress_portable(s->h, p);
}

} // namespace

void kr_sha256_init(kr_sha256 *s) {
    std::memcpy(s->h, IV, sizeof IV);
    s->length = 0;
    s->used = 0;
    s->portable = 0;
}

void kr_sha256_update(kr_sha256 *s, const void *data, size_t length) {
    const auto *p = static_cast<const uint8_t *>(data);
    s->length += length;
    if (s->used) {
        size_t take = 64 - s->used < length ? 64 - s->used : length;
        std::memcpy(s->block + s->used, p, take);
        s->used += take;
        p += take;
        length -= take;
        if (s->used < 64) return;
        compress(s, s->block);
        s->used = 0;
    }
    for (; length >= 64; p += 64, length -= 64)
        compress(s, p);
    std::memcpy(s->block, p, length);
    s->used = length;
}

void kr_sha256_final(kr_sha256 *s, uint8_t digest[32]) {
    uint64_t bits = s->length * 8;
    s->block[s->used++] = 0x80;
    if (s->used > 56) {
        std::memset(s->block + s->used, 0, 64 - s->used);
        compress(s, s->block);
        s->used = 0;
    }
    std::memset(s->block + s->used, 0, 56 - s->used);
    for (int i = 0; i < 8; ++i)
        s->block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    compress(s, s->block);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(s->h[i] >> (24 - 8 * j));
}

void kr_hex_digest(const uint8_t digest[32], char out[65]) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        out[i * 2] = digits[digest[i] >> 4];
        out[i * 2 + 1] = digits[digest[i] & 15];
    }
    out[64] = 0;
}

void sha256_hex(const void *data, size_t length, char out[65]) {
    kr_sha256 s;
    uint8_t digest[32];
    kr_sha256_init(&s);
    kr_sha256_update(&s, data, length);
    kr_sha256_final(&s, digest);
    kr_hex_digest(digest, out);
}

void sha256_run_hex(kr_sha256_run *run, const void *data, size_t length, char out[65]) {
    const auto *p = static_cast<const uint8_t *>(data);
    size_t whole = length / 64, kept = KR_SHA256_RUN_MAX / 64;
    size_t same = 0;
    while (same < run->blocks && same < whole &&
           std::memcmp(run->text + same * 64, p + same * 64, 64) == 0)
        ++same;
    std::memcpy(run->state[0], IV, sizeof IV);
    kr_sha256 s;
    kr_sha256_init(&s);
    std::memcpy(s.h, run->state[same], sizeof s.h);
    s.length = same * 64;
    size_t k = same;
    for (; k < whole && k < kept; ++k) {
        compress(&s, p + k * 64);
        s.length += 64;
        std::memcpy(run->text + k * 64, p + k * 64, 64);
        std::memcpy(run->state[k + 1], s.h, sizeof s.h);
    }
    run->blocks = k;
    kr_sha256_update(&s, p + k * 64, length - k * 64);
    uint8_t digest[32];
    kr_sha256_final(&s, digest);
    kr_hex_digest(digest, out);
}
