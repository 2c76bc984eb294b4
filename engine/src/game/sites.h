// Sites: entering towns, castles, plain sites, towers and dungeons from the surface and leaving
// them, with the commit step and the sector reload that go with it.
#pragma once

#include <cstdint>

#include "files/world.h"

struct kr_ctx;
struct kr_overworld;

// The site kind of an entrance byte (0 when it is none), the text after "ENTER" and the cell
// the player enters at.
int kr_site_for_tile(uint8_t byte, const char **name, int *col, int *row);
// 1 when inside a site and either coordinate is off the map.
int kr_site_edge_crossed(int site, int col, int row);

// E, and leaving the current site for the surface.
void kr_overworld_enter(kr_ctx *ctx, kr_overworld *ow);
// Leaving returns -1 when it was refused: a sector file could be neither written nor kept.
int kr_overworld_site_leave(kr_ctx *ctx, kr_overworld *ow);
// Loads the sector (cur_era, cur_site) and its creatures: 0, or -1 with the old map kept.
int site_reload(kr_ctx *ctx, kr_overworld *ow);
// The creature stroke table of the towers and dungeons, once a run (said when it is missing).
void kr_overworld_load_strokes(kr_ctx *ctx, kr_overworld *ow);
// The creature file of the sector whose map is loaded: the slots spawned and stamped, and the
// talk file. Returns the count of placed slots; suffix is " (no monx file)" without the file.
int kr_overworld_load_creatures(kr_ctx *ctx, kr_overworld *ow, uint16_t sector,
                                const char **suffix);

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
