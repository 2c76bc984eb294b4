// The world's sector files in the content directory: terrain maps, creature files, talk files
// and the creature stroke table, read into the sector record and written back safely.
// Nothing here prints; kr_world_result_text turns a result into its text.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_ctx;

inline constexpr int KR_SECTOR_MAP_SIZE = 4096;
inline constexpr int KR_SECTOR_MONX_SIZE = 256;
inline constexpr int KR_SECTOR_TLKX_SIZE = 256;
inline constexpr int KR_STROKES_SIZE = 2048;
// The largest sector file read or rewritten: well past any the game writes (4096 bytes) and
// the tails a file may carry, far short of what a store could copy at any cost.
inline constexpr long long KR_SECTOR_FILE_MAX = 64 * 1024;

// The loaded sector: the members of the overworld record that the sector files fill and that
// the commit step writes back (the overworld record is one of these with the game's state).
struct kr_sector {
    uint8_t map[KR_SECTOR_MAP_SIZE];      // live terrain, creatures stamped in
    uint8_t map_base[KR_SECTOR_MAP_SIZE]; // terrain without creatures
    uint8_t monx[KR_SECTOR_MONX_SIZE];    // the creature file image
    uint16_t map_sector;                  // era in the low byte, site kind in the high byte
    uint16_t monx_sector;
    int32_t map_loaded;
    int32_t monx_loaded;
    int32_t map_dirty;
    int32_t monx_dirty;
    const char *map_label; // the plain prefix the file was found under; a store writes it back
    const char *monx_label;
    uint8_t tlkx[KR_SECTOR_TLKX_SIZE];
    int32_t tlkx_loaded;
    uint8_t strokes[KR_STROKES_SIZE];
    int32_t strokes_loaded;
};

enum : int {
    KR_WORLD_OK = 0,
    KR_WORLD_NO_DIR = 1,    // content directory is missing or not writable
    KR_WORLD_MISSING = 2,   // no such sector file
    KR_WORLD_SHORT = 3,     // shorter than the original's read
    KR_WORLD_IO = 4,        // I/O error
    KR_WORLD_TOO_LARGE = 5, // larger than KR_SECTOR_FILE_MAX: not a sector file
};

// The three kinds of sector file, and the spellings a load tries for one, in order, on Earth or
// in deep space (planet 0 or 10: the two "x" ones) or on another world (the four "g" ones, the
// updated/ ones first).
// parts receives the path parts ("updated/MAPG", "mapx", ...) that precede the two digits.
enum kr_world_kind { KR_WORLD_KIND_MAP, KR_WORLD_KIND_MONX, KR_WORLD_KIND_TLKX };
int kr_world_spellings(kr_world_kind kind, uint8_t planet, const char *parts[8]);
// The bytes a load reads of that kind (4096 or 256).
size_t kr_world_kind_size(kr_world_kind kind);

// The content directory: --data-dir, or "." when none was given.
const char *kr_world_dir(const kr_ctx *ctx);
// 0 when the content directory exists, is a directory and may be read and searched, else 1.
int kr_world_open(const kr_ctx *ctx);
// "<content dir>/<prefix><era digit><site digit>"; a null prefix means "mapx". Returns the full
// formatted length (>= size: cut off).
int kr_world_path(char *buffer, size_t size, const kr_ctx *ctx, const char *prefix,
                  uint16_t sector);
// A terrain map (is_map 1, 4096 bytes) or a creature file (256 bytes): 0, 2 or 3.
int kr_world_load(kr_ctx *ctx, kr_sector *ow, int is_map, uint16_t sector);
// The talk file: 0, 2 or 3.
int kr_world_load_tlkx(kr_ctx *ctx, kr_sector *ow, uint16_t sector);
// Talk text n (from 1) into buffer, bit 7 cleared; its length, or -1 with an empty buffer.
int kr_world_tlkx_record(const kr_sector *ow, int n, char *buffer, size_t length);
// The "monsters" stroke table: 0, 2 or 3.
int kr_world_load_strokes(kr_ctx *ctx, kr_sector *ow);
// Writes the map (is_map 1) or the creature file back under its label: 0, 1 or 4.
int kr_world_store(kr_ctx *ctx, kr_sector *ow, int is_map);
const char *kr_world_result_text(int code);
