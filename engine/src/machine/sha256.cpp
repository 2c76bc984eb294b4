#include "machine/sha256.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KR_SHA256_X86 1
// Not on Windows: there the compilers do not align 32-byte AVX values spilled to the stack.
#if !defined(_WIN32)
#define KR_SHA256_AVX2 1
#endif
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

// CPUID is slow, and under a hypervisor it traps: each is asked once.
#ifdef KR_SHA256_X86
bool sha_instructions() {
    static const bool has = has_sha_extensions();
    return has;
}
#endif

#ifdef KR_SHA256_AVX2
bool avx2_instructions() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One block into the state, with the processor's SHA instructions where it has them.
void compress_block(uint32_t h[8], const uint8_t *p, bool portable) {
#ifdef KR_SHA256_X86
    if (!portable && sha_instructions()) return compress_x86(h, p);
#else
    (void)portable;
#endif
    compress_portable(h, p);
}

void compress(kr_sha256 *s, const uint8_t *p) {
    compress_block(s->h, p, s->portable != 0);
}

// One text of sha256_run_hex_many: the state it is hashed on from, its whole blocks still to hash
// and then its last bytes with the padding; the states after its first blocks, where the run keeps
// them.
struct lane {
    uint32_t h[8];
    const uint8_t *text;
    size_t text_blocks;
    uint8_t tail[128];
    size_t tail_blocks;
    uint32_t (*states)[8];
    size_t state_count;
};

const uint8_t *lane_block(const lane &l, size_t k) {
    return k < l.text_blocks ? l.text + k * 64 : l.tail + (k - l.text_blocks) * 64;
}

void hash_lane(lane &l, bool portable) {
    for (size_t k = 0; k < l.text_blocks + l.tail_blocks; ++k) {
        compress_block(l.h, lane_block(l, k), portable);
        if (k < l.state_count) std::memcpy(l.states[k], l.h, sizeof l.h);
    }
}

#ifdef KR_SHA256_AVX2
// The rounds on eight blocks at once, one of each lane in every 32-bit part of a 256-bit word:
// the portable rounds written for AVX2, which has no rotation (a shift each way).
#define KR_AVX2 __attribute__((target("avx2")))

template <int N> KR_AVX2 inline __m256i rotr8(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi32(x, N), _mm256_slli_epi32(x, 32 - N));
}

KR_AVX2 inline __m256i xor3(__m256i a, __m256i b, __m256i c) {
    return _mm256_xor_si256(_mm256_xor_si256(a, b), c);
}

KR_AVX2 inline void sha_round8(__m256i a, __m256i b, __m256i c, __m256i &d, __m256i e, __m256i f,
                               __m256i g, __m256i &h, __m256i k_plus_w) {
    __m256i s1 = xor3(rotr8<6>(e), rotr8<11>(e), rotr8<25>(e));
    __m256i ch = _mm256_xor_si256(g, _mm256_and_si256(e, _mm256_xor_si256(f, g)));
    __m256i t1 = _mm256_add_epi32(_mm256_add_epi32(h, s1), _mm256_add_epi32(ch, k_plus_w));
    __m256i s0 = xor3(rotr8<2>(a), rotr8<13>(a), rotr8<22>(a));
    __m256i maj =
        _mm256_or_si256(_mm256_and_si256(a, b), _mm256_and_si256(c, _mm256_or_si256(a, b)));
    d = _mm256_add_epi32(d, t1);
    h = _mm256_add_epi32(t1, _mm256_add_epi32(s0, maj));
}

// The sixteen message words of eight blocks, word i of every block in w[i]: each block read
// big-endian in two halves of eight words, and each half turned from eight words of a block to
// one word of eight blocks (an 8 by 8 transpose).
KR_AVX2 void load_words8(const uint8_t *const blocks[8], __m256i w[16]) {
    const __m256i big_endian =
        _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
                         4, 11, 10, 9, 8, 15, 14, 13, 12);
    for (int half = 0; half < 2; ++half) {
        __m256i r[8];
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(blocks[j] + 32 * half)),
                big_endian);
        __m256i t[8], u[8];
        for (int j = 0; j < 8; j += 2) {
            t[j] = _mm256_unpacklo_epi32(r[j], r[j + 1]);     // words 0 1 | 4 5 of two blocks
            t[j + 1] = _mm256_unpackhi_epi32(r[j], r[j + 1]); // words 2 3 | 6 7
        }
        for (int j = 0; j < 8; j += 4)
            for (int k = 0; k < 2; ++k) {
                u[j + 2 * k] = _mm256_unpacklo_epi64(t[j + k], t[j + k + 2]);
                u[j + 2 * k + 1] = _mm256_unpackhi_epi64(t[j + k], t[j + k + 2]);
            }
        for (int i = 0; i < 4; ++i) {
            w[8 * half + i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
            w[8 * half + i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
        }
    }
}

KR_AVX2 void hash_lanes_avx2(lane *lanes, int count) {
    static const uint8_t zero_block[64] = {};
    size_t most = 0;
    for (int j = 0; j < count; ++j)
        if (lanes[j].text_blocks + lanes[j].tail_blocks > most)
            most = lanes[j].text_blocks + lanes[j].tail_blocks;
    alignas(32) uint32_t state[8][8] = {};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < count; ++j)
            state[i][j] = lanes[j].h[i];
    __m256i v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = _mm256_load_si256(reinterpret_cast<const __m256i *>(state[i]));
    for (size_t k = 0; k < most; ++k) {
        const uint8_t *blocks[8];
        for (int j = 0; j < 8; ++j) {
            blocks[j] = zero_block;
            if (j < count && k < lanes[j].text_blocks + lanes[j].tail_blocks)
                blocks[j] = lane_block(lanes[j], k);
        }
        __m256i w[64];
        load_words8(blocks, w);
        for (int i = 16; i < 64; ++i) {
            __m256i s0 =
                xor3(rotr8<7>(w[i - 15]), rotr8<18>(w[i - 15]), _mm256_srli_epi32(w[i - 15], 3));
            __m256i s1 =
                xor3(rotr8<17>(w[i - 2]), rotr8<19>(w[i - 2]), _mm256_srli_epi32(w[i - 2], 10));
            w[i] =
                _mm256_add_epi32(_mm256_add_epi32(w[i - 16], s0), _mm256_add_epi32(w[i - 7], s1));
        }
        for (int i = 0; i < 64; ++i)
            w[i] = _mm256_add_epi32(w[i], _mm256_set1_epi32(static_cast<int>(K[i])));
        __m256i a = v[0], b = v[1], c = v[2], d = v[3], e = v[4], f = v[5], g = v[6], h = v[7];
        for (int i = 0; i < 64; i += 8) {
            sha_round8(a, b, c, d, e, f, g, h, w[i]);
            sha_round8(h, a, b, c, d, e, f, g, w[i + 1]);
            sha_round8(g, h, a, b, c, d, e, f, w[i + 2]);
            sha_round8(f, g, h, a, b, c, d, e, w[i + 3]);
            sha_round8(e, f, g, h, a, b, c, d, w[i + 4]);
            sha_round8(d, e, f, g, h, a, b, c, w[i + 5]);
            sha_round8(c, d, e, f, g, h, a, b, w[i + 6]);
            sha_round8(b, c, d, e, f, g, h, a, w[i + 7]);
        }
        const __m256i after[8] = {a, b, c, d, e, f, g, h};
        for (int i = 0; i < 8; ++i) {
            v[i] = _mm256_add_epi32(v[i], after[i]);
            _mm256_store_si256(reinterpret_cast<__m256i *>(state[i]), v[i]);
        }
        for (int j = 0; j < count; ++j) {
            lane &l = lanes[j];
            bool last = k + 1 == l.text_blocks + l.tail_blocks;
            if (k >= l.state_count && !last) continue;
            uint32_t h_now[8];
            for (int i = 0; i < 8; ++i)
                h_now[i] = state[i][j];
            if (k < l.state_count) std::memcpy(l.states[k], h_now, sizeof h_now);
            if (last) std::memcpy(l.h, h_now, sizeof h_now);
        }
    }
}
#endif

void hash_lanes(lane *lanes, int count, kr_sha256_rounds rounds) {
#ifdef KR_SHA256_AVX2
    bool wide = rounds == KR_SHA256_SIDE_BY_SIDE ||
                (rounds == KR_SHA256_FASTEST && count > 1 && !sha_instructions());
    if (wide && avx2_instructions()) return hash_lanes_avx2(lanes, count);
#endif
    for (int j = 0; j < count; ++j)
        hash_lane(lanes[j], rounds != KR_SHA256_FASTEST);
}

void put_digest(const uint32_t h[8], char out[65]) {
    uint8_t digest[32];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    kr_hex_digest(digest, out);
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
    // Two digits a byte from one table: the replay report writes two digests at every step.
    static constexpr struct hex_pairs {
        char at[256][2];
        constexpr hex_pairs() : at{} {
            const char digits[] = "0123456789abcdef";
            for (int b = 0; b < 256; ++b) {
                at[b][0] = digits[b >> 4];
                at[b][1] = digits[b & 15];
            }
        }
    } PAIRS;
    for (int i = 0; i < 32; ++i)
        std::memcpy(out + i * 2, PAIRS.at[digest[i]], 2);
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
    const char *text = static_cast<const char *>(data);
    sha256_run_hex_many(run, &text, &length, 1, reinterpret_cast<char(*)[65]>(out));
}

void sha256_run_hex_many(kr_sha256_run *run, const char *const texts[], const size_t lengths[],
                         int count, char (*out)[65]) {
    constexpr size_t KEPT = KR_SHA256_RUN_MAX / 64;
    for (int first = 0; first < count; first += KR_SHA256_LANES) {
        int n = count - first < KR_SHA256_LANES ? count - first : KR_SHA256_LANES;
        std::memcpy(run->state[0], IV, sizeof IV);
        lane lanes[KR_SHA256_LANES];
        size_t same = 0, whole = 0;
        for (int j = 0; j < n; ++j) {
            const auto *p = reinterpret_cast<const uint8_t *>(texts[first + j]);
            size_t length = lengths[first + j];
            whole = length / 64;
            same = 0;
            while (same < run->blocks && same < whole &&
                   std::memcmp(run->text + same * 64, p + same * 64, 64) == 0)
                ++same;
            lane &l = lanes[j];
            std::memcpy(l.h, run->state[same], sizeof l.h);
            l.text = p + same * 64;
            l.text_blocks = whole - same;
            size_t rest = length - whole * 64;
            if (rest) std::memcpy(l.tail, p + whole * 64, rest);
            l.tail[rest] = 0x80;
            l.tail_blocks = rest + 9 > 64 ? 2 : 1;
            std::memset(l.tail + rest + 1, 0, l.tail_blocks * 64 - rest - 9);
            uint64_t bits = static_cast<uint64_t>(length) * 8;
            for (int i = 0; i < 8; ++i)
                l.tail[l.tail_blocks * 64 - 8 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
            l.states = nullptr;
            l.state_count = 0;
        }
        // The last text becomes the run's: its states after the blocks it does not share.
        size_t keep = whole < KEPT ? whole : KEPT;
        lane &last = lanes[n - 1];
        last.states = run->state + same + 1;
        last.state_count = keep - same;
        hash_lanes(lanes, n, run->rounds);
        if (keep > same) std::memcpy(run->text + same * 64, last.text, (keep - same) * 64);
        run->blocks = keep;
        for (int j = 0; j < n; ++j)
            put_digest(lanes[j].h, out[first + j]);
    }
}
