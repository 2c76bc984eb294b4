// Build step: turns the 64 tile drawings of engine/assets/tiles/cleanroom into the table of the
// engine's substitute tiles and their FNV-1a fingerprints.
//   kr_gen_tiles OUT.cpp NN-name.txt ...   (one file per tile, NN = 00..63)
// A drawing is 16 lines of 16 characters, one a pixel: '.' 0 black, 'c' 1 cyan, 'm' 2 magenta,
// 'w' 3 white; lines beginning with '#' are comments. Any fault fails the build with the file,
// line and column.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int TILES = 64, SIDE = 16;

struct tile {
    std::string file;
    uint8_t pixels[SIDE * SIDE];
    bool seen;
};

int fail(const std::string &file, int line, int col, const char *what) {
    std::fprintf(stderr, "%s:%d:%d: error: %s\n", file.c_str(), line, col, what);
    return 1;
}

int pixel_value(char c) {
    switch (c) {
    case '.':
        return 0;
    case 'c':
        return 1;
    case 'm':
        return 2;
    case 'w':
        return 3;
    default:
        return -1;
    }
}

// "NN-meaning.txt": the tile number, or -1.
int tile_number(const std::string &path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() < 8 || base[2] != '-' || base.compare(base.size() - 4, 4, ".txt") != 0)
        return -1;
    if (base[0] < '0' || base[0] > '9' || base[1] < '0' || base[1] > '9') return -1;
    for (size_t i = 3; i + 4 < base.size(); ++i) {
        char c = base[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return -1;
    }
    int n = (base[0] - '0') * 10 + (base[1] - '0');
    return n < TILES ? n : -1;
}

int read_tile(const std::string &path, tile *t) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) return fail(path, 0, 0, "cannot open the drawing");
    char buf[256];
    int line = 0, rows = 0, status = 0;
    while (status == 0 && std::fgets(buf, sizeof buf, in)) {
        ++line;
        size_t n = std::strlen(buf);
        if (n == sizeof buf - 1 && buf[n - 1] != '\n') {
            status = fail(path, line, static_cast<int>(n), "line too long");
            break;
        }
        while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r'))
            buf[--n] = 0;
        if (buf[0] == '#') continue;
        if (rows == SIDE) {
            status = fail(path, line, 1, "more than 16 pixel rows");
            break;
        }
        for (size_t c = 0; c < n && c < SIDE; ++c) {
            int v = pixel_value(buf[c]);
            if (v < 0) {
                status =
                    fail(path, line, static_cast<int>(c) + 1, "pixel must be '.', 'c', 'm' or 'w'");
                break;
            }
            t->pixels[rows * SIDE + c] = static_cast<uint8_t>(v);
        }
        if (status == 0 && n != SIDE)
            status = fail(path, line, static_cast<int>(n < SIDE ? n + 1 : SIDE + 1),
                          "a pixel row has 16 characters");
        ++rows;
    }
    std::fclose(in);
    if (status == 0 && rows < SIDE) status = fail(path, line + 1, 1, "fewer than 16 pixel rows");
    return status;
}

uint32_t fnv1a(const uint8_t *bytes, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

int write_table(const char *out_path, const tile *tiles) {
    std::string tmp = std::string(out_path) + ".tmp";
    FILE *out = std::fopen(tmp.c_str(), "wb");
    if (!out) return fail(out_path, 0, 0, "cannot write the table");
    std::fprintf(out,
                 "// Generated from engine/assets/tiles/cleanroom; do not edit.\n"
                 "#include \"machine/tiles.h\"\n\nconst uint8_t kr_tiles_cleanroom[%d] = {\n",
                 TILES * 64);
    for (int n = 0; n < TILES; ++n) {
        const tile &t = tiles[n];
        size_t slash = t.file.find_last_of('/');
        std::fprintf(out, "    // %s\n   ", t.file.substr(slash + 1).c_str());
        for (int i = 0; i < 64; ++i) {
            const uint8_t *p = t.pixels + i * 4; // four pixels a byte, leftmost in bits 7..6
            std::fprintf(out, " 0x%02X,", p[0] << 6 | p[1] << 4 | p[2] << 2 | p[3]);
            if (i % 12 == 11) std::fprintf(out, "\n   ");
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n\nconst uint32_t kr_tiles_cleanroom_hash[%d] = {\n", TILES);
    for (int i = 0; i < TILES; ++i)
        std::fprintf(out, "    0x%08Xu, // %d\n", fnv1a(tiles[i].pixels, SIDE * SIDE), i);
    std::fprintf(out, "};\n");
    bool ok = std::fclose(out) == 0;
    // A rename onto an existing file fails on Windows: the old table goes first there.
    if (ok && std::rename(tmp.c_str(), out_path) != 0)
        ok = std::remove(out_path) == 0 && std::rename(tmp.c_str(), out_path) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        return fail(out_path, 0, 0, "cannot write the table");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kr_gen_tiles OUT.cpp NN-name.txt ...\n");
        return 2;
    }
    static tile tiles[TILES];
    for (int i = 2; i < argc; ++i) {
        int n = tile_number(argv[i]);
        if (n < 0) return fail(argv[i], 0, 0, "name must be NN-meaning.txt with NN from 00 to 63");
        if (tiles[n].seen)
            return fail(argv[i], 0, 0, ("tile also drawn in " + tiles[n].file).c_str());
        tiles[n].seen = true;
        tiles[n].file = argv[i];
        if (read_tile(argv[i], &tiles[n]) != 0) return 1;
    }
    for (int n = 0; n < TILES; ++n)
        if (!tiles[n].seen) {
            char what[64];
            std::snprintf(what, sizeof what, "no drawing of tile %02d (NN-meaning.txt)", n);
            std::string dir = argc > 2 ? argv[2] : "";
            dir = dir.substr(0, dir.find_last_of('/') == std::string::npos ? 0
                                                                           : dir.find_last_of('/'));
            return fail(dir.empty() ? "." : dir, 0, 0, what);
        }
    return write_table(argv[1], tiles) == 0 ? 0 : 1;
}
