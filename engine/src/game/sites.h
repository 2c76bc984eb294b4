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
