// The world's sector files in the content directory: terrain maps, creature files, talk files
// and the creature stroke table, read into the overworld record and written back safely.
// Nothing here prints; kr_world_result_text turns a result into its text.
#pragma once

#include <cstddef>
#include <cstdint>

struct kr_ctx;
struct kr_overworld;

enum : int {
    KR_WORLD_OK = 0,
    KR_WORLD_NO_DIR = 1,   // content directory is missing or not writable
    KR_WORLD_MISSING = 2,  // no such sector file
    KR_WORLD_SHORT = 3,    // shorter than the original's read
    KR_WORLD_IO = 4,       // I/O error
};

// 0 when the content directory exists, is a directory and may be read and searched, else 1.
int kr_world_open(const kr_ctx *ctx);
// "<content dir>/<prefix><era digit><site digit>"; a null prefix means "mapx". Returns the full
// formatted length (>= size: cut off).
int kr_world_path(char *buffer, size_t size, const kr_ctx *ctx, const char *prefix,
                  uint16_t sector);
// A terrain map (is_map 1, 4096 bytes) or a creature file (256 bytes): 0, 2 or 3.
int kr_world_load(kr_ctx *ctx, kr_overworld *ow, int is_map, uint16_t sector);
// The talk file: 0, 2 or 3.
int kr_world_load_tlkx(kr_ctx *ctx, kr_overworld *ow, uint16_t sector);
// Talk text n (from 1) into buffer, bit 7 cleared; its length, or -1 with an empty buffer.
int kr_world_tlkx_record(const kr_overworld *ow, int n, char *buffer, size_t length);
// The "monsters" stroke table: 0, 2 or 3.
int kr_world_load_strokes(kr_ctx *ctx, kr_overworld *ow);
// Writes the map (is_map 1) or the creature file back under its label: 0, 1 or 4.
int kr_world_store(kr_ctx *ctx, kr_overworld *ow, int is_map);
const char *kr_world_result_text(int code);
