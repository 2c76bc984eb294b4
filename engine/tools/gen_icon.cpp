// Draws kr's desktop icon from the engine's own substitute tiles: kr_gen_icon OUT.png
// A 64 by 64 PNG of four tiles, each twice enlarged: the castle and the dragon above, the
// fighter and the town below, in the 4-colour palette. The PNG is written uncompressed
// (stored deflate blocks), so no compression library is needed.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "machine/frame.h"
#include "machine/tiles.h"

namespace {

constexpr int SIZE = 64;
constexpr int TILES[2][2] = {{8, 16}, {60, 6}}; // castle, dragon / fighter, town

uint32_t crc_table[256];

void init_crc() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

uint32_t crc(uint32_t c, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c;
}

void be32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

bool chunk(FILE *out, const char *type, const uint8_t *data, uint32_t n) {
    uint8_t head[8];
    be32(head, n);
    std::memcpy(head + 4, type, 4);
    uint32_t c = crc(0xFFFFFFFFu, head + 4, 4);
    if (n) c = crc(c, data, n);
    c ^= 0xFFFFFFFFu;
    uint8_t tail[4];
    be32(tail, c);
    return std::fwrite(head, 1, 8, out) == 8 && (n == 0 || std::fwrite(data, 1, n, out) == n) &&
           std::fwrite(tail, 1, 4, out) == 4;
}

// The colour index of pixel (x, y) of tile t: 4 pixels a byte, the leftmost in the high bits.
int tile_pixel(int t, int x, int y) {
    uint8_t b = kr_tiles_cleanroom[t * KR_TILE_BYTES + y * 4 + x / 4];
    return (b >> (2 * (3 - x % 4))) & 3;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr_gen_icon OUT.png\n");
        return 2;
    }
    init_crc();
    uint8_t rgb[12];
    kr_frame_palette(rgb);
    // The image: one filter byte (0) per row, then RGB.
    constexpr size_t ROW = 1 + SIZE * 3, RAW = ROW * SIZE;
    static uint8_t raw[RAW];
    for (int y = 0; y < SIZE; ++y) {
        raw[y * ROW] = 0;
        for (int x = 0; x < SIZE; ++x) {
            int t = TILES[y / 32][x / 32];
            int c = tile_pixel(t, (x % 32) / 2, (y % 32) / 2);
            std::memcpy(raw + y * ROW + 1 + x * 3, rgb + 3 * c, 3);
        }
    }
    // zlib stream: header, one stored block (RAW < 65536), Adler-32.
    static uint8_t z[RAW + 11];
    z[0] = 0x78;
    z[1] = 0x01;
    z[2] = 1; // final block, stored
    z[3] = RAW & 0xFF;
    z[4] = RAW >> 8;
    z[5] = static_cast<uint8_t>(~RAW & 0xFF);
    z[6] = static_cast<uint8_t>((~RAW >> 8) & 0xFF);
    std::memcpy(z + 7, raw, RAW);
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < RAW; ++i) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    be32(z + 7 + RAW, b << 16 | a);
    uint8_t ihdr[13];
    be32(ihdr, SIZE);
    be32(ihdr + 4, SIZE);
    ihdr[8] = 8;  // bits per channel
    ihdr[9] = 2;  // RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    FILE *out = std::fopen(argv[1], "wb");
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = out && std::fwrite(SIGNATURE, 1, 8, out) == 8 && chunk(out, "IHDR", ihdr, 13) &&
              chunk(out, "IDAT", z, sizeof z) && chunk(out, "IEND", nullptr, 0);
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "kr_gen_icon: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
