// The sector maps a change of sector replaces: loading a sector with what a failed store held,
// keeping the loaded map while a load may fail, and refusing a change that would lose a buffer.
#pragma once

#include <cstdint>

#include "files/world.h"

struct kr_ctx;
struct kr_overworld;

// The map (is_map 1) or the creature file of a sector, after the ghost count of the maps it
// replaces is settled, with the bytes of a failed store brought back; a world result code.
int kr_overworld_load_sector(kr_ctx *ctx, kr_overworld *ow, int is_map, uint16_t sector);

// The terrain map of a sector (kr_world_load), with the bytes of a failed store of that sector
// brought back; a world result code.
int kr_overworld_load_map(kr_ctx *ctx, kr_overworld *ow, uint16_t sector);

// The loaded map with its file state, kept while a load that may fail or be refused replaces it
// (a short file leaves the buffer partly overwritten).
struct kr_map_keep {
    uint8_t map[KR_SECTOR_MAP_SIZE];
    uint8_t map_base[KR_SECTOR_MAP_SIZE];
    uint16_t sector;
    int32_t loaded, dirty;
    const char *label;
};
void kr_overworld_keep_map(const kr_overworld *ow, kr_map_keep *keep);
void kr_overworld_restore_map(kr_overworld *ow, const kr_map_keep *keep);
// "[engine] <text>" at the start of a line (a sector that did not load, a way that is closed);
// the caller ends the reply.
void kr_overworld_engine_line(kr_ctx *ctx, const char *text);
// After the stores before a change of sector: true when a buffer could be neither written nor
// kept (every held slot taken), after "[engine] sector NN not saved" on the screen. The change
// must then not happen, or that buffer is lost.
bool kr_overworld_refuse_unkept(kr_ctx *ctx, kr_overworld *ow);
