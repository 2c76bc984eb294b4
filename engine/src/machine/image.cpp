// PPM and BMP images of a frame, written into an open stream (files/out_file.h opens the file).
#include <cstdio>

#include "machine/frame.h"

namespace {

constexpr int KR_PIXELS = KR_FRAME_W * KR_FRAME_H;

// Writes the header, then every row (top-down, or bottom-up for BMP) through the palette.
int write_image(const kr_frame *f, FILE *out, const uint8_t *palette, uint8_t mask,
                const uint8_t *header, size_t header_size, bool bmp) {
    // Nothing is written when an argument is null.
    if (!f || !out || !palette) return -1;
    std::fwrite(header, 1, header_size, out);
    uint8_t line[KR_FRAME_W * 3];
    for (int i = 0; i < KR_FRAME_H; ++i) {
        int y = bmp ? KR_FRAME_H - 1 - i : i;
        const uint8_t *src = f->pixels + y * KR_FRAME_W;
        for (int x = 0; x < KR_FRAME_W; ++x) {
            // The mask keeps the index inside the palette: 3 needs 12 palette bytes, 0x0F needs
            // 48.
            const uint8_t *rgb = palette + (src[x] & mask) * 3;
            // BMP stores a pixel as blue, green, red; PPM as red, green, blue.
            line[x * 3] = bmp ? rgb[2] : rgb[0];
            line[x * 3 + 1] = rgb[1];
            line[x * 3 + 2] = bmp ? rgb[0] : rgb[2];
        }
        // A row is 960 bytes, a multiple of four, so BMP's row padding is not needed.
        std::fwrite(line, 1, sizeof line, out);
    }
    // The stream's error flag stays set once a write fails, so one test at the end covers the
    // header and all rows.
    return std::ferror(out) != 0 ? -1 : 0;
}

int write_ppm(const kr_frame *f, FILE *out, const uint8_t *palette, uint8_t mask) {
    // The size is spelled out in the text and must change with KR_FRAME_W and KR_FRAME_H.
    static const char header[] = "P6\n320 200\n255\n";
    return write_image(f, out, palette, mask, reinterpret_cast<const uint8_t *>(header),
                       sizeof header - 1, false);
}

void put32(uint8_t *p, uint32_t v) {
    // Lowest byte first, as BMP requires: 54 is written as 36 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int write_bmp(const kr_frame *f, FILE *out, const uint8_t *palette, uint8_t mask) {
    uint8_t h[54] = {'B', 'M'};
    put32(h + 2, 54 + KR_PIXELS * 3);
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, KR_FRAME_W);
    // A positive height means the bottom row comes first, which is why write_image is told to
    // reverse the rows.
    put32(h + 22, KR_FRAME_H);
    h[26] = 1;
    h[28] = 24;
    put32(h + 34, KR_PIXELS * 3);
    put32(h + 38, 2835);
    put32(h + 42, 2835);
    return write_image(f, out, palette, mask, h, sizeof h, true);
}

} // namespace

int kr_frame_put_ppm(const kr_frame *f, FILE *out, const uint8_t *palette) {
    return write_ppm(f, out, palette, 3);
}
int kr_frame_put_ppm16(const kr_frame *f, FILE *out, const uint8_t *palette) {
    return write_ppm(f, out, palette, 0x0F);
}
int kr_frame_put_bmp(const kr_frame *f, FILE *out, const uint8_t *palette) {
    return write_bmp(f, out, palette, 3);
}
int kr_frame_put_bmp16(const kr_frame *f, FILE *out, const uint8_t *palette) {
    return write_bmp(f, out, palette, 0x0F);
}
