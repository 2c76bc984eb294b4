// kr-tilesheet: writes a tile set as one contact-sheet PPM, 8 by 8 tiles with a 1-pixel grey
// gap, tile 0 top left and tile 63 bottom right, so a set can be looked at; a name ending
// ".png" gives a PNG file instead (with libpng).
//   kr-tilesheet [--scale N] OUT.ppm|OUT.png cleanroom | cache FILE | ega FILE | exe FILE
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "files/png.h"
#include "files/tiles_cache.h"
#include "files/tiles_ega.h"
#include "machine/frame.h"
#include "machine/tiles.h"
#include "tilesheet_args.h"

namespace {

constexpr int GRID = 8, SIDE = 16, SHEET = GRID * SIDE + GRID - 1; // 135 pixels
constexpr uint8_t GAP_RGB[3] = {0x80, 0x80, 0x80};

// What the program does (the first line of --help) and its usage text; both make the manual
// page kr-tilesheet(1).
const char WHAT[] =
    "kr-tilesheet - writes a set of 64 tiles as one contact sheet of 8 by 8 tiles\n";
const char USAGE[] =
    "usage: kr-tilesheet [--scale N] OUT.ppm|OUT.png SOURCE\n"
    "  SOURCE: cleanroom       the engine's own substitute tiles\n"
    "          cache FILE      a tile cache (tiles.krtl)\n"
    "          ega FILE        an EGATILES file (16 colours)\n"
    "          exe FILE        a game executable (extracted, nothing cached)\n"
    "  --scale N               enlarge every pixel N times (1 to 16, default 1)\n"
    "exit status: 0 written, 1 a source that cannot be read or a sheet that cannot be written,\n"
    "2 a bad command line\n";

int usage() {
    std::fputs(USAGE, stderr);
    return 2;
}

int fail(const char *what, const char *path) {
    std::fprintf(stderr, "kr: tilesheet: %s: %s\n", what, path);
    return 1;
}

// The tiles of one set as palette indices, with the palette they index.
struct sheet_source {
    std::unique_ptr<kr_tileset> cga = std::make_unique<kr_tileset>();
    std::unique_ptr<kr_ega_tiles> ega = std::make_unique<kr_ega_tiles>();
    bool is_ega = false;
    int pixel(int tile, int r, int c) const {
        if (is_ega) {
            uint8_t b = ega->pixels[tile * KR_EGA_TILE_BYTES + r * 8 + c / 2];
            return c % 2 ? b & 0x0F : b >> 4;
        }
        uint8_t b = cga->bitmaps[tile * KR_TILE_BYTES + r * 4 + c / 4];
        return (b >> (2 * (3 - c % 4))) & 3;
    }
};

int load_exe(const char *path, kr_tileset *set) {
    FILE *in = std::fopen(path, "rb");
    if (!in) return fail("cannot open", path);
    std::vector<uint8_t> head(KR_EXE_TILES_END); // extraction looks at nothing beyond
    size_t n = std::fread(head.data(), 1, head.size(), in);
    std::fclose(in);
    if (kr_tiles_extract_from_memory(head.data(), n, set) != 0)
        return fail(kr_tiles_result_text(KR_TILES_BAD_EXE), path);
    return 0;
}

int load(sheet_source *src, const char *kind, const char *path) {
    if (std::strcmp(kind, "cleanroom") == 0)
        return path ? usage() : kr_tiles_builtin(src->cga.get());
    if (!path) return usage();
    if (std::strcmp(kind, "cache") == 0) {
        int r = kr_tiles_cache_load(path, src->cga.get());
        return r == 0 ? 0 : fail(r == 1 ? "cannot read" : kr_tiles_result_text(r), path);
    }
    if (std::strcmp(kind, "ega") == 0) {
        src->is_ega = true;
        int r = kr_tiles_ega_read_file(src->ega.get(), path, ".");
        return r == 0 ? 0 : fail(r == 1 ? "cannot read" : kr_tiles_ega_result_text(r), path);
    }
    if (std::strcmp(kind, "exe") == 0) return load_exe(path, src->cga.get());
    return usage();
}

// A name ending ".png", in any case, asks for a PNG file.
bool wants_png(const char *path) {
    size_t n = std::strlen(path);
    return n >= 4 && path[n - 4] == '.' && std::tolower(path[n - 3]) == 'p' &&
           std::tolower(path[n - 2]) == 'n' && std::tolower(path[n - 1]) == 'g';
}

int write_sheet(const sheet_source &src, const char *path, int scale) {
    uint8_t palette[48];
    if (src.is_ega)
        kr_frame_palette_ega(palette);
    else
        kr_frame_palette(palette);
    int side = SHEET * scale;
    std::vector<uint8_t> image(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y) {
        int sy = y / scale, tr = sy / (SIDE + 1), r = sy % (SIDE + 1);
        for (int x = 0; x < side; ++x) {
            int sx = x / scale, tc = sx / (SIDE + 1), c = sx % (SIDE + 1);
            const uint8_t *rgb =
                r == SIDE || c == SIDE ? GAP_RGB : palette + 3 * src.pixel(tr * GRID + tc, r, c);
            std::memcpy(&image[(static_cast<size_t>(y) * side + x) * 3], rgb, 3);
        }
    }
    if (wants_png(path)) {
        kr_png_result r = kr_png_write_rgb(path, side, side, image.data(), false);
        if (r == KR_PNG_UNAVAILABLE) {
            std::fprintf(stderr, "kr: tilesheet: PNG output needs libpng, which this build was "
                                 "made without; name a .ppm file\n");
            return 1;
        }
        return r == KR_PNG_OK ? 0 : fail("cannot write", path);
    }
    FILE *out = std::fopen(path, "wb");
    if (!out) return fail("cannot write", path);
    std::fprintf(out, "P6\n%d %d\n255\n", side, side);
    std::fwrite(image.data(), 1, image.size(), out);
    bool failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || failed) {
        std::remove(path);
        return fail("cannot write", path);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(WHAT, stdout);
        std::fputs(USAGE, stdout);
        return 0;
    }
    kr_sheet_args a;
    if (!kr_sheet_parse(argc, argv, &a)) return usage();
    sheet_source src;
    if (int r = load(&src, a.kind, a.file); r != 0) return r;
    return write_sheet(src, a.out, a.scale);
}
