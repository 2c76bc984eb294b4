// Draws kr's desktop icon from the engine's own substitute tiles: kr_gen_icon OUT.png [SIZE]
// A SIZE by SIZE PNG (16 to 256, default 64) in the 4-colour palette. From 48 pixels up it shows
// four tiles, the castle and the dragon above, the fighter and the town below, each enlarged to
// a quarter of the icon (nearest neighbour); below that the castle alone, so the small sizes
// stay legible. The PNG is written uncompressed (stored deflate blocks), so no compression
// library is needed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/frame.h"
#include "machine/tiles.h"

namespace {

constexpr int MAX_SIZE = 256;
constexpr int SIDE = 16; // a tile is 16 by 16 pixels
constexpr int CASTLE = 8;
constexpr int TILES[2][2] = {{8, 16}, {60, 6}}; // castle, dragon / fighter, town

uint32_t crc_table[256];

void init_crc() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

uint32_t crc(uint32_t c, const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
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

// The colour index of icon pixel (x, y) at the given size.
int icon_pixel(int size, int x, int y) {
    if (size < 48) return tile_pixel(CASTLE, x * SIDE / size, y * SIDE / size);
    int half = size / 2;
    int t = TILES[y / half][x / half];
    return tile_pixel(t, (x % half) * SIDE / half, (y % half) * SIDE / half);
}

// A zlib stream of stored blocks (each at most 65535 bytes) around raw, and its Adler-32.
size_t zlib_stored(const uint8_t *raw, size_t n, uint8_t *z) {
    size_t at = 0;
    z[at++] = 0x78;
    z[at++] = 0x01;
    size_t done = 0;
    do {
        size_t len = n - done < 65535 ? n - done : 65535;
        z[at++] = done + len == n ? 1 : 0; // final block?
        z[at++] = static_cast<uint8_t>(len & 0xFF);
        z[at++] = static_cast<uint8_t>(len >> 8);
        z[at++] = static_cast<uint8_t>(~len & 0xFF);
        z[at++] = static_cast<uint8_t>((~len >> 8) & 0xFF);
        std::memcpy(z + at, raw + done, len);
        at += len;
        done += len;
    } while (done < n);
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + raw[i]) % 65521;
        b = (b + a) % 65521;
    }
    be32(z + at, b << 16 | a);
    return at + 4;
}

} // namespace

int main(int argc, char **argv) {
    int size = argc == 3 ? std::atoi(argv[2]) : 64;
    if (argc < 2 || argc > 3 || size < 16 || size > MAX_SIZE) {
        std::fprintf(stderr, "usage: kr_gen_icon OUT.png [SIZE]   (SIZE 16 to 256, default 64)\n");
        return 2;
    }
    init_crc();
    uint8_t rgb[12];
    kr_frame_palette(rgb);
    // The image: one filter byte (0) per row, then RGB.
    constexpr size_t MAX_ROW = 1 + MAX_SIZE * 3, MAX_RAW = MAX_ROW * MAX_SIZE;
    static uint8_t raw[MAX_RAW];
    static uint8_t z[MAX_RAW + 6 + 5 * (MAX_RAW / 65535 + 1)];
    const size_t row = 1 + static_cast<size_t>(size) * 3, n = row * static_cast<size_t>(size);
    for (int y = 0; y < size; ++y) {
        raw[y * row] = 0;
        for (int x = 0; x < size; ++x)
            std::memcpy(raw + y * row + 1 + x * 3, rgb + 3 * icon_pixel(size, x, y), 3);
    }
    size_t zn = zlib_stored(raw, n, z);
    uint8_t ihdr[13];
    be32(ihdr, static_cast<uint32_t>(size));
    be32(ihdr + 4, static_cast<uint32_t>(size));
    ihdr[8] = 8; // bits per channel
    ihdr[9] = 2; // RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    FILE *out = std::fopen(argv[1], "wb");
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool ok = out && std::fwrite(SIGNATURE, 1, 8, out) == 8 && chunk(out, "IHDR", ihdr, 13) &&
              chunk(out, "IDAT", z, static_cast<uint32_t>(zn)) && chunk(out, "IEND", nullptr, 0);
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "kr_gen_icon: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
