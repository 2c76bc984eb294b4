/*
 * Handles the replacement of one sector by another, where kr_world_load writes over the buffers in
 * ow. A caller that may have to back out takes a snapshot first and restores it if the load fails
 * or the new map is refused. The snapshot holds the terrain map and its file state, not the
 * creature data.
 */
#include "game/maps.h"

#include <cstdio>
#include <cstring>

#include "game/commit.h"
#include "game/creatures.h"
#include "game/overworld.h"
#include "game/replies.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"
#include "machine/seams.h"

int kr_overworld_load_sector(kr_ctx *ctx, kr_overworld *ow, int is_map, uint16_t sector) {
    kr_monsters_ghosts_settle(ctx, ow); // of the maps about to be replaced
    int r = kr_world_load(ctx, ow, is_map, sector);
    if (r == KR_WORLD_OK) kr_overworld_apply_held(ow, is_map);
    return r;
}

int kr_overworld_load_map(kr_ctx *ctx, kr_overworld *ow, uint16_t sector) {
    return kr_overworld_load_sector(ctx, ow, 1, sector);
}

void kr_overworld_keep_map(const kr_overworld *ow, kr_map_keep *keep) {
    std::memcpy(keep->map, ow->map, KR_SECTOR_MAP_SIZE);
    std::memcpy(keep->map_base, ow->map_base, KR_SECTOR_MAP_SIZE);
    keep->sector = ow->map_sector;
    keep->loaded = ow->map_loaded;
    keep->dirty = ow->map_dirty;
    // Only the pointer is copied, so the label's text must outlive the snapshot.
    keep->label = ow->map_label;
}

void kr_overworld_restore_map(kr_overworld *ow, const kr_map_keep *keep) {
    std::memcpy(ow->map, keep->map, KR_SECTOR_MAP_SIZE);
    std::memcpy(ow->map_base, keep->map_base, KR_SECTOR_MAP_SIZE);
    ow->map_sector = keep->sector;
    ow->map_loaded = keep->loaded;
    ow->map_dirty = keep->dirty;
    ow->map_label = keep->label;
}

// A sector buffer that could be neither written nor kept: the site change would lose it.
bool kr_overworld_refuse_unkept(kr_ctx *ctx, kr_overworld *ow) {
    if (!ow->unkept) return false;
    char line[48];
    // The low byte's digit prints first: 0x0002 gives 20, 0x0102 gives 21.
    std::snprintf(line, sizeof line, "[engine] sector %u%u not saved", ow->unkept_sector & 15u,
                  (ow->unkept_sector >> 8) & 15u);
    seam_str_out(ctx, line);
    kr_carriage_return(ctx);
    return true;
}

void kr_overworld_engine_line(kr_ctx *ctx, const char *text) {
    // Text already on the line is ended first; at the left margin no blank line is added.
    if (ctx->ds[KR_DS_TEXT_COL] != ctx->ds[KR_DS_LEFT_MARGIN]) kr_carriage_return(ctx);
    char line[96];
    std::snprintf(line, sizeof line, "[engine] %s", text);
    seam_str_out(ctx, line);
}
