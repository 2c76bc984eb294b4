// Towers and dungeons. The cell probe is built (the K and D commands read the cell under the
// player with it); play inside is not.
//
// PLACEHOLDER: entering says "[engine] not built yet"; inside, an arrow key says it again and
// takes the player back to the surface at the entrance (nothing can be done in there yet, and
// nobody is to be stuck in the dark); A and G say it too. The issue that builds the dungeons
// replaces kr_dungeon_enter, kr_dungeon_key, kr_dungeon_attack and kr_dungeon_get.
#include "game/dungeon.h"

#include "game/absent.h"
#include "game/overworld.h"
#include "machine/backends.h"
#include "machine/ctx.h"
#include "machine/ds_map.h"

namespace {

// The level-map address: level f, the row taken as a byte before it is multiplied, the sum
// within the level's 256 cells.
uint8_t level_cell(const kr_overworld *ow, int floor, int col, int row) {
    int in_level = (static_cast<uint8_t>(row) * 16 + col) & 0xFF;
    return ow->map[(floor & 15) * 256 + in_level];
}

} // namespace

int kr_site_is_dungeon(const kr_ctx *ctx) {
    uint8_t site = ctx->ds[KR_DS_SITE];
    return site == 4 || site == 5;
}

int kr_dungeon_probe(kr_ctx *ctx, const kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    auto dx = static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING]);
    auto dy = static_cast<int8_t>(ds[KR_DS_DUNGEON_FACING + 1]);
    int f = ds[KR_DS_FLOOR];
    ds[KR_DS_CELL_HERE] = level_cell(ow, f, ow->x, ow->y);
    ds[KR_DS_CELL_AHEAD] = level_cell(ow, f, ow->x + dx, ow->y + dy);
    ds[KR_DS_CELL_BEHIND] = level_cell(ow, f, ow->x - dx, ow->y - dy);
    return ds[KR_DS_CELL_BEHIND];
}

// MEND: entering resets the level, the light and the facing (east) and looks at the cells
// around, as the dungeon's own entry does; the placeholder kept those of the last visit, so K and
// D acted on the wrong level. The rest of that entry (creatures, the torch step) is not built.
void kr_dungeon_enter(kr_ctx *ctx, kr_overworld *ow) {
    uint8_t *ds = ctx->ds;
    ds[KR_DS_FLOOR] = 0;
    ds[KR_DS_LIGHT] = 0;
    ds[KR_DS_DUNGEON_FACING] = 1;
    ds[KR_DS_DUNGEON_FACING + 1] = 0;
    kr_dungeon_probe(ctx, ow);
    kr_not_built(ctx, false);
}

int kr_dungeon_key(kr_ctx *ctx, kr_overworld *, uint8_t key) {
    if (key < KR_KEY_UP || key > KR_KEY_RIGHT) return KR_DUNGEON_NOT_MINE;
    kr_not_built(ctx, false);
    return KR_DUNGEON_LEAVE;
}

void kr_dungeon_attack(kr_ctx *ctx, kr_overworld *) { kr_not_built(ctx, true); }
void kr_dungeon_get(kr_ctx *ctx, kr_overworld *) { kr_not_built(ctx, true); }
