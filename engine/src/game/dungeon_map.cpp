#include "game/dungeon_map.h"

#include "machine/ctx.h"
#include "machine/ds_map.h"

int kr_site_is_dungeon(const kr_ctx *ctx) {
    uint8_t site = ctx->ds[KR_DS_SITE];
    return site == KR_SITE_TOWER || site == KR_SITE_DUNGEON;
}

int kr_dungeon_facing(const kr_ctx *ctx, int *col_step, int *row_step) {
    int dx = static_cast<int8_t>(ctx->ds[KR_DS_DUNGEON_FACING]);
    int dy = static_cast<int8_t>(ctx->ds[KR_DS_DUNGEON_FACING + 1]);
    if (col_step) *col_step = dx;
    if (row_step) *row_step = dy;
    return dy;
}

uint8_t &kr_dungeon_cell(uint8_t *map, int floor, int col, int row) {
    // The DOS code formed the row term in a byte before multiplying, and the sum in a byte.
    int in_level = (static_cast<uint8_t>(row) * 16 + col) & 0xFF;
    return map[(floor & 15) * 256 + in_level];
}
